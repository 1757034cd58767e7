// The input script of the headless host: one line per key, click, pointer move, wait,
// screenshot or dump, with '#' comments. It is read as the game takes its lines, a block at a
// time, and every whole line of a block is checked as soon as the block is read: a script of up
// to one block is checked whole before the program runs, and a longer one, or a pipe, in memory
// of one block whatever its length.
//
// A recording stamps each input with the moment the game saw it: `at TICK:STEP INPUT` for input
// that came while the game was busy (seen when the STEP-th wait on the clock that ended in that
// tick ended, 0 the first), `at TIME INPUT` for input that came while the game waited for it
// (TIME in ticks, with its fraction); `and INPUT` lines after an `at` line came in the same wait.
// `late TICK:STEP END` says that the wait on the clock that would have ended as the STEP-th in
// TICK ended only in the tick END, as a wait does when the process is stopped or starved: the
// replay's clock jumps there too, so that the game reads the same ticks as when it was played.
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

enum class ScriptKind { kKey, kClick, kMove, kWait, kScreenshot, kDump, kLate };

// When an `at` line's input comes.
struct ScriptStamp {
  bool busy = false;  // `at TICK:STEP`; otherwise `at TIME`
  uint32_t tick = 0;  // TICK, or TIME's whole ticks
  uint32_t step = 0;  // STEP
  double time = 0;    // TIME
  friend bool operator==(const ScriptStamp&, const ScriptStamp&) = default;
};

// The version of the recordings this program writes (`# recording format N`, their second
// line); it replays every older one too. Format 2 added the `late` lines.
inline constexpr int kRecordingFormat = 2;

struct ScriptLine {
  ScriptKind kind = ScriptKind::kKey;
  int64_t number = 0;  // line number in the script, from 1
  Key key;             // kKey
  int x = 0;           // kClick, kMove: the pixel the pointer goes to
  int y = 0;
  int button = 0;                 // kClick: 0 left, 1 right
  uint32_t ticks = 0;             // kWait; kLate: END, the tick the wait ended in
  std::string file;               // kScreenshot, kDump
  std::optional<ScriptStamp> at;  // kKey, kClick, kMove of an `at` or `and` line; kLate: TICK:STEP
  bool joined = false;            // an `and` line: comes with the line before it
};

// The last tick a stamp can name.
inline constexpr uint32_t kLastStampTick = 0xFFFFFFFF;

// Counts the waits on the clock that end in each tick: the STEP of an `at TICK:STEP` line.
// The host that replays and the recorder count alike, every wait on the clock as it ends.
class ClockSteps {
 public:
  // A wait on the clock ended in this tick (counted on past 2^32 - 1); returns its step.
  uint32_t Ended(uint64_t tick);
  // The step a wait on the clock would have if it ended in this tick now, without counting it.
  [[nodiscard]] uint32_t Next(uint64_t tick) const;
  // Whether a `late` line names the wait on the clock that is ending now, which would end in
  // this tick (kept: it is that wait), or one before it (stale: passed over).
  [[nodiscard]] bool Names(const ScriptStamp& stamp, uint64_t tick) const;
  [[nodiscard]] bool Stale(const ScriptStamp& stamp, uint64_t tick) const;
  // Whether an input stamped so has come due at the end of this wait on the clock: its tick
  // and step have been reached, or (an input the game was waiting for) its tick has passed.
  [[nodiscard]] bool Due(const ScriptStamp& stamp) const;

 private:
  uint64_t tick_ = 0;
  std::optional<uint32_t> step_;
};

// The text with every byte outside printable ASCII shown as \xHH, so that a line quoted from
// a file can neither send escape sequences to a terminal nor be cut short by a NUL.
[[nodiscard]] std::string Printable(std::string_view text);

class ScriptError : public std::runtime_error {
 public:
  // The message may quote the line: it is shown Printable.
  ScriptError(int64_t line, std::string_view message)
      : std::runtime_error("script line " + std::to_string(line) + ": " + Printable(message)),
        line_(line) {}
  [[nodiscard]] int64_t Line() const { return line_; }

 private:
  int64_t line_;
};

// Longer lines are malformed.
inline constexpr std::size_t kMaxScriptLineBytes = 4096;

// "cannot read NAME: reason"
class ScriptReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RecordingHeader;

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

  // Reads the rest of the file now, checking every line, so that a recording is checked whole
  // before the game starts; false, having stopped, once it holds more than most_bytes. Asked
  // before the first Next.
  [[nodiscard]] bool ReadToEnd(std::size_t most_bytes);
  // What the script's first lines say when it starts as a recording does (the first line is
  // read by then; the second, from a pipe, once ReadToEnd has read it). Asked before the
  // first Next.
  [[nodiscard]] std::optional<RecordingHeader> Header() const;

 private:
  // Reads one block (as much as a pipe holds, up to kBlockBytes) and checks its whole lines.
  void ReadBlock();
  // Checks every whole line not checked yet, and a last one without a newline at the end.
  void CheckAhead();

  int file_ = -1;  // -1: nothing more to read
  std::string shown_name_;
  LineCheck check_;
  std::string text_;            // the part of the script read and not yet handed out
  std::size_t next_ = 0;        // where the next line starts in text_
  int64_t next_number_ = 1;     // its line number
  std::size_t checked_ = 0;     // where the first line not yet checked starts in text_
  int64_t checked_number_ = 1;  // its line number
  // The stamp of the last line checked and of the last handed out, for the `and` lines.
  std::optional<ScriptStamp> checked_stamp_;
  std::optional<ScriptStamp> next_stamp_;
};

// The lines of a script held whole, as ScriptReader hands them out, without its checks: what a
// replay reads of a recording that has been checked whole, a line at a time.
class ScriptText {
 public:
  ScriptText() = default;
  explicit ScriptText(std::string text);
  // The next line that does something, or none at the end; throws ScriptError for a
  // malformed one.
  [[nodiscard]] std::optional<ScriptLine> Next();

 private:
  std::string text_;
  std::size_t next_ = 0;
  int64_t number_ = 1;
  std::optional<ScriptStamp> stamp_;
};

// Every line of a whole script that does something; throws ScriptError for the first
// malformed one.
[[nodiscard]] std::vector<ScriptLine> ParseScript(std::string_view text);

// What a recording's first lines say: `# kelvara --time HH:MM:SS` with ` --no-mouse` when
// it was played without a mouse, then `# recording format N` (older ones have none: 0). A
// byte-order mark before the first line is passed over, as the script reader does.
struct RecordingHeader {
  int time_of_day_seconds = 0;
  bool mouse = true;
  int format = 0;           // kUnknownFormat when the format line names none this game could read
  std::string format_text;  // the format line's N, or the words after `# recording format`
};
inline constexpr int kUnknownFormat = -1;
// Formats of more digits than this are newer than any this game reads.
inline constexpr int kMostFormat = 1'000'000;
// Empty when the text does not start as a recording does.
[[nodiscard]] std::optional<RecordingHeader> ReadRecordingHeader(std::string_view text);

// The key a `key` line names, typed as on a US keyboard: a printable character (shift for
// capitals and symbols), a key name (space, enter, esc, tab, backspace, up, down, left, right,
// home, end, pgup, pgdn, ins, del, f1..f12), alt+X / ctrl+X for a printable character X, or
// CHARACTER:SCAN as the keyboard buffer holds it (two numbers from 0 to 255).
[[nodiscard]] std::optional<Key> KeyForName(std::string_view name);

// The script's word for a key (`q`, `Q`, `space`, `ctrl+c`, `alt+x`, `f1`): the name that
// KeyForName turns into exactly this key, or CHARACTER:SCAN when there is none.
[[nodiscard]] std::string ScriptKeyName(Key key);

// TIME of an `at TIME` line: the moment in ticks, cut (never rounded up) to thousandths.
[[nodiscard]] std::string ScriptTime(double tick_time);
// The moment that TIME names when it is read back: the latest one a stamp can name that is not
// after tick_time. A real clock held there is replayed exactly.
[[nodiscard]] double StampTime(double tick_time);

}  // namespace kelvara
