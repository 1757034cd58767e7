// The game keeps every text and path in UTF-8, and Windows takes its paths as UTF-16
// ("wide"). These are the conversions at that boundary, and the errno values that stand for
// Windows' error codes in what the file services return.
#pragma once

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvara {

#ifdef _WIN32

// Invalid UTF-8 (or UTF-16) becomes U+FFFD, as Windows' own conversion does.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view text);

// The path in the form Windows takes at any length: made absolute, with the \\?\ prefix that
// lifts the old limit of 260 characters (\\?\UNC\ for a network share). A device name (NUL,
// CON, \\.\...) stays as it is.
[[nodiscard]] std::wstring LongPath(const std::filesystem::path& path);

// The errno value for a Windows error code (GetLastError), never 0.
[[nodiscard]] int ErrnoFromWindowsError(uint32_t error);

#endif

// A path named in UTF-8, as the command line and the scripts name them.
[[nodiscard]] inline std::filesystem::path PathFromUtf8(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(WideFromUtf8(text));
#else
  return std::filesystem::path(text);
#endif
}

// open(2) of a file named in UTF-8, never inherited by a program the game starts and never made
// the game's terminal; on Windows by its wide name, and as bytes (no CR LF translation).
[[nodiscard]] inline int OpenByName(const std::string& path, int flags) {
#ifdef _WIN32
  return _wopen(LongPath(PathFromUtf8(path)).c_str(), flags | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
#else
  return open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
#endif
}

}  // namespace kelvara
