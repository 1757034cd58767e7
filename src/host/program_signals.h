// The signals that end the game from outside (a session's logout sends SIGTERM, Ctrl+C SIGINT)
// and the file size limit's SIGXFSZ, taken over before anything else runs.
#pragma once

#include <functional>

namespace kelvara {

// SIGXFSZ is ignored, so that a write past the file size limit fails (EFBIG) like one onto a
// full disk and the save puts the earlier game back, instead of the game dying in mid-write.
// SIGTERM and SIGINT end the game at its next wait, saving nothing, as closing the window does;
// a game that does not come to a wait within a second after one is ended there and then.
// Windows and the page have none of these signals: there it does nothing.
void TakeProgramSignals();

// The signal that asked the game to end, or 0.
[[nodiscard]] int EndSignal();

// The exit status of a game ended by that signal: 128 and its number, as a shell shows it.
[[nodiscard]] int EndSignalStatus(int signal);

// Throws ProgramEnd with that status once an end signal has come. The hosts call it in every
// wait.
void EndIfSignalled();

// Called, from a thread of its own, when an end signal comes, to wake a host that sleeps in a
// wait of its own (the window's event queue); an empty function for none.
void SetEndSignalWaker(std::function<void()> waker);

}  // namespace kelvara
