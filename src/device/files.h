// The machine's file services: the one file test the game makes, and a small text file created
// or replaced whole and read back whole. Every name is taken in one folder: the current
// directory, unless the program sets another with SetFolder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "device/file_faults.h"

namespace kelvara {

struct FileRead {
  bool opened = false;               // false: no file of that name could be opened
  std::optional<std::string> bytes;  // nullopt: not a regular file, or the read failed
};

// What WriteWholeFile does with something other than a file or a folder at the path (a device,
// a pipe): refuse it, or write into it.
enum class OtherTargets { kRefuse, kWriteInPlace };

// Writes a whole file at the path, the way Files::ReplaceFile does (following links, through a
// temporary file of its own beside it); a folder at the path is refused. Returns 0, or the
// errno of what failed; the earlier file is then as it was.
[[nodiscard]] int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                                 OtherTargets others, FileFaults* faults = nullptr);

// Whether WriteWholeFile could write at the path now: 0, or the errno it would fail with.
[[nodiscard]] int CanWriteWholeFile(const std::filesystem::path& path, OtherTargets others);

class Files {
 public:
  // The folder every name is taken in; empty (the default) is the current directory. A folder
  // that is missing is made by the first ReplaceFile.
  void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }
  // Not owned; null (the default) for none.
  void SetFaults(FileFaults* faults) { faults_ = faults; }

  // True when a file of that name (up to its first NUL, at most 79 characters) can be opened
  // for reading; false for an empty name, a directory, or any failure of the open.
  [[nodiscard]] bool FileExists(std::string_view name) const;

  // Creates the file, or replaces an earlier one, with exactly these bytes. True once the whole
  // file is on the disk; false leaves the earlier file as it was. A symbolic link is followed
  // and stays; a file without write permission is refused; the new file keeps the old one's
  // permissions; where the folder takes no new file, a writable old file is overwritten in place.
  [[nodiscard]] bool ReplaceFile(std::string_view name, std::string_view bytes) const;

  // The whole file, read without blocking on a pipe or a device in its place: only a regular
  // file is read, and no more than max_bytes and one byte, so that a larger file shows as such.
  [[nodiscard]] FileRead ReadFile(std::string_view name, std::size_t max_bytes) const;

 private:
  [[nodiscard]] std::filesystem::path PathOf(std::string_view name) const;

  std::filesystem::path folder_;
  FileFaults* faults_ = nullptr;
};

}  // namespace kelvara
