// The input script of the headless host: one line per key, click, pointer move, wait,
// screenshot or dump, with '#' comments. The whole script is read before the program runs, so
// that a malformed line is reported at once with its line number.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/keyboard.h"

namespace kelvara {

enum class ScriptKind { kKey, kClick, kMove, kWait, kScreenshot, kDump };

struct ScriptLine {
  ScriptKind kind = ScriptKind::kKey;
  int number = 0;  // line number in the script, from 1
  Key key;         // kKey
  int x = 0;       // kClick, kMove: the pixel the pointer goes to
  int y = 0;
  int button = 0;      // kClick: 0 left, 1 right
  uint32_t ticks = 0;  // kWait
  std::string file;    // kScreenshot, kDump
};

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error("script line " + std::to_string(line) + ": " + message), line_(line) {}
  [[nodiscard]] int line() const { return line_; }

 private:
  int line_;
};

// Longer lines are malformed.
inline constexpr std::size_t kMaxScriptLineBytes = 4096;

// Throws ScriptError for the first malformed line.
[[nodiscard]] std::vector<ScriptLine> ParseScript(std::string_view text);

// "cannot read NAME: reason"
class ScriptReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a script file ("-" for standard input), up to its end or into its first line that
// is too long, which ParseScript then refuses, so that an endless file is not read on and on.
// Throws ScriptReadError when it cannot be read.
[[nodiscard]] std::string ReadScriptText(const std::string& name);

// The key a `key` line names, typed as on a US keyboard: a printable character (shift for
// capitals and symbols), a key name (space, enter, esc, tab, backspace, up, down, left, right,
// home, end, pgup, pgdn, ins, del, f1..f12), or alt+X / ctrl+X for a printable character X.
[[nodiscard]] std::optional<Key> KeyForName(std::string_view name);

// The script's word for a key (`q`, `Q`, `space`, `ctrl+c`, `alt+x`, `f1`): the name that
// KeyForName turns into exactly this key, or empty when there is none.
[[nodiscard]] std::optional<std::string> ScriptKeyName(Key key);

}  // namespace kelvara
