// What the sound tests read in the samples an output played.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kelvara {

// Sign changes of the samples from from up to to: a tone of f Hz over s seconds has about
// 2 f s.
inline int SignChanges(const std::vector<int16_t>& samples, std::size_t from = 0,
                       std::size_t to = std::numeric_limits<std::size_t>::max()) {
  int changes = 0;
  int sign = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) {
    if (samples[i] == 0) continue;
    const int now = samples[i] > 0 ? 1 : -1;
    if (sign != 0 && now != sign) ++changes;
    sign = now;
  }
  return changes;
}

template <typename Duration>
double Milliseconds(Duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace kelvara
