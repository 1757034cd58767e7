/*
 * Turns each event a host is told of into one line of text and passes it to Record, which the
 * derived class supplies to store or stream it. The two public functions build the print and tone
 * lines, so other code can form the same text without a host. Equal events give equal lines, so
 * traces can be compared as text.
 */
#include "host/headless/trace.h"

#include <charconv>
#include <string>

namespace kelvara {
namespace {

// The shortest text that reads back as the same number: 0.2, not 0.200000.
std::string Shortest(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room. to_chars writes no terminator, hence the end pointer below.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string PrintEvent(int row, int column, std::string_view text) {
  // The text goes between the quotes unescaped, so a quote inside it appears as it is.
  return "print " + std::to_string(row) + " " + std::to_string(column) + " \"" + std::string(text) +
         "\"";
}

std::string ToneEvent(int frequency_hz, double duration_ticks) {
  return "tone " + std::to_string(frequency_hz) + " " + Shortest(duration_ticks);
}

void TracingHost::OnPrint(int row, int column, std::string_view text) {
  Record(PrintEvent(row, column, text));
}

void TracingHost::OnTone(int frequency_hz, double duration_ticks) {
  Record(ToneEvent(frequency_hz, duration_ticks));
}

void TracingHost::OnBell() { Record("bell"); }

void TracingHost::OnTune() { Record("tune"); }

void TracingHost::OnColours(int foreground, int background) {
  Record("colours " + std::to_string(foreground) + " " + std::to_string(background));
}

void TracingHost::OnMode(bool graphics) { Record(graphics ? "mode graphics" : "mode text"); }

void TracingHost::OnKey(int character, int scan) {
  Record("key " + std::to_string(character) + " " + std::to_string(scan));
}

void TracingHost::OnMouse(int left, int right, int x, int y) {
  Record("mouse " + std::to_string(left) + " " + std::to_string(right) + " " + std::to_string(x) +
         " " + std::to_string(y));
}

void TracingHost::OnExit(int status) { Record("exit " + std::to_string(status)); }

}  // namespace kelvara
