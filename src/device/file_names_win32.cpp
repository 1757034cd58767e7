/*
 * Converts between UTF-8 and UTF-16, builds absolute prefixed paths, and maps Windows error codes
 * to errno values. Each conversion calls the system twice on the same input, first without an
 * output buffer to learn the length, then to fill a string of that size.
 */
#include <windows.h>

#include <cerrno>
#include <vector>

#include "device/file_names.h"

namespace kelvara {

std::wstring WideFromUtf8(std::string_view text) {
  // The system call treats a zero size as an error, so empty text returns early.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring LongPath(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  if (name.empty() || name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\")) return name;
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return name;
    // On success the length leaves out the terminating null; with too small a buffer it is the
    // size needed, null included. A full path of 300 characters gives 301 against the first 260,
    // then 300 against 301.
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  std::wstring absolute(full.begin(), full.end());
  // A device (NUL, CON) comes back as \\.\NUL: it keeps that name.
  if (absolute.starts_with(L"\\\\.\\")) return absolute;
  // \\server\share becomes \\?\UNC\server\share: substr(2) drops the two backslashes that the
  // prefix replaces.
  if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

int ErrnoFromWindowsError(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

}  // namespace kelvara
