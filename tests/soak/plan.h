// Which sessions a run of soak_tests plays (its arguments, read in soak_test.cpp).
#pragma once

#include <cstdint>

namespace kelvara::soak {

struct Plan {
  uint64_t first_seed = 1;
  int sessions = 200;
  int shard = 0;
  int shards = 1;
};

Plan& ThePlan();

}  // namespace kelvara::soak
