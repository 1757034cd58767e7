/*
 * Keeps one temporary directory per process: MakeWorkDirectory must run before the first
 * InWorkDirectory, which enters it and returns on destruction. Failures to make, enter or leave it
 * abort the run.
 */
#include "fuzz/work_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelvara::fuzz {
namespace {

std::filesystem::path& WorkDirectory() {
  static std::filesystem::path directory;
  return directory;
}

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

void RemoveWorkDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(WorkDirectory(), ignored);
}

}  // namespace

void MakeWorkDirectory() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "kelvara-fuzz-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) Fail("kelvara fuzzer: temporary directory");
  WorkDirectory() = pattern;
  // Registered after WorkDirectory() built its static path, so at exit the removal runs before
  // that path is destroyed.
  std::atexit(RemoveWorkDirectory);
}

InWorkDirectory::InWorkDirectory() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || chdir(WorkDirectory().c_str()) != 0) {
    Fail("kelvara fuzzer: changing directory");
  }
}

InWorkDirectory::~InWorkDirectory() {
  if (fchdir(previous_) != 0) Fail("kelvara fuzzer: changing directory");
  close(previous_);
}

}  // namespace kelvara::fuzz
