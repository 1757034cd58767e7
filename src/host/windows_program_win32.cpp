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
  // Made when it is missing (a new profile, a cleaned one); where it cannot be made, still
  // named, so that the game starts and only its first save fails.
  for (const DWORD flags : {DWORD{KF_FLAG_CREATE}, DWORD{KF_FLAG_DONT_VERIFY}}) {
    wchar_t* folder = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, flags, nullptr, &folder);
    std::filesystem::path path;
    if (SUCCEEDED(found) && folder != nullptr) path = std::filesystem::path(folder) / L"Kelvara";
    CoTaskMemFree(folder);
    if (!path.empty()) return path;
  }
  throw std::runtime_error("--save-dir @data: cannot find the AppData folder");
}

void ShowErrorBox(const std::string& text) {
  const std::wstring wide = WideFromUtf8(text);
  MessageBoxW(nullptr, wide.c_str(), L"Kelvara", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace kelvara
