// The input script of the headless host: one line per key, click, pointer move, wait,
// screenshot or dump, with '#' comments. It is read as the game takes its lines, a block at a
// time, and every whole line of a block is checked as soon as the block is read: a script of up
// to one block is checked whole before the program runs, and a longer one, or a pipe, in memory
// of one block whatever its length.
#pragma once

#include <cstdint>
#include <functional>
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

// "cannot read NAME: reason"
class ScriptReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lines of a script, read and checked as they are asked for.
class ScriptReader {
 public:
  // How much is read at a time, and so checked ahead of the line the game is at.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // Runs for each line as it is checked, and may throw to refuse it (e.g. a file it names).
  using LineCheck = std::function<void(const ScriptLine&)>;

  // An empty script.
  ScriptReader() = default;
  // A script held whole in memory.
  explicit ScriptReader(std::string text, LineCheck check = nullptr);
  // A script file ("-" for standard input). Its first block is read and checked at once, so
  // that a malformed first line is said before anything else happens. Throws ScriptReadError
  // when it cannot be opened or read, and ScriptError for a malformed line in that block.
  static ScriptReader Open(const std::string& name, LineCheck check = nullptr);

  ScriptReader(ScriptReader&& other) noexcept;
  ScriptReader& operator=(ScriptReader&& other) noexcept;
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;
  ~ScriptReader();

  // The next line that does something (blank and comment lines are passed over), or none at
  // the end. Throws ScriptError for a malformed line in a block it reads, ScriptReadError when
  // the file cannot be read on, and whatever the check throws.
  [[nodiscard]] std::optional<ScriptLine> Next();

 private:
  // Reads one block (as much as a pipe holds, up to kBlockBytes) and checks its whole lines.
  void ReadBlock();
  // Checks every whole line not checked yet, and a last one without a newline at the end.
  void CheckAhead();

  int file_ = -1;  // -1: nothing more to read
  std::string shown_name_;
  LineCheck check_;
  std::string text_;         // the part of the script read and not yet handed out
  std::size_t next_ = 0;     // where the next line starts in text_
  int next_number_ = 1;      // its line number
  std::size_t checked_ = 0;  // where the first line not yet checked starts in text_
  int checked_number_ = 1;   // its line number
};

// Every line of a whole script that does something; throws ScriptError for the first
// malformed one.
[[nodiscard]] std::vector<ScriptLine> ParseScript(std::string_view text);

// The key a `key` line names, typed as on a US keyboard: a printable character (shift for
// capitals and symbols), a key name (space, enter, esc, tab, backspace, up, down, left, right,
// home, end, pgup, pgdn, ins, del, f1..f12), or alt+X / ctrl+X for a printable character X.
[[nodiscard]] std::optional<Key> KeyForName(std::string_view name);

// The script's word for a key (`q`, `Q`, `space`, `ctrl+c`, `alt+x`, `f1`): the name that
// KeyForName turns into exactly this key, or empty when there is none.
[[nodiscard]] std::optional<std::string> ScriptKeyName(Key key);

}  // namespace kelvara
