// The browser's keys in the words of the PC key rules (host/pc_keys.h): a KeyboardEvent's key
// (what the key prints, or its name) and code (where it sits) become a PressedKey.
#pragma once

#include <string_view>

#include "host/pc_keys.h"

namespace kelvara {

[[nodiscard]] PressedKey DomKey(std::string_view key, std::string_view code,
                                KeyModifiers modifiers);

}  // namespace kelvara
