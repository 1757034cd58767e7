#include "host/sdl/sdl_host.h"

namespace kelvara {

std::unique_ptr<Host> MakeSdlHost(const SdlHostOptions&) {
  throw std::runtime_error("the window host is not built yet; use --headless");
}

}  // namespace kelvara
