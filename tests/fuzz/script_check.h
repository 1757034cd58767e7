// What any bytes given as a headless script must do to the script reader, shared by the
// libFuzzer target and the replay of its seed corpus: every line is either a line of the
// language, with its values in range and its number, or the first malformed one stops the
// script with that number; the same whether the script is held whole or read from a file a
// block at a time, and the same as each line read on its own.
#pragma once

#include <string>
#include <string_view>

namespace kelvara::fuzz {

// Empty when the reader behaved; otherwise what went wrong.
[[nodiscard]] std::string CheckScript(std::string_view bytes);

}  // namespace kelvara::fuzz
