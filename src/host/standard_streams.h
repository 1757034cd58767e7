// The three standard descriptors, made safe before anything else opens a file, a socket or a
// sound card.
#pragma once

namespace kelvara {

// A descriptor among 0, 1 and 2 that the caller left closed (`2>&-`) would be handed to the
// next file or socket opened, and the game's own lines would then land in that: each closed
// one gets /dev/null instead. And a line that cannot be written (standard output piped into a
// program that has gone) is dropped rather than ending the game with SIGPIPE.
void KeepStandardStreamsSafe();

#ifdef _WIN32
// A windowed program on Windows starts with no standard streams at all unless it was started
// from a console (whose streams it then takes over) or handed some (a script's pipes or files).
// True when it had neither: it was started from the desktop, by a double-click. Known once
// KeepStandardStreamsSafe has run.
[[nodiscard]] bool StartedFromDesktop();
#endif

}  // namespace kelvara
