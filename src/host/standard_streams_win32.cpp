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
  FILE* file;
  int descriptor;
  const char* mode;
  const char* console;
};

}  // namespace

void KeepStandardStreamsSafe() {
  const std::array<Stream, 3> streams = {{{STD_INPUT_HANDLE, stdin, 0, "rb", "CONIN$"},
                                          {STD_OUTPUT_HANDLE, stdout, 1, "wb", "CONOUT$"},
                                          {STD_ERROR_HANDLE, stderr, 2, "wb", "CONOUT$"}}};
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
    const Stream& stream = streams[at];
    if (!had[at] && std::freopen(console ? stream.console : "NUL", stream.mode, stream.file)) {
      // The C runtime's descriptor 0, 1 or 2 and Windows' own handle follow the stream.
      const int reopened = _fileno(stream.file);
      if (reopened >= 0 && reopened != stream.descriptor) _dup2(reopened, stream.descriptor);
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the C library keeps the handle as an integer.
      SetStdHandle(stream.which, reinterpret_cast<HANDLE>(_get_osfhandle(stream.descriptor)));
    }
    _setmode(stream.descriptor, _O_BINARY);
  }
}

bool StartedFromDesktop() { return started_from_desktop; }

}  // namespace kelvara
