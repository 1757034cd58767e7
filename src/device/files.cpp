#include "device/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

namespace kelvara {
namespace {

constexpr std::size_t kMaxNameLength = 79;

bool WriteAll(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(file, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename has already put the new file in place; a folder that cannot be synced (some file
// systems refuse) leaves either the old file or the new one after a power cut, both whole.
void SyncFolder(const std::filesystem::path& folder) {
  const std::string name = folder.empty() ? std::string(".") : folder.string();
  const int directory = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  fsync(directory);
  close(directory);
}

// The folder of the saved game is made when the game first saves, each missing part private
// to the player (0700), as the XDG rules ask of a data folder. True when it is there.
bool MakeFolder(const std::filesystem::path& folder) {
  std::filesystem::path part;
  for (const std::filesystem::path& name : folder) {
    part /= name;
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat status {};
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Where a name really leads: a symbolic link is followed to the file it names, so that a save
// replaces that file and the link stays. Empty for a loop of links.
std::filesystem::path FollowLinks(std::filesystem::path path) {
  constexpr int kMostLinks = 40;
  for (int links = 0; links < kMostLinks; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return {};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return {};
}

// A name of its own beside the file, as mkstemp makes them, so that two copies of the game
// saving into one folder at once never touch each other's file in flight.
int CreateTemporary(const std::filesystem::path& path, std::string& temporary) {
  static uint64_t counter = 0;
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // splitmix64 of the time, the process and a count, for six letters
    uint64_t mix =
        (static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30)) +
        (uint64_t{static_cast<uint32_t>(getpid())} << 40) + ++counter * 0x9e3779b97f4a7c15;
    mix = (mix ^ (mix >> 30)) * 0xbf58476d1ce4e5b9;
    mix = (mix ^ (mix >> 27)) * 0x94d049bb133111eb;
    mix ^= mix >> 31;
    temporary = path.string() + '.';
    for (int letter = 0; letter < 6; ++letter, mix /= kLetters.size()) {
      temporary += kLetters[mix % kLetters.size()];
    }
    const int file = open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

// A file the player may not write is not replaced. Write permission counts for everybody,
// root included, who the system would let write anything: a file without it is write-protected.
bool MayWrite(const std::filesystem::path& path, const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool Sync(int file, FileFaults* faults) {
  if (faults != nullptr && faults->SyncFails()) {
    errno = EIO;
    return false;
  }
  return fsync(file) == 0;
}

// The errno of what just failed, never 0.
int Failure() { return errno != 0 ? errno : EIO; }

// Overwrites the file where it is. It is cut to its new length only once the new bytes are in,
// and flushed to the disk. Not blocking, should a pipe have taken the file's place.
int WriteInPlace(const std::filesystem::path& path, std::string_view bytes, FileFaults* faults) {
  const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return Failure();
  const bool written = WriteAll(file, bytes) &&
                       ftruncate(file, static_cast<off_t>(bytes.size())) == 0 && Sync(file, faults);
  const int error = written ? 0 : Failure();
  if (close(file) != 0 && written) return Failure();
  return error;
}

// Writes into a device or a pipe at the path, the way a shell's redirection does: the open
// waits for a named pipe's reader, and each write for room in the pipe. The path is opened as
// it is, so that a link the system makes up (/dev/stdout to a pipe) leads where it says.
int WriteIntoOther(const std::filesystem::path& path, std::string_view bytes) {
  int file = -1;
  do {
    file = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (file < 0 && errno == EINTR);
  if (file < 0) return Failure();
  const bool written = WriteAll(file, bytes);
  const int error = written ? 0 : Failure();
  if (close(file) != 0 && written) return Failure();
  return error;
}

}  // namespace

std::filesystem::path Files::PathOf(std::string_view name) const {
  return folder_.empty() ? std::filesystem::path(name) : folder_ / name;
}

bool Files::FileExists(std::string_view name) const {
  name = name.substr(0, name.find('\0'));
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return false;
  const std::string path = PathOf(name).string();
  // O_NONBLOCK only matters for a pipe of that name, whose open would otherwise hang the
  // game until someone writes to it.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool is_file = fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
  close(descriptor);
  return is_file;
}

// The new file is written whole and flushed beside the old one before it takes its name, so
// neither a failure nor a power cut can leave a half-written file behind. It keeps the old
// file's permissions.
int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, OtherTargets others,
                   FileFaults* faults) {
  struct stat old {};
  const bool exists = stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Failure();
  if (exists && S_ISDIR(old.st_mode)) return EISDIR;
  if (exists && !S_ISREG(old.st_mode)) {
    return others == OtherTargets::kWriteInPlace ? WriteIntoOther(path, bytes) : EINVAL;
  }
  const std::filesystem::path target = FollowLinks(path);
  if (target.empty()) return ELOOP;
  if (exists && !MayWrite(target, old)) return EACCES;

  std::string temporary;
  const int file = CreateTemporary(target, temporary);
  if (file < 0) return exists ? WriteInPlace(target, bytes, faults) : Failure();
  if (exists && fchmod(file, old.st_mode & 07777) != 0) {
    close(file);
    unlink(temporary.c_str());
    return WriteInPlace(target, bytes, faults);
  }
  bool written = WriteAll(file, bytes) && Sync(file, faults);
  int error = written ? 0 : Failure();
  if (close(file) != 0 && written) error = Failure();
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = Failure();
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  SyncFolder(target.parent_path());
  return 0;
}

int CanWriteWholeFile(const std::filesystem::path& path, OtherTargets others) {
  struct stat status {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return Failure();
  if (exists && S_ISDIR(status.st_mode)) return EISDIR;
  if (exists && !S_ISREG(status.st_mode)) {
    if (others == OtherTargets::kRefuse) return EINVAL;
    return access(path.c_str(), W_OK) == 0 ? 0 : Failure();
  }
  const std::filesystem::path target = FollowLinks(path);
  if (target.empty()) return ELOOP;
  if (!exists) {
    const std::filesystem::path folder = target.parent_path();
    return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 ? 0 : Failure();
  }
  return MayWrite(target, status) ? 0 : EACCES;
}

bool Files::ReplaceFile(std::string_view name, std::string_view bytes) const {
  if (!folder_.empty() && !MakeFolder(folder_)) return false;
  return WriteWholeFile(PathOf(name), bytes, OtherTargets::kRefuse, faults_) == 0;
}

FileRead Files::ReadFile(std::string_view name, std::size_t max_bytes) const {
  const std::filesystem::path path = PathOf(name);
  if (faults_ != nullptr) faults_->BeforeRead(path);
  // Not blocking, so that a pipe or a device in the file's place cannot hold the game up; only
  // a regular file is read, anything else is not the file asked for.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return {};
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return {true, std::nullopt};
  }
  std::string bytes(max_bytes + 1, '\0');
  std::size_t filled = 0;
  bool failed = false;
  while (filled < bytes.size()) {
    const std::size_t wanted = bytes.size() - filled;
    const std::size_t asked =
        faults_ != nullptr ? std::min(wanted, faults_->ReadSize(wanted)) : wanted;
    const ssize_t got = read(file, bytes.data() + filled, asked);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  close(file);
  if (failed) return {true, std::nullopt};
  bytes.resize(filled);
  return {true, std::move(bytes)};
}

}  // namespace kelvara
