#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <system_error>

namespace kelvara::test {
namespace {

namespace fs = std::filesystem;

// Gives the owner every right on the folder and the folders inside it, so that all of it can
// be removed.
void Unprotect(const fs::path& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::directory_iterator entry(folder, ignored);
  for (; entry != fs::directory_iterator(); entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) Unprotect(entry->path());
    if (ignored) break;
  }
}

}  // namespace

TempFolder::TempFolder() {
#ifdef _WIN32
  // Windows' C library has no mkdtemp: a new name is tried until one is made.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path folder =
        fs::temp_directory_path() / ("kelvara-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    if (fs::create_directory(folder, error)) path_ = folder;
  }
  if (path_.empty()) ADD_FAILURE() << "cannot make a temporary folder";
#else
  std::string pattern = (fs::temp_directory_path() / "kelvara-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    return;
  }
  path_ = pattern;
#endif
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  Unprotect(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

EnterFolder::EnterFolder(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

EnterFolder::~EnterFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

}  // namespace kelvara::test
