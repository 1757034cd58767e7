/*
 * Answers queries on a trace by cutting each line at its first space and matching what follows.
 * Nothing is cached, so a query sees whatever the trace holds at that moment. The lists returned
 * hold copies, while EventOf gives a view that lives only as long as its argument's characters.
 */
#include "support/trace.h"

#include <charconv>

namespace kelvara::test {
namespace {

bool IsOutput(std::string_view event) {
  // The trailing spaces demand the whole word before its arguments; bell and tune take none, so
  // they must match exactly.
  return event.starts_with("print ") || event.starts_with("tone ") || event == "bell" ||
         event == "tune";
}

}  // namespace

std::string_view EventOf(std::string_view line) {
  const std::size_t space = line.find(' ');
  return space == std::string_view::npos ? line : line.substr(space + 1);
}

std::vector<std::string> Traced::Events() const {
  std::vector<std::string> events;
  events.reserve(trace.size());
  for (const std::string& line : trace) events.emplace_back(EventOf(line));
  return events;
}

std::vector<std::string> Traced::Output() const {
  std::vector<std::string> output;
  for (const std::string& line : trace) {
    if (IsOutput(EventOf(line))) output.emplace_back(EventOf(line));
  }
  return output;
}

bool Traced::Has(std::string_view text) const { return Count(text) > 0; }

int Traced::Count(std::string_view text) const {
  int count = 0;
  // Adds one per matching line, even when the text occurs in it twice.
  for (const std::string& line : trace) count += EventOf(line).find(text) != std::string::npos;
  return count;
}

std::vector<std::string> Traced::Lines(std::string_view prefix) const {
  std::vector<std::string> lines;
  for (const std::string& line : trace) {
    if (EventOf(line).starts_with(prefix)) lines.emplace_back(EventOf(line));
  }
  return lines;
}

int Traced::IndexOf(std::string_view text) const {
  const std::vector<std::string> output = Output();
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

uint32_t Traced::TickOf(std::string_view prefix) const {
  for (const std::string& line : trace) {
    if (!EventOf(line).starts_with(prefix)) continue;
    // Parsing stops at the space, so "120 print ..." gives 120. A line without a leading number
    // leaves UINT32_MAX, the same answer as no match.
    uint32_t tick = UINT32_MAX;
    std::from_chars(line.data(), line.data() + line.size(), tick);
    return tick;
  }
  return UINT32_MAX;
}

}  // namespace kelvara::test
