// A call that may hang (a sound output's close, a sound server's teardown) made so that it
// cannot hang the game: on a thread of its own, waited for only so long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace kelvara {

// Runs call on a thread of its own and waits for it at most timeout: true when it returned
// in that time; false when it is left running (what it uses must then outlive it).
template <typename Call>
bool FinishesWithin(std::chrono::milliseconds timeout, Call call) {
  struct Done {
    std::mutex mutex;
    std::condition_variable returned;
    bool finished = false;
  };
  auto done = std::make_shared<Done>();
  std::thread thread([done, call = std::move(call)]() mutable {
    call();
    std::lock_guard lock(done->mutex);
    done->finished = true;
    done->returned.notify_one();
  });
  std::unique_lock lock(done->mutex);
  if (done->returned.wait_for(lock, timeout, [&] { return done->finished; })) {
    lock.unlock();
    thread.join();
    return true;
  }
  thread.detach();
  return false;
}

}  // namespace kelvara
