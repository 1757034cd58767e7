#include "device/files.h"

namespace kelvara {

bool FileExists(std::string_view) { return false; }

}  // namespace kelvara
