// The file services' steps, the same on every system; file_calls.cpp and file_calls_win32.cpp
// give them the system's calls.
#include "device/files.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "device/file_calls.h"
#include "device/file_names.h"

namespace kelvara {
namespace {

constexpr std::size_t kMaxNameLength = 79;

// Overwrites the file where it is, for a folder that takes no new file. It is cut to its new
// length once the new bytes are in, and flushed to the disk. When any of that fails, the
// earlier bytes, read first, are put back before the failure is told; a file that cannot be
// read so is not written. Returns 0, or the errno of what failed.
int OverwriteInPlace(OldFile& file, std::string_view bytes, FileFaults* faults) {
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
  if (const std::optional<uint64_t> size = file.Size(); size && *size < earlier->size()) {
    file.WriteAt(std::string_view(*earlier).substr(static_cast<std::size_t>(*size)), *size, again);
  }
  if (file.CutTo(earlier->size())) file.Sync();
  return error;
}

// The earlier file overwritten where it is (see OverwriteInPlace).
int WriteInPlace(SaveCalls& calls, std::string_view bytes, FileFaults* faults) {
  const std::unique_ptr<OldFile> file = calls.OpenOld();
  if (!file) return calls.Failure();
  int error = OverwriteInPlace(*file, bytes, faults);
  if (!file->Close() && error == 0) error = file->Failure();
  return error;
}

// Writes into a device or a pipe at the path, the way a shell's redirection does.
int WriteIntoOther(SaveCalls& calls, std::string_view bytes) {
  const std::unique_ptr<SystemFile> file = calls.OpenOther();
  if (!file) return calls.Failure();
  const bool written = file->Write(bytes);
  const int error = written ? 0 : file->Failure();
  if (!file->Close() && written) return file->Failure();
  return error;
}

// The new file's bytes, flushed to the disk: 0, or the errno. A full disk takes what it has
// room for, and then the write fails; a full disk and a failing flush of the faults are made
// here.
int WriteNew(NewFile& file, std::string_view bytes, FileFaults* faults) {
  const std::optional<std::size_t> room = faults != nullptr ? faults->DiskRoom() : std::nullopt;
  if (room && *room < bytes.size()) {
    return file.Write(bytes.substr(0, *room)) ? ENOSPC : file.Failure();
  }
  if (!file.Write(bytes)) return file.Failure();
  if (faults != nullptr && faults->SyncFails()) return EIO;
  return file.Sync() ? 0 : file.Failure();
}

// The new file is written whole and flushed beside the old one before it takes its name, so
// neither a failure nor a power cut can leave a half-written file behind. It keeps what the
// system keeps of the old file (its permissions at least). Where the folder takes no new file,
// or the new one cannot have the old one's permissions, the old file is overwritten in place.
int Replace(SaveCalls& calls, const SaveTarget& target, std::string_view bytes,
            FileFaults* faults) {
  while (true) {
    calls.RemoveLeftovers();
    const std::unique_ptr<NewFile> file =
        faults != nullptr && faults->NewFileFails() ? nullptr : calls.CreateNew();
    if (!file) return target.exists ? WriteInPlace(calls, bytes, faults) : calls.Failure();
    if (target.exists && !file->KeepOld()) {
      file->Remove();
      return WriteInPlace(calls, bytes, faults);
    }
    int error = WriteNew(*file, bytes, faults);
    if (error == 0 && faults != nullptr && faults->MoveFails()) error = EIO;
    if (error == 0) error = file->TakeName();
    if (error == NewFile::kWriteAgain) {
      file->Remove();
      continue;
    }
    if (error != 0) {
      file->Remove();
      return error;
    }
    file->Close();
    calls.Saved();
    return 0;
  }
}

}  // namespace

int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, OtherTargets others,
                   FileFaults* faults) {
  const std::unique_ptr<SaveCalls> calls = SaveCallsAt(path);
  SaveTarget target;
  if (const int error = calls->Inspect(target); error != 0) return error;
  if (target.folder) return EISDIR;
  if (target.other) {
    return others == OtherTargets::kWriteInPlace ? WriteIntoOther(*calls, bytes) : EINVAL;
  }
  if (target.exists && !target.may_write) return EACCES;
  return Replace(*calls, target, bytes, faults);
}

int CanWriteWholeFile(const std::filesystem::path& path, OtherTargets others) {
  const std::unique_ptr<SaveCalls> calls = SaveCallsAt(path);
  SaveTarget target;
  if (const int error = calls->Inspect(target); error != 0) return error;
  if (target.folder) return EISDIR;
  if (target.other) return others == OtherTargets::kRefuse ? EINVAL : calls->CanWriteOther();
  if (!target.exists) return calls->CanCreate();
  return target.may_write ? 0 : EACCES;
}

std::filesystem::path Files::PathOf(std::string_view name) const {
  return folder_.empty() ? PathFromUtf8(name) : folder_ / PathFromUtf8(name);
}

bool Files::FileExists(std::string_view name) const {
  name = name.substr(0, name.find('\0'));
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return false;
  return OpensForReading(PathOf(name));
}

bool Files::ReplaceFile(std::string_view name, std::string_view bytes) const {
  if (!folder_.empty() && !MakeFolder(folder_)) return false;
  return WriteWholeFile(PathOf(name), bytes, OtherTargets::kRefuse, faults_) == 0;
}

// Read at most max_bytes and one byte, so that a larger file shows as such; each read asks for
// no more than the faults' ReadSize.
FileRead Files::ReadFile(std::string_view name, std::size_t max_bytes) const {
  const std::filesystem::path path = PathOf(name);
  if (faults_ != nullptr) faults_->BeforeRead(path);
  bool opened = false;
  const std::unique_ptr<ReadCall> read = OpenToRead(path, opened);
  if (!read) return {opened, std::nullopt};
  std::string bytes(max_bytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const std::size_t wanted = bytes.size() - filled;
    const std::size_t asked =
        faults_ != nullptr ? std::min(wanted, faults_->ReadSize(wanted)) : wanted;
    const std::optional<std::size_t> got = read->Read(bytes.data() + filled, asked);
    if (!got) return {true, std::nullopt};
    if (*got == 0) break;
    filled += *got;
  }
  bytes.resize(filled);
  return {true, std::move(bytes)};
}

}  // namespace kelvara
