// What a test makes go wrong in the file services (device/files.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace kelvara {

// What a test makes go wrong in the file service; the game runs with none.
class FileFaults {
 public:
  virtual ~FileFaults() = default;
  // Runs just before a file is opened for reading, with the path it is about to open.
  virtual void BeforeRead(const std::filesystem::path& /*path*/) {}
  // True makes the flush of a newly written file to the disk fail.
  virtual bool SyncFails() { return false; }
  // How many of the bytes asked for one read of a file returns at most, as a pipe or a slow
  // disk may return fewer than asked.
  virtual std::size_t ReadSize(std::size_t asked) { return asked; }
  // True makes the move of a newly written file over the old one fail.
  virtual bool MoveFails() { return false; }
  // True makes the new file beside the old one fail to be made, as in a folder that takes no
  // new file: a save then writes into the old file where it is.
  virtual bool NewFileFails() { return false; }
  // How many bytes of a new file being written the disk has room for; nullopt (the default)
  // for all of them. A write past them fails as on a full disk.
  virtual std::optional<std::size_t> DiskRoom() { return std::nullopt; }
};

}  // namespace kelvara
