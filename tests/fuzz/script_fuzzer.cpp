// libFuzzer target: any bytes as a headless script, held whole, read from a file and read
// line by line. Build and run with tests/fuzz/run-fuzzer script SECONDS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/script_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault =
      kelvara::fuzz::CheckScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "script fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
