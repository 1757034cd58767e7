// What any bytes found at KELVAR.GM must do to the saved-game reader, shared by the libFuzzer
// target and the replay of its seed corpus: either they load as the text allows, or they are
// refused as a damaged file with the board untouched; never a crash, a hang or a read past
// 64 KiB.
#pragma once

#include <string>
#include <string_view>

namespace kelvara::fuzz {

inline constexpr std::size_t kLargestSavedGame = 64 * 1024;

// ParseSavedGame on the bytes, held against what the text allows. Empty when it behaved;
// otherwise what went wrong.
[[nodiscard]] std::string CheckParse(std::string_view bytes);

// The bytes written as KELVAR.GM in the current directory and loaded with L and Y on a fresh
// board: the board afterwards shows the file's letters and layout, or the damaged-file message
// and the board as it was. Empty when it behaved.
[[nodiscard]] std::string CheckLoad(std::string_view bytes);

}  // namespace kelvara::fuzz
