// The steps of overwriting a file where it is and of reading one whole, the same on every
// system; the system's files (files.cpp, files_win32.cpp) give them its calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/file_faults.h"

namespace kelvara {

// One open file of the system's, as the steps below use it.
class OpenFileCalls {
 public:
  virtual ~OpenFileCalls() = default;
  // The whole file from its start; nullopt when it cannot be read.
  virtual std::optional<std::string> ReadAll() = 0;
  // Writes the bytes at the offset; how many went in is in `written`. False when not all did.
  virtual bool WriteAt(std::string_view bytes, uint64_t offset, std::size_t& written) = 0;
  // The file's size now; nullopt when it cannot be told.
  virtual std::optional<uint64_t> Size() = 0;
  virtual bool CutTo(uint64_t size) = 0;
  // Flushes what the file holds to the disk.
  virtual bool Sync() = 0;
  // The errno of the call that just failed, never 0.
  virtual int Failure() = 0;
};

// Overwrites the file where it is, for a folder that takes no new file. It is cut to its new
// length once the new bytes are in, and flushed to the disk. When any of that fails, the
// earlier bytes, read first, are put back before the failure is told; a file that cannot be
// read so is not written. Returns 0, or the errno of what failed. A full disk and a failing
// flush of the faults are made here.
[[nodiscard]] int OverwriteInPlace(OpenFileCalls& file, std::string_view bytes, FileFaults* faults);

// One read into the buffer: how many bytes it read (0 at the end of the file), or nullopt for
// a failure.
class ReadCall {
 public:
  virtual ~ReadCall() = default;
  virtual std::optional<std::size_t> Read(char* into, std::size_t size) = 0;
};

// The file read whole through `read`, at most max_bytes and one byte, so that a larger file
// shows as such; each read asks for no more than the faults' ReadSize. Nullopt when a read
// failed.
[[nodiscard]] std::optional<std::string> ReadWhole(ReadCall& read, std::size_t max_bytes,
                                                   FileFaults* faults);

}  // namespace kelvara
