// Temporary folders for tests: each a fresh folder of its own under the system's temporary
// folder, removed with all it holds when it goes out of scope (write protection that a test
// put on it or on a folder inside is lifted first).
//
//   test::TempFolder folder;                          // folder.path() / "KELVAR.GM"
//   test::InTempFolder here;                          // also the current folder until it ends
//   test::EnterFolder entered(some_path);             // any folder made current for a scope
#pragma once

#include <filesystem>

namespace kelvara::test {

class TempFolder {
 public:
  // A folder that cannot be made fails the calling test.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes a folder the current one for as long as it lives and goes back afterwards, whatever
// happens in between.
class EnterFolder {
 public:
  explicit EnterFolder(const std::filesystem::path& folder);
  ~EnterFolder();
  EnterFolder(const EnterFolder&) = delete;
  EnterFolder& operator=(const EnterFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// A fresh temporary folder that is the current folder for as long as it lives: for code that
// works in the current folder, as the saved game does.
class InTempFolder {
 public:
  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  EnterFolder entered_{folder_.path()};
};

}  // namespace kelvara::test
