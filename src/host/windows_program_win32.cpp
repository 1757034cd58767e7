/*
 * Asks Windows for the command line and the roaming data folder, copying each result into C++
 * types before freeing what Windows allocated.
 */
#include <windows.h>
// After windows.h, which they build on.
#include <shellapi.h>
#include <shlobj.h>

#include <stdexcept>

#include "device/file_names.h"
#include "host/windows_program.h"

namespace kelvara {

std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // On failure the list is empty, without even the program's name.
  if (words == nullptr) return arguments;
  for (int at = 0; at < count; ++at) arguments.push_back(Utf8FromWide(words[at]));
  LocalFree(words);
  return arguments;
}

std::filesystem::path WindowsDataFolder() {
  wchar_t* folder = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
  std::filesystem::path path;
  if (SUCCEEDED(found) && folder != nullptr) path = std::filesystem::path(folder) / L"Kelvara";
  // Freed on failure too, where a null pointer does no harm; path already holds its own copy.
  CoTaskMemFree(folder);
  if (path.empty()) throw std::runtime_error("--save-dir @data: cannot find the AppData folder");
  return path;
}

}  // namespace kelvara
