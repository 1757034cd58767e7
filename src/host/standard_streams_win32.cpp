// The standard streams of a windowed program on Windows. Started from a console, it prints
// there (--help, --version, its errors); started with streams of its own (redirected, piped)
// it keeps them; started by a double-click it has none, and each gets NUL. All three carry
// bytes as they are, as on every other system: no CR is added to a line.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>

#include "host/standard_streams.h"

namespace kelvara {
namespace {

bool started_from_desktop = false;

bool Usable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

struct Stream {
  DWORD which;
  int descriptor;
  const wchar_t* console;
  FILE* file;
};

// Gives the C library's descriptor (0, 1 or 2) and Windows' handle a device: the console's
// CONIN$ or CONOUT$, or NUL.
void Open(const Stream& stream, const wchar_t* device) {
  const HANDLE handle =
      CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C library keeps handles as integers.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                         stream.descriptor == 0 ? _O_RDONLY : _O_WRONLY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return;
  }
  if (descriptor != stream.descriptor) {
    _dup2(descriptor, stream.descriptor);
    _close(descriptor);
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C library keeps handles as integers.
  SetStdHandle(stream.which, reinterpret_cast<HANDLE>(_get_osfhandle(stream.descriptor)));
  // A stream the C library found no handle for at the start keeps no descriptor in its FILE;
  // it takes the one just set up. (msvcrt.dll's FILE is open to see, UCRT's is not: there
  // freopen does it.)
  if (_fileno(stream.file) < 0) {
#ifdef _UCRT
    _wfreopen(device, stream.descriptor == 0 ? L"rb" : L"wb", stream.file);
#else
    stream.file->_file = stream.descriptor;
#endif
  }
}

}  // namespace

void KeepStandardStreamsSafe() {
  const std::array<Stream, 3> streams = {{{STD_INPUT_HANDLE, 0, L"CONIN$", stdin},
                                          {STD_OUTPUT_HANDLE, 1, L"CONOUT$", stdout},
                                          {STD_ERROR_HANDLE, 2, L"CONOUT$", stderr}}};
  std::array<bool, 3> had{};
  bool all = true;
  bool none = true;
  for (std::size_t at = 0; at < streams.size(); ++at) {
    had[at] = Usable(streams[at].which);
    all = all && had[at];
    none = none && !had[at];
  }
  const bool console = !all && AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  started_from_desktop = none && !console;
  for (std::size_t at = 0; at < streams.size(); ++at) {
    if (!had[at]) Open(streams[at], console ? streams[at].console : L"NUL");
    _setmode(streams[at].descriptor, _O_BINARY);
  }
}

bool StartedFromDesktop() { return started_from_desktop; }

}  // namespace kelvara
