// libFuzzer target: any bytes as a recording to watch, read by ReadRecording and its header by
// ReadRecordingHeader. Build and run with tests/fuzz/run-fuzzer recording SECONDS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/recording_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault =
      kelvara::fuzz::CheckRecording(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "recording fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
