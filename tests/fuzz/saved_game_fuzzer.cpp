// libFuzzer target: any bytes as the saved game, through ParseSavedGame and a real load.
// Build and run with tests/fuzz/run-fuzzer SECONDS.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/saved_game_check.h"

namespace {

std::filesystem::path& WorkDirectory() {
  static std::filesystem::path directory;
  return directory;
}

// libFuzzer keeps its corpus and its crash files relative to where it was started, so only the
// load itself runs in the directory of the run.
class InWorkDirectory {
 public:
  InWorkDirectory() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(WorkDirectory().c_str()) != 0) Fail();
  }
  ~InWorkDirectory() {
    if (fchdir(previous_) != 0) Fail();
    close(previous_);
  }
  InWorkDirectory(const InWorkDirectory&) = delete;
  InWorkDirectory& operator=(const InWorkDirectory&) = delete;

 private:
  [[noreturn]] static void Fail() {
    std::perror("kelvara fuzzer: changing directory");
    std::abort();
  }
  int previous_;
};

void RemoveWorkDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(WorkDirectory(), ignored);
}

}  // namespace

// Every load writes KELVAR.GM into the current directory: give the run a directory of its own.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // A memory file system where there is one: every input is written to disk once.
  std::error_code error;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "kelvara-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("kelvara fuzzer: temporary directory");
    std::abort();
  }
  WorkDirectory() = pattern;
  std::atexit(RemoveWorkDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string fault = kelvara::fuzz::CheckParse(bytes);
  if (fault.empty()) {
    const InWorkDirectory in_work_directory;
    fault = kelvara::fuzz::CheckLoad(bytes);
  }
  if (!fault.empty()) {
    std::fprintf(stderr, "saved game fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
