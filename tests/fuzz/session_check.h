// Whole headless sessions driven by any bytes, shared by the libFuzzer target and the replay of
// its seed corpus: the bytes are read as keys (the game's letters and the keys a player
// presses), clicks on the board's cells and elsewhere, pointer moves, waits, and keys stamped
// as a recording stamps them (`at TICK:STEP`, `at TIME`, `and`, the last tick a stamp can
// name among them), and the whole program runs them in virtual time. It must end with status 0,
// within its budget of time, and any saved game it leaves must load.
#pragma once

#include <string>
#include <string_view>

namespace kelvara::fuzz {

// The script the bytes stand for, in the headless script language.
[[nodiscard]] std::string SessionScript(std::string_view bytes);

// Runs the session in the current directory (where a save goes), from no saved game. Empty
// when the game behaved; otherwise what went wrong.
[[nodiscard]] std::string CheckSession(std::string_view bytes);

}  // namespace kelvara::fuzz
