// The time of day a session starts at, as the command line and the page's address give it,
// and the time of day as the hosts tell it from there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara {

inline constexpr int kSecondsPerDay = 86400;

// The time of day, in seconds since midnight, `ticks` after a start at start_seconds. The
// seconds go by the tick count in every host, so that a session recorded in the window draws
// the same random numbers when it is replayed headless.
[[nodiscard]] int TimeOfDayAfter(int start_seconds, uint32_t ticks);

// Time of day as "HH:MM:SS" (hours 0..23, one or two digits each) in seconds since midnight.
[[nodiscard]] std::optional<int> ParseTimeOfDay(std::string_view text);

// "HH:MM:SS" of seconds since midnight, as ParseTimeOfDay reads it.
[[nodiscard]] std::string FormatTimeOfDay(int seconds);

}  // namespace kelvara
