#include "host/program_signals.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <utility>

#include "device/host.h"

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)  // POSIX signals
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#endif

namespace kelvara {
namespace {

std::atomic<int> end_signal{0};
std::mutex waker_mutex;
std::function<void()> waker;

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)  // POSIX signals
// How long a game that does not come to a wait is given after an end signal.
constexpr std::chrono::milliseconds kGrace{700};

int wake_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: an atomic store and a write(2).
void OnEndSignal(int signal) {
  const int saved_errno = errno;
  int expected = 0;
  if (end_signal.compare_exchange_strong(expected, signal) && wake_pipe[1] >= 0) {
    const char byte = 1;
    (void)!write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

// Waits for the handler's byte, wakes the host, and ends the process itself should the game
// not have ended in the grace time (a write blocked on a pipe nobody reads, say).
void WatchForEnd() {
  char byte = 0;
  while (read(wake_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  {
    const std::lock_guard<std::mutex> lock(waker_mutex);
    if (waker) waker();
  }
  std::this_thread::sleep_for(kGrace);
  _exit(EndSignalStatus(end_signal.load()));
}
#endif

}  // namespace

void TakeProgramSignals() {
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)  // POSIX signals
  std::signal(SIGXFSZ, SIG_IGN);
  if (pipe2(wake_pipe, O_CLOEXEC) != 0) return;
  std::thread(WatchForEnd).detach();
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART, so that a blocking read or write is cut short and the game comes to
  // its next wait.
  action.sa_flags = 0;
  for (const int signal : {SIGTERM, SIGINT}) {
    // One the caller ignores (a shell's background job, for SIGINT) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
#endif
}

int EndSignal() { return end_signal.load(std::memory_order_relaxed); }

int EndSignalStatus(int signal) { return 128 + signal; }

void EndIfSignalled() {
  if (const int signal = EndSignal(); signal != 0) throw ProgramEnd{EndSignalStatus(signal)};
}

void SetEndSignalWaker(std::function<void()> new_waker) {
  const std::lock_guard<std::mutex> lock(waker_mutex);
  waker = std::move(new_waker);
}

}  // namespace kelvara
