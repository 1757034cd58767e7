/*
 * Writes input as script text, one wait line and one input line at a time, flushed at once so that
 * a session that ends abruptly still leaves what came before. A key is written by a name only if
 * the script's own parser, KeyForName, turns that name back into the same key; otherwise it
 * becomes a script comment. Clicks and nameable keys both go through Line, which keeps the tick of
 * the last input written.
 */
#include "host/sdl/script_recorder.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/headless/script.h"
#include "host/sdl/keys.h"
#include "host/sdl/sdl_host.h"

namespace kelvara {
namespace {

constexpr std::array<const char*, 21> kKeyNames = {
    "space", "enter", "esc", "tab", "backspace", "up", "down", "left", "right", "home", "end",
    "pgup",  "pgdn",  "ins", "del", "f1",        "f2", "f3",   "f4",   "f5",    "f6"};
constexpr std::array<const char*, 6> kMoreKeyNames = {"f7", "f8", "f9", "f10", "f11", "f12"};

// Both character and scan code must agree, since different keys can share a character.
bool Types(const std::string& name, Key key) {
  const std::optional<Key> typed = KeyForName(name);
  return typed && typed->character == key.character && typed->scan == key.scan;
}

}  // namespace

// Gathers possible names first and tests them afterwards, so a wrong guess here costs nothing. The
// first match wins, which puts the named keys ahead of the ctrl+ forms.
std::optional<std::string> ScriptKeyName(Key key) {
  std::vector<std::string> candidates;
  candidates.reserve(std::size(kKeyNames) + std::size(kMoreKeyNames) + 2);
  for (const char* name : kKeyNames) candidates.emplace_back(name);
  for (const char* name : kMoreKeyNames) candidates.emplace_back(name);
  if (key.character > ' ' && key.character < 127) {
    candidates.emplace_back(1, static_cast<char>(key.character));
  }
  if (key.character >= 1 && key.character <= 26) {
    // Character 13 gives "ctrl+m" (13 is the 13th letter), beside the "enter" already in the list.
    candidates.push_back(std::string("ctrl+") + static_cast<char>('a' + key.character - 1));
  }
  // Without a character only the scan code tells the letter held with Alt.
  if (key.character == 0) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      if (LetterScanCode(letter) == key.scan) candidates.push_back(std::string("alt+") + letter);
    }
  }
  for (const std::string& name : candidates) {
    if (Types(name, key)) return name;
  }
  return std::nullopt;
}

std::string FormatTimeOfDay(int seconds) {
  char text[16];
  // 3725 gives 01:02:05. Hours aren't wrapped, so 86400 would read 24:00:00.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// An existing file is emptied. The first line, a script comment, keeps the start time and mouse
// setting that a replay has to be given.
ScriptRecorder::ScriptRecorder(const std::string& path, int start_time_of_day, bool mouse)
    : out_(path, std::ios::trunc) {
  if (!out_) throw RecordFileError("cannot write " + path + ": " + std::strerror(errno));
  out_ << "# kelvara --time " << FormatTimeOfDay(start_time_of_day) << (mouse ? "" : " --no-mouse")
       << '\n'
       << std::flush;
}

// With keys at ticks 100 and 150 and an untypable one at 130, the second wait is still 50.
void ScriptRecorder::RecordKey(uint32_t tick, Key key) {
  if (const std::optional<std::string> name = ScriptKeyName(key)) {
    Line(tick, "key " + *name);
    return;
  }
  // Not typed on replay, so it does not count as the input the next wait starts from.
  out_ << "# a key the script cannot type: character " << int{key.character} << ", scan code "
       << int{key.scan} << '\n'
       << std::flush;
}

void ScriptRecorder::RecordClick(uint32_t tick, int x, int y, int button) {
  Line(tick,
       "click " + std::to_string(x) + " " + std::to_string(y) + (button == 0 ? " left" : " right"));
}

void ScriptRecorder::Line(uint32_t tick, const std::string& input) {
  // Every input gets its wait, 0 included: without one the replay would hand it over only at
  // the game's next wait for input, not at the tick it came.
  out_ << "wait " << tick - last_tick_ << '\n' << input << '\n' << std::flush;
  // Inputs at ticks 40, 40 and 55 give waits of 40, 0 and 15. Ticks must not go backwards, as the
  // unsigned difference would become a huge wait.
  last_tick_ = tick;
}

}  // namespace kelvara
