// Keeps standard error closed while SDL probes for a display or a sound card: the libraries
// under it write their own complaints there (no sound card, no Wayland runtime directory), and
// the game says what went wrong itself, in one line.
#pragma once

namespace kelvara {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace kelvara
