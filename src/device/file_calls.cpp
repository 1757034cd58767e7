// The file services' calls on a POSIX system, for the steps of device/files.cpp.
#include "device/file_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kelvara {
namespace {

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

// What a symbolic link names; nullopt when it cannot be read.
std::optional<std::string> LinkTarget(const std::filesystem::path& link) {
  std::string target(256, '\0');
  while (true) {
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);  // perhaps cut short: read it again into more room
  }
}

// Where a name really leads: a symbolic link is followed to the file it names, so that a save
// replaces that file and the link stays. Empty for a loop of links.
std::filesystem::path FollowLinks(std::filesystem::path path) {
  constexpr int kMostLinks = 40;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    const std::optional<std::string> target = LinkTarget(path);
    if (!target) return {};
    const std::filesystem::path named(*target);
    path = named.is_absolute() ? named : path.parent_path() / named;
  }
  return {};
}

// The errno of what just failed, never 0.
int Failure() { return errno != 0 ? errno : EIO; }

constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporaryLetters = 6;
// Between the file's name and the letters, so that a leftover is never mistaken for a file of
// the player's such as KELVAR.GM.backup.
constexpr std::string_view kTemporaryMark = ".saving-";
constexpr int kTries = 100;

// A name of its own beside the file (the file's name, the mark and six letters as mkstemp
// makes them), so that two copies of the game saving into one folder at once never touch each
// other's file in flight.
std::string TemporaryName(const std::filesystem::path& path) {
  static uint64_t counter = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // splitmix64 of the time, the process and a count, for six letters
  uint64_t mix = (static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30)) +
                 (uint64_t{static_cast<uint32_t>(getpid())} << 40) + ++counter * 0x9e3779b97f4a7c15;
  mix = (mix ^ (mix >> 30)) * 0xbf58476d1ce4e5b9;
  mix = (mix ^ (mix >> 27)) * 0x94d049bb133111eb;
  mix ^= mix >> 31;
  std::string name = path.string();
  name += kTemporaryMark;
  for (std::size_t letter = 0; letter < kTemporaryLetters; ++letter, mix /= kLetters.size()) {
    name += kLetters[mix % kLetters.size()];
  }
  return name;
}

bool IsTemporaryName(std::string_view entry, std::string_view file_name) {
  const std::size_t letters = file_name.size() + kTemporaryMark.size();
  return entry.size() == letters + kTemporaryLetters &&
         entry.substr(0, file_name.size()) == file_name &&
         entry.substr(file_name.size(), kTemporaryMark.size()) == kTemporaryMark &&
         entry.find_first_not_of(kLetters, letters) == std::string_view::npos;
}

// Whether the name still leads to the open file.
bool SameFile(int file, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  return fstat(file, &opened) == 0 && lstat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool Lock(int file, int how) {
  int result = 0;
  do {
    result = flock(file, how);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// A copy of the game holds a lock (flock) on its temporary file from before the file has a
// name until it has taken the saved game's, so one that nobody holds was left by a copy that
// was killed while it saved, and is removed. Where the file system has no locks, none is.
void RemoveLeftovers(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
  if (directory == nullptr) return;
  const std::string file_name = target.filename().string();
  while (const dirent* entry = readdir(directory)) {
    if (!IsTemporaryName(entry->d_name, file_name)) continue;
    const std::string name = (folder / entry->d_name).string();
    int file = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
      file = open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) continue;
    struct stat status {};
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && Lock(file, LOCK_EX | LOCK_NB) &&
        SameFile(file, name)) {
      unlink(name.c_str());
    }
    close(file);
  }
  closedir(directory);
}

// The file a save writes before it takes the target's name, locked (see RemoveLeftovers).
// Unnamed (O_TMPFILE) where the file system allows, so that a save killed before it is done
// leaves nothing behind; `name` is then empty. Otherwise, or when `unnamed` is false, named by
// TemporaryName.
int CreateTemporary(const std::filesystem::path& target, bool unnamed, std::string& name) {
  name.clear();
  const std::filesystem::path folder = target.parent_path();
  int file =
      unnamed ? open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
              : -1;
  if (file >= 0) {
    Lock(file, LOCK_EX);
    return file;
  }
  for (int attempt = 0; attempt < kTries; ++attempt) {
    name = TemporaryName(target);
    file = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0 && errno == EEXIST) continue;
    if (file < 0) return -1;
    // Another copy's clean-up may have taken the file between its open and its lock.
    Lock(file, LOCK_EX);
    if (SameFile(file, name)) return file;
    close(file);
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file, written whole, a name: the target's when there is no file of that
// name, so that nothing is ever left; otherwise a temporary one for the rename. Returns 0 and
// the name, or the errno.
int LinkIn(int file, const std::filesystem::path& target, bool target_is_free, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    name = attempt == 0 && target_is_free ? target.string() : TemporaryName(target);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(file, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
      return 0;
    }
    if (errno != EEXIST) break;
  }
  name.clear();
  return Failure();
}

// A save keeps the earlier file's owner and group where this user may give them (root may
// always; another user only a group of their own), so that a save by root in a player's folder
// does not take the player's game away from them.
// True when it has them.
bool KeepOwner(int file, const struct stat& old) {
  struct stat now {};
  if (fstat(file, &now) != 0) return false;
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return true;
  return fchown(file, old.st_uid, old.st_gid) == 0 ||
         (fchown(file, static_cast<uid_t>(-1), old.st_gid) == 0 && now.st_uid == old.st_uid);
}

// A file the player may not write is not replaced. Write permission counts for everybody,
// root included, who the system would let write anything: a file without it is write-protected.
bool MayWrite(const std::filesystem::path& path, const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// An open descriptor of a file, closed with it unless Close closed it first.
template <class Calls>
class PosixFile : public Calls {
 public:
  explicit PosixFile(int file) : file_(file) {}
  ~PosixFile() override {
    if (file_ >= 0) close(file_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  bool Write(std::string_view bytes) override { return WriteAll(file_, bytes); }
  bool Sync() override { return fsync(file_) == 0; }
  bool Close() override { return close(std::exchange(file_, -1)) == 0; }
  int Failure() override { return kelvara::Failure(); }

 protected:
  [[nodiscard]] int Descriptor() const { return file_; }

 private:
  int file_;
};

// An earlier regular file, open to be overwritten where it is.
class PosixOldFile final : public PosixFile<OldFile> {
 public:
  using PosixFile::PosixFile;

  std::optional<std::string> ReadAll() override {
    std::string bytes;
    std::array<char, 4096> block{};
    while (true) {
      const ssize_t got =
          pread(Descriptor(), block.data(), block.size(), static_cast<off_t>(bytes.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) return bytes;
      bytes.append(block.data(), static_cast<std::size_t>(got));
    }
  }
  bool WriteAt(std::string_view bytes, uint64_t offset, std::size_t& written) override {
    const auto at = static_cast<off_t>(offset);
    written = 0;
    while (written < bytes.size()) {
      const ssize_t wrote = pwrite(Descriptor(), bytes.data() + written, bytes.size() - written,
                                   at + static_cast<off_t>(written));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      written += static_cast<std::size_t>(wrote);
    }
    return written == bytes.size();
  }
  std::optional<uint64_t> Size() override {
    struct stat status {};
    if (fstat(Descriptor(), &status) != 0) return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
  }
  bool CutTo(uint64_t size) override {
    return ftruncate(Descriptor(), static_cast<off_t>(size)) == 0;
  }
};

// The new file of a save, locked, unnamed or under a temporary name (see CreateTemporary).
class PosixNewFile final : public PosixFile<NewFile> {
 public:
  // `old` is the earlier file's status, or null when there is none; `unnamed` is cleared when
  // an unnamed file cannot be given a name, so that the save is made again through a named one.
  PosixNewFile(int file, std::string name, std::filesystem::path target, const struct stat* old,
               bool& unnamed)
      : PosixFile(file),
        name_(std::move(name)),
        target_(std::move(target)),
        old_(old),
        unnamed_(unnamed) {}

  bool KeepOld() override {
    KeepOwner(Descriptor(), *old_);
    return fchmod(Descriptor(), old_->st_mode & 07777) == 0;
  }
  int TakeName() override {
    if (name_.empty() && LinkIn(Descriptor(), target_, old_ == nullptr, name_) != 0) {
      // Without /proc, and without the right to link by descriptor, an unnamed file cannot be
      // given a name.
      unnamed_ = false;
      return kWriteAgain;
    }
    if (name_ != target_.string() && std::rename(name_.c_str(), target_.c_str()) != 0) {
      return kelvara::Failure();
    }
    return 0;
  }
  // The lock is held until the file has its name: the file is closed only after the rename.
  void Remove() override {
    if (!name_.empty()) unlink(name_.c_str());
    Close();
  }

 private:
  std::string name_;
  std::filesystem::path target_;
  const struct stat* old_;
  bool& unnamed_;
};

class PosixSave final : public SaveCalls {
 public:
  explicit PosixSave(std::filesystem::path path) : path_(std::move(path)) {}

  int Inspect(SaveTarget& target) override {
    target.exists = stat(path_.c_str(), &old_) == 0;
    if (!target.exists && errno != ENOENT) return kelvara::Failure();
    exists_ = target.exists;
    target.folder = target.exists && S_ISDIR(old_.st_mode);
    target.other = target.exists && !target.folder && !S_ISREG(old_.st_mode);
    if (target.folder || target.other) return 0;
    target_ = FollowLinks(path_);
    if (target_.empty()) return ELOOP;
    target.may_write = target.exists && MayWrite(target_, old_);
    return 0;
  }
  // The open waits for a named pipe's reader, and each write for room in the pipe. The path
  // is opened as it is, so that a link the system makes up (/dev/stdout to a pipe) leads where
  // it says.
  std::unique_ptr<SystemFile> OpenOther() override {
    int file = -1;
    do {
      file = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (file < 0 && errno == EINTR);
    if (file < 0) return nullptr;
    return std::make_unique<PosixFile<SystemFile>>(file);
  }
  int CanWriteOther() override { return access(path_.c_str(), W_OK) == 0 ? 0 : kelvara::Failure(); }
  // Not blocking, should a pipe have taken the file's place.
  std::unique_ptr<OldFile> OpenOld() override {
    const int file = open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) return nullptr;
    return std::make_unique<PosixOldFile>(file);
  }
  void RemoveLeftovers() override { kelvara::RemoveLeftovers(target_); }
  std::unique_ptr<NewFile> CreateNew() override {
    std::string name;
    const int file = CreateTemporary(target_, unnamed_, name);
    if (file < 0) return nullptr;
    return std::make_unique<PosixNewFile>(file, std::move(name), target_, exists_ ? &old_ : nullptr,
                                          unnamed_);
  }
  int CanCreate() override {
    const std::filesystem::path folder = target_.parent_path();
    return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 ? 0 : kelvara::Failure();
  }
  void Saved() override { SyncFolder(target_.parent_path()); }
  int Failure() override { return kelvara::Failure(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path target_;  // where the bytes go: a link followed to the file it names
  struct stat old_ {};
  bool exists_ = false;
  bool unnamed_ = true;
};

class PosixRead final : public ReadCall {
 public:
  explicit PosixRead(int file) : file_(file) {}
  ~PosixRead() override { close(file_); }
  PosixRead(const PosixRead&) = delete;
  PosixRead& operator=(const PosixRead&) = delete;

  std::optional<std::size_t> Read(char* into, std::size_t size) override {
    while (true) {
      const ssize_t got = read(file_, into, size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      return static_cast<std::size_t>(got);
    }
  }

 private:
  int file_;
};

}  // namespace

std::unique_ptr<SaveCalls> SaveCallsAt(const std::filesystem::path& path) {
  return std::make_unique<PosixSave>(path);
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

// O_NONBLOCK only matters for a pipe of that name, whose open would otherwise hang the game
// until someone writes to it.
bool OpensForReading(const std::filesystem::path& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool is_file = fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
  close(descriptor);
  return is_file;
}

// Not blocking, so that a pipe or a device in the file's place cannot hold the game up; only
// a regular file is read, anything else is not the file asked for.
std::unique_ptr<ReadCall> OpenToRead(const std::filesystem::path& path, bool& opened) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  opened = file >= 0;
  if (!opened) return nullptr;
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return nullptr;
  }
  return std::make_unique<PosixRead>(file);
}

}  // namespace kelvara
