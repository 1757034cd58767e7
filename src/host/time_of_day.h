// The time of day a session starts at, as the command line and the page's address give it.
#pragma once

#include <optional>
#include <string_view>

namespace kelvara {

// Time of day as "HH:MM:SS" (hours 0..23, one or two digits each) in seconds since midnight.
[[nodiscard]] std::optional<int> ParseTimeOfDay(std::string_view text);

}  // namespace kelvara
