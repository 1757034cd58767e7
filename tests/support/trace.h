// Reading a trace as the headless host writes it: one line per event, each starting with its
// tick, e.g. `120 print 2 40 "SOUND IS OFF"` or `0 tone 300 0.3`. The recording host and the
// whole-program runs keep their trace in this form; the queries look at the events without
// their ticks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::test {

struct Traced {
  std::vector<std::string> trace;

  // Every event without its tick, e.g. `print 2 40 "SOUND IS OFF"`.
  [[nodiscard]] std::vector<std::string> Events() const;
  // Only what was printed and sounded (print, tone, bell, tune lines), without ticks: what a
  // player would notice, without the colour changes and keys around it.
  [[nodiscard]] std::vector<std::string> Output() const;
  // Whether some event contains the text; how many do.
  [[nodiscard]] bool Has(std::string_view text) const;
  [[nodiscard]] int Count(std::string_view text) const;
  // The events that start with the prefix, in order, without ticks.
  [[nodiscard]] std::vector<std::string> Lines(std::string_view prefix) const;
  // The position in Output() of the first line that contains the text; -1 when none does.
  [[nodiscard]] int IndexOf(std::string_view text) const;
  // The tick of the first event that starts with the prefix; UINT32_MAX when none does.
  [[nodiscard]] uint32_t TickOf(std::string_view prefix) const;
};

// The event of a trace line: the line without its tick.
[[nodiscard]] std::string_view EventOf(std::string_view line);

}  // namespace kelvara::test
