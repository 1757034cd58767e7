// What any bytes given as a recording must do to its reader, shared by the libFuzzer target and
// the replay of its seed corpus: ReadRecording either takes them or refuses them with a
// RecordingError that agrees with what ReadRecordingHeader says of the first lines; what it
// takes reads as the script reader reads it; and no message shows a byte outside printable
// ASCII.
#pragma once

#include <string>
#include <string_view>

namespace kelvara::fuzz {

// The bytes as they come, and after a right header when the first byte is odd, so that the
// fuzzer reaches the lines as often as the header. Empty when the reader behaved; otherwise
// what went wrong.
[[nodiscard]] std::string CheckRecording(std::string_view bytes);

}  // namespace kelvara::fuzz
