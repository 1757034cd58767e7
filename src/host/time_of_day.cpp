/*
 * Works out clock times in whole seconds since midnight, from ticks or from text, and writes them
 * as text, with no state kept between calls.
 */
#include "host/time_of_day.h"

#include <charconv>
#include <string>

#include "device/host.h"

namespace kelvara {

int TimeOfDayAfter(int start_seconds, uint32_t ticks) {
  // Widened before the multiplication so that the product cannot wrap at 32 bits; dividing last
  // drops the fraction only once.
  const uint64_t elapsed = uint64_t{ticks} * kTimerCountsPerTick / kTimerCountsPerSecond;
  return static_cast<int>((start_seconds + elapsed) % kSecondsPerDay);
}

std::optional<int> ParseTimeOfDay(std::string_view text) {
  int parts[3] = {};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != ':') return std::nullopt;
      ++at;
    }
    const char* const start = at;
    const auto result = std::from_chars(at, end, parts[i]);
    // The sign test turns away "-0", which would parse as 0, and the length test "007". *start is
    // read only after a number was found, so never at the end of the text.
    if (result.ec != std::errc() || result.ptr - start > 2 || *start == '-' || *start == '+') {
      return std::nullopt;
    }
    at = result.ptr;
  }
  if (at != end || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string FormatTimeOfDay(int seconds) {
  std::string text;
  // 25509 gives 7, 5 and 9, hence "07:05:09"; hours are not wrapped at 24.
  for (const int part : {seconds / 3600, seconds / 60 % 60, seconds % 60}) {
    if (!text.empty()) text += ':';
    if (part < 10) text += '0';
    text += std::to_string(part);
  }
  return text;
}

}  // namespace kelvara
