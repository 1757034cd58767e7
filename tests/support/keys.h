// Keys for tests, by the names the headless script uses, from the game's one key table: a
// character as typed on a US keyboard ("y", "Y", "!"), a key name ("space", "enter", "esc",
// "right", "f1") or "alt+x" / "ctrl+x". KeyFor("q") is {'q', 16}; a name the script does
// not know fails the calling test.
#pragma once

#include <string_view>

#include "device/keyboard.h"

namespace kelvara::test {

[[nodiscard]] Key KeyFor(std::string_view name);

}  // namespace kelvara::test
