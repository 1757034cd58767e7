// What a program on Windows takes from Windows rather than from its C runtime: the command line
// in UTF-8 (the runtime's argv is in the old code page, which cannot spell every name), and the
// user's data folder.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <string>
#include <vector>

namespace kelvara {

// The program's arguments, its name first, in UTF-8.
[[nodiscard]] std::vector<std::string> Utf8Arguments();

// The game's folder among the user's data: %APPDATA%\Kelvara (the roaming application data),
// the Roaming folder made when it is missing. Throws std::runtime_error when Windows names no
// such folder at all.
[[nodiscard]] std::filesystem::path WindowsDataFolder();

// An error in a message box of its own, for a program started by a double-click, whose
// standard error nobody sees. Returns when the player has closed it.
void ShowErrorBox(const std::string& text);

}  // namespace kelvara

#endif
