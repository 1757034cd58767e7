#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "host/sdl/quiet_stderr.h"

namespace kelvara {

// As elsewhere, with Windows' C library: standard error goes to NUL while SDL probes, and comes
// back after; without a standard error nothing is done.
QuietStandardError::QuietStandardError() {
  std::fflush(stderr);
  saved_ = _dup(2);
  if (saved_ < 0) return;
  const int null = _open("NUL", _O_WRONLY | _O_NOINHERIT);
  if (null < 0) return;
  _dup2(null, 2);
  _close(null);
}

QuietStandardError::~QuietStandardError() {
  std::fflush(stderr);
  if (saved_ < 0) return;
  _dup2(saved_, 2);
  _close(saved_);
}

}  // namespace kelvara
