// libFuzzer target: any bytes as the saved game, through ParseSavedGame and a real load.
// Build and run with tests/fuzz/run-fuzzer saved_game SECONDS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/saved_game_check.h"
#include "fuzz/work_directory.h"

// Every load writes KELVAR.GM into the current directory: give the run a directory of its own.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  kelvara::fuzz::MakeWorkDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string fault = kelvara::fuzz::CheckParse(bytes);
  if (fault.empty()) {
    const kelvara::fuzz::InWorkDirectory in_work_directory;
    fault = kelvara::fuzz::CheckLoad(bytes);
  }
  if (!fault.empty()) {
    std::fprintf(stderr, "saved game fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
