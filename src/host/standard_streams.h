// The three standard descriptors, made safe before anything else opens a file, a socket or a
// sound card.
#pragma once

namespace kelvara {

// A descriptor among 0, 1 and 2 that the caller left closed (`2>&-`) would be handed to the
// next file or socket opened, and the game's own lines would then land in that: each closed
// one gets /dev/null instead. And a line that cannot be written (standard output piped into a
// program that has gone) is dropped rather than ending the game with SIGPIPE.
void KeepStandardStreamsSafe();

}  // namespace kelvara
