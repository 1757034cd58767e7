// The one file test the game makes.
#pragma once

#include <string_view>

namespace kelvara {

// True when a file of that name (up to its first NUL, at most 79 characters) can be opened
// for reading; false for an empty name, a directory, or any failure of the open.
[[nodiscard]] bool FileExists(std::string_view name);

}  // namespace kelvara
