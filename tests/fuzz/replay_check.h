// A recording replayed the way the window and the page replay it, on a model of their real
// clock, shared by the libFuzzer target and the replay of its seed corpus: the whole game runs
// against a host that keeps only a real clock in virtual time (moved on by each wait's cost and
// by its sleeps) and asks the replay clock everything else, as both real hosts do. The replay
// must play to its end and hand the game over within its budget, at every speed; every wait
// for the tick must see the count move; the clock never goes back; and however fast it plays,
// the host is told to handle its events every poll interval of real time.
#pragma once

#include <string>
#include <string_view>

namespace kelvara::fuzz {

// The bytes after a right header, when the reader takes them (else nothing is checked), played
// at 1x, 16x or as fast as it goes, with a mouse or without, by the first byte. Empty when the
// replay behaved; otherwise what went wrong.
[[nodiscard]] std::string CheckReplay(std::string_view bytes);

}  // namespace kelvara::fuzz
