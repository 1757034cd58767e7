#include "device/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

bool Files::Sync(int file) const {
  if (faults_ != nullptr && faults_->SyncFails()) {
    errno = EIO;
    return false;
  }
  return fsync(file) == 0;
}

// The new file is written whole and flushed beside the old one before it takes its name, so
// neither a failure nor a power cut can leave a half-written file behind.
bool Files::ReplaceFile(std::string_view name, std::string_view bytes) const {
  const std::string path = PathOf(name).string();
  const std::string temporary = path + ".tmp";
  unlink(temporary.c_str());  // left over from a save that failed half-way
  const int file = open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (file < 0) return false;
  bool written = WriteAll(file, bytes) && Sync(file);
  written = close(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder_);
  return true;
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
    const ssize_t got = read(file, bytes.data() + filled, bytes.size() - filled);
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
