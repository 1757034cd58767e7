// libFuzzer target: any bytes as the lines of a recording, replayed whole on the window's and
// the page's replay clock in virtual time. Build and run with tests/fuzz/run-fuzzer replay
// SECONDS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/replay_check.h"
#include "fuzz/work_directory.h"

// A replayed game may save: give the run a directory of its own.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  kelvara::fuzz::MakeWorkDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kelvara::fuzz::InWorkDirectory in_work_directory;
  const std::string fault = kelvara::fuzz::CheckReplay(bytes);
  if (!fault.empty()) {
    std::fprintf(stderr, "replay fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
