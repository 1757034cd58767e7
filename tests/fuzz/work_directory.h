// The directory of its own that a fuzzer's runs write KELVAR.GM into: libFuzzer keeps its
// corpus and its crash files relative to where it was started, so only the part of a run that
// writes the file runs there.
#pragma once

namespace kelvara::fuzz {

// Makes the directory, in memory where there is a memory file system, removed at exit. For
// LLVMFuzzerInitialize.
void MakeWorkDirectory();

// In the work directory for as long as it lives.
class InWorkDirectory {
 public:
  InWorkDirectory();
  ~InWorkDirectory();
  InWorkDirectory(const InWorkDirectory&) = delete;
  InWorkDirectory& operator=(const InWorkDirectory&) = delete;

 private:
  int previous_;
};

}  // namespace kelvara::fuzz
