/*
 * Overwrites an open file with a way back to its earlier bytes, and gathers a whole file from
 * reads that may fall short. The overwrite holds the old contents in memory until the save has
 * succeeded, so reading them must come first.
 */
#include "device/file_flow.h"

#include <algorithm>
#include <cerrno>

namespace kelvara {

int OverwriteInPlace(OpenFileCalls& file, std::string_view bytes, FileFaults* faults) {
  const std::optional<std::string> earlier = file.ReadAll();
  if (!earlier) return file.Failure();
  // A full disk takes what it has room for, and then the write fails.
  const std::optional<std::size_t> room = faults != nullptr ? faults->DiskRoom() : std::nullopt;
  const bool fits = !room || *room >= bytes.size();
  std::size_t written = 0;
  const auto save = [&]() -> int {
    if (!file.WriteAt(fits ? bytes : bytes.substr(0, *room), 0, written)) return file.Failure();
    if (!fits) return ENOSPC;
    if (!file.CutTo(bytes.size())) return file.Failure();
    if (faults != nullptr && faults->SyncFails()) return EIO;
    return file.Sync() ? 0 : file.Failure();
  };
  const int error = save();
  if (error == 0) return 0;
  // Only what was changed is written back, so that a full disk takes it again.
  const std::size_t changed = std::min(written, earlier->size());
  std::size_t again = 0;
  file.WriteAt(std::string_view(*earlier).substr(0, changed), 0, again);
  // A save that failed after the cut has lost the old tail: with 10 old bytes, 4 new ones and a
  // failed flush, bytes 4 to 9 go back here.
  if (const std::optional<uint64_t> size = file.Size(); size && *size < earlier->size()) {
    file.WriteAt(std::string_view(*earlier).substr(static_cast<std::size_t>(*size)), *size, again);
  }
  // Drops what a longer save added past the old end; the save's own error is still the one
  // returned.
  if (file.CutTo(earlier->size())) file.Sync();
  return error;
}

std::optional<std::string> ReadWhole(ReadCall& read, std::size_t max_bytes, FileFaults* faults) {
  std::string bytes(max_bytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const std::size_t wanted = bytes.size() - filled;
    // The minimum keeps each read inside the buffer, whatever size the faults answer.
    const std::size_t asked =
        faults != nullptr ? std::min(wanted, faults->ReadSize(wanted)) : wanted;
    const std::optional<std::size_t> got = read.Read(bytes.data() + filled, asked);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    filled += *got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace kelvara
