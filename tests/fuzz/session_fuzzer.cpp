// libFuzzer target: any bytes as a whole headless session of keys, clicks, moves and waits.
// Build and run with tests/fuzz/run-fuzzer session SECONDS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/session_check.h"
#include "fuzz/work_directory.h"

// A session may save: give the run a directory of its own.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  kelvara::fuzz::MakeWorkDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kelvara::fuzz::InWorkDirectory in_work_directory;
  const std::string fault = kelvara::fuzz::CheckSession(bytes);
  if (!fault.empty()) {
    std::fprintf(stderr, "session fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
