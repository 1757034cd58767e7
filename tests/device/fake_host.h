// A tiny host for the device tests: virtual ticks that move on by one per WaitForTick (or by a
// set step), a scripted input queue that WaitForInput delivers one entry at a time, and every
// event written down as a line of text.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/host.h"

namespace kelvara::test {

class FakeHost : public Host {
 public:
  void Attach(Machine&) override {}
  uint32_t TickCount() override { return ticks; }
  double TickTime() override { return ticks; }
  int TimeOfDaySeconds() override { return time_of_day; }
  int MouseButtons() override { return buttons; }
  void WaitForTick() override {
    ticks += tick_step;
    ++tick_waits;
  }
  // Each wait for input hands over the next scripted action; none left ends the program.
  void WaitForInput() override {
    ++input_waits;
    if (input.empty()) throw ProgramEnd{0};
    auto next = std::move(input.front());
    input.pop_front();
    next();
  }

  void OnPrint(int row, int column, std::string_view text) override {
    Log("print " + std::to_string(row) + " " + std::to_string(column) + " \"" + std::string(text) +
        "\"");
  }
  void OnTone(int hz, double ticks_given) override {
    Log("tone " + std::to_string(hz) + " " + std::to_string(ticks_given));
  }
  void OnNote(const Note& note) override { notes.push_back(note); }
  void OnBell() override { Log("bell"); }
  void OnTune() override { Log("tune"); }
  void OnColours(int fg, int bg) override {
    Log("colours " + std::to_string(fg) + " " + std::to_string(bg));
  }
  void OnMode(bool graphics) override { Log(graphics ? "mode graphics" : "mode text"); }
  void OnKey(int character, int scan) override {
    Log("key " + std::to_string(character) + " " + std::to_string(scan));
  }
  void OnMouse(int left, int right, int x, int y) override {
    Log("mouse " + std::to_string(left) + " " + std::to_string(right) + " " + std::to_string(x) +
        " " + std::to_string(y));
  }

  void Log(std::string line) { events.push_back(std::to_string(ticks) + " " + std::move(line)); }

  uint32_t ticks = 0;
  uint32_t tick_step = 1;
  int tick_waits = 0;
  int input_waits = 0;
  int time_of_day = 12 * 3600;
  int buttons = 2;
  std::deque<std::function<void()>> input;
  std::vector<std::string> events;
  std::vector<Note> notes;
};

}  // namespace kelvara::test
