#include "device/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kelvara {
namespace {

constexpr std::size_t kMaxNameLength = 79;

}  // namespace

bool FileExists(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  name = name.substr(0, kMaxNameLength);
  if (name.empty()) return false;
  const std::string path(name);
  // O_NONBLOCK only matters for a pipe of that name, whose open would otherwise hang the
  // game until someone writes to it.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool is_file = fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
  close(descriptor);
  return is_file;
}

}  // namespace kelvara
