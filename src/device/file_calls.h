// The system's calls that the file services' steps (files.cpp) are made of: a save written whole
// beside the old file and given its name, an overwrite where the file is, a read of a whole
// file. file_calls.cpp gives them on a POSIX system, file_calls_win32.cpp on Windows; the steps
// themselves, and every fault a test makes, are in files.cpp, the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/file_faults.h"

namespace kelvara {

// One open file of the system's.
class SystemFile {
 public:
  SystemFile() = default;
  virtual ~SystemFile() = default;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  // Writes all the bytes from where the file stands; false when not all of them went in.
  virtual bool Write(std::string_view bytes) = 0;
  // Flushes what the file holds to the disk.
  virtual bool Sync() = 0;
  // False when the close failed.
  virtual bool Close() = 0;
  // The errno of the call that just failed, never 0.
  virtual int Failure() = 0;
};

// The earlier file, open to be overwritten where it is.
class OldFile : public SystemFile {
 public:
  // The whole file from its start; nullopt when it cannot be read.
  virtual std::optional<std::string> ReadAll() = 0;
  // Writes the bytes at the offset; how many went in is in `written`. False when not all did.
  virtual bool WriteAt(std::string_view bytes, uint64_t offset, std::size_t& written) = 0;
  // The file's size now; nullopt when it cannot be told.
  virtual std::optional<uint64_t> Size() = 0;
  virtual bool CutTo(uint64_t size) = 0;
};

// The file a save writes beside the target, under a name of its own (or none), before it takes
// the target's name.
class NewFile : public SystemFile {
 public:
  // What TakeName returns when the file cannot be given a name at all: the save is to be made
  // again through another new file.
  static constexpr int kWriteAgain = -1;

  // Gives it the earlier file's permissions (and what else of it the system keeps); false when
  // it cannot have them.
  virtual bool KeepOld() = 0;
  // Gives it the target's name in one step: 0, kWriteAgain, or the errno of what failed.
  virtual int TakeName() = 0;
  // Closes it and removes it, under whatever name it has. (Close keeps it: once it has the
  // target's name, what it holds is on the disk already, so the close can say nothing more.)
  virtual void Remove() = 0;
};

// What is at the path a save writes to.
struct SaveTarget {
  bool exists = false;
  bool folder = false;
  bool other = false;      // neither a file nor a folder: a device, a pipe
  bool may_write = false;  // a file whose permissions let the player write it
};

// The system's calls for one save at one path.
class SaveCalls {
 public:
  SaveCalls() = default;
  virtual ~SaveCalls() = default;
  SaveCalls(const SaveCalls&) = delete;
  SaveCalls& operator=(const SaveCalls&) = delete;

  // Tells what is at the path, a symbolic link followed to the file it names (which is then
  // the one a save replaces); 0, or the errno of why it cannot be told.
  virtual int Inspect(SaveTarget& target) = 0;
  // The device or the pipe at the path, open for writing into; null when it cannot be opened.
  virtual std::unique_ptr<SystemFile> OpenOther() = 0;
  // Whether the device or the pipe at the path could be written into: 0, or the errno.
  virtual int CanWriteOther() = 0;
  // The earlier file, open for an overwrite where it is; null when it cannot be opened.
  virtual std::unique_ptr<OldFile> OpenOld() = 0;
  // Removes what saves killed on their way left beside the target.
  virtual void RemoveLeftovers() = 0;
  // A new file beside the target; null when none can be made.
  virtual std::unique_ptr<NewFile> CreateNew() = 0;
  // Whether the target's folder takes a new file: 0, or the errno.
  virtual int CanCreate() = 0;
  // Runs once the new file has the target's name.
  virtual void Saved() = 0;
  // The errno of the call that just failed, never 0.
  virtual int Failure() = 0;
};

// The system's calls for a save at the path.
[[nodiscard]] std::unique_ptr<SaveCalls> SaveCallsAt(const std::filesystem::path& path);

// Makes the folder of the saved game, each missing part of it; true when it is there.
[[nodiscard]] bool MakeFolder(const std::filesystem::path& folder);

// Whether the path opens for reading as something other than a folder.
[[nodiscard]] bool OpensForReading(const std::filesystem::path& path);

// One read into the buffer: how many bytes it read (0 at the end of the file), or nullopt for
// a failure.
class ReadCall {
 public:
  ReadCall() = default;
  virtual ~ReadCall() = default;
  ReadCall(const ReadCall&) = delete;
  ReadCall& operator=(const ReadCall&) = delete;
  virtual std::optional<std::size_t> Read(char* into, std::size_t size) = 0;
};

// A file on the disk at the path, open for reading without blocking; null when it cannot be
// opened (`opened` false) or is not a file on the disk (`opened` true).
[[nodiscard]] std::unique_ptr<ReadCall> OpenToRead(const std::filesystem::path& path, bool& opened);

}  // namespace kelvara
