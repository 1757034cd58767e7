/*
 * Turns script text into ScriptLine values, one per input or command, and turns keys and moments
 * back into the words a script uses. LineParser reads a single line, and Join then gives an `and`
 * line the stamp before it. ScriptReader runs both twice over the same text: CheckAhead parses
 * lines as soon as they are read, so that errors show early, and Next parses them again to hand
 * them out. ScriptText parses a line only when it is asked for. ClockSteps numbers the waits that
 * end within one tick, which is what a TICK:STEP stamp refers to.
 */
#include "host/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "device/file_names.h"
#include "device/screen.h"
#include "host/pc_keys.h"
#include "host/time_of_day.h"

namespace kelvara {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

// Keys without a character give 0 with their scan code, as the BIOS reports them.
constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"space", {' ', 57}},   {"enter", {13, 28}}, {"esc", {27, 1}},  {"tab", {9, 15}},
    {"backspace", {8, 14}}, {"up", {0, 72}},     {"down", {0, 80}}, {"left", {0, 75}},
    {"right", {0, 77}},     {"home", {0, 71}},   {"end", {0, 79}},  {"pgup", {0, 73}},
    {"pgdn", {0, 81}},      {"ins", {0, 82}},    {"del", {0, 83}},  {"f1", {0, 59}},
    {"f2", {0, 60}},        {"f3", {0, 61}},     {"f4", {0, 62}},   {"f5", {0, 63}},
    {"f6", {0, 64}},        {"f7", {0, 65}},     {"f8", {0, 66}},   {"f9", {0, 67}},
    {"f10", {0, 68}},       {"f11", {0, 87}},    {"f12", {0, 88}},
}};

// A character as typed on a US keyboard (shift for capitals and symbols).
std::optional<Key> PrintableKey(char character) {
  if (character == ' ') return Key{' ', 57};
  const int scan = PrintedScanCode(character);
  if (scan == 0) return std::nullopt;
  return Key{static_cast<uint8_t>(character), static_cast<uint8_t>(scan)};
}

// Reads the name back through KeyForName, so that ScriptKeyName only gives out a name that yields
// exactly this character and scan code.
bool Types(std::string_view name, Key key) {
  const std::optional<Key> typed = KeyForName(name);
  return typed && typed->character == key.character && typed->scan == key.scan;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& character : lower) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return lower;
}

// The words are views into the line and live only as long as its text. A carriage return counts as
// a blank, so lines ending in CR LF read like the others.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The whole word must be a decimal number: "12x", an empty word, a leading plus and a value too
// large for long long all give none. A minus sign is accepted, so callers check the range
// themselves.
std::optional<long long> Number(std::string_view word) {
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The moment of a stamp's TIME: the nearest tick time to so many thousandths of a tick.
double TimeOfThousandths(uint64_t thousandths) { return static_cast<double>(thousandths) / 1000; }

// Parses one line, filling line_ as it goes, so an instance serves for a single Parse. It keeps
// only a view of the text, which must outlive it.
class LineParser {
 public:
  // A byte-order mark before the first line is passed over, as editors on Windows write one.
  LineParser(int64_t number, std::string_view text) : number_(number), text_(text) {
    if (number == 1 && text_.starts_with(kByteOrderMark))
      text_.remove_prefix(kByteOrderMark.size());
  }

  // Empty for blank and comment lines.
  std::optional<ScriptLine> Parse() {
    const std::vector<std::string_view> words = Words(text_);
    if (words.empty() || words[0].front() == '#') return std::nullopt;
    line_.number = number_;
    const std::string_view command = words[0];
    if (command == "at" || command == "and") return ParseAt(words);
    if (command == "key") return ParseKey(words);
    if (command == "click") return ParsePointer(words, ScriptKind::kClick);
    if (command == "move") return ParsePointer(words, ScriptKind::kMove);
    if (command == "wait") return ParseWait(words);
    if (command == "screenshot") return ParseFile(ScriptKind::kScreenshot);
    if (command == "dump") return ParseFile(ScriptKind::kDump);
    if (command == "late") return ParseLate(words);
    Fail("unknown command \"" + std::string(command) + "\"");
  }

 private:
  // Since this never returns, the callers may use a value right after the check that would have
  // failed on it.
  [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(number_, message); }

  // Words past the ones a command takes may only start a comment.
  void ExpectEnd(const std::vector<std::string_view>& words, std::size_t used) const {
    if (words.size() > used && words[used].front() != '#') {
      Fail("unexpected \"" + std::string(words[used]) + "\" after " + std::string(words[0]));
    }
  }

  // `at STAMP` and the input it stamps: a key, click or move line; or `and` and the input
  // that came with the line before it, whose stamp ParseScript gives it.
  ScriptLine ParseAt(std::vector<std::string_view> words) {
    ScriptStamp stamp;
    if (words[0] == "and") {
      if (words.size() < 2 || words[1].front() == '#') Fail("and needs an input");
      line_.joined = true;
      // With the prefix removed, words[0] is the input's command again, and ParseKey and
      // ParsePointer find their arguments where a line without a stamp has them.
      words.erase(words.begin());
    } else {
      if (words.size() < 3 || words[2].front() == '#') Fail("at needs a moment and an input");
      stamp = Stamp(words[1]);
      words.erase(words.begin(), words.begin() + 2);
    }
    const std::string_view command = words[0];
    if (command == "key") {
      ParseKey(words);
    } else if (command == "click") {
      ParsePointer(words, ScriptKind::kClick);
    } else if (command == "move") {
      ParsePointer(words, ScriptKind::kMove);
    } else {
      Fail("at takes a key, click or move, not \"" + std::string(command) + "\"");
    }
    // ParseKey and ParsePointer have already filled line_, so only the stamp is missing. For an
    // `and` line it is still an empty one, which Join replaces.
    line_.at = stamp;
    return line_;
  }

  // TICK:STEP, or TIME: whole ticks with up to three decimals.
  [[nodiscard]] ScriptStamp Stamp(std::string_view word) const {
    const auto bad = [&] {
      if (reading_late_) Fail("late needs TICK:STEP, not \"" + std::string(word) + "\"");
      Fail("at needs TICK:STEP or ticks with up to three decimals, not \"" + std::string(word) +
           "\"");
    };
    ScriptStamp stamp;
    constexpr long long kMostTicks = 0xFFFFFFFFLL;
    // A colon marks a stamp inside a run of waits on the clock: "120:3" gives busy, tick 120 and
    // step 3. Both numbers may go up to 4294967295, while a TIME must stay below that.
    if (const std::size_t colon = word.find(':'); colon != std::string_view::npos) {
      const std::optional<long long> tick = Number(word.substr(0, colon));
      const std::optional<long long> step = Number(word.substr(colon + 1));
      if (!tick || !step || *tick < 0 || *tick > kMostTicks || *step < 0 || *step > kMostTicks) {
        bad();
      }
      stamp.busy = true;
      stamp.tick = static_cast<uint32_t>(*tick);
      stamp.step = static_cast<uint32_t>(*step);
      return stamp;
    }
    const std::size_t dot = word.find('.');
    const std::optional<long long> whole = Number(word.substr(0, dot));
    long long thousandths = 0;
    if (dot != std::string_view::npos) {
      const std::string_view decimals = word.substr(dot + 1);
      if (decimals.empty() || decimals.size() > 3 ||
          decimals.find_first_not_of("0123456789") != std::string_view::npos) {
        bad();
      }
      // The decimals are one to three digits by now, so Number cannot fail. They are scaled to
      // thousandths: in "12.5" the 5 becomes 500, and the moment is 12500 thousandths, or 12.5
      // ticks.
      thousandths = *Number(decimals);
      for (std::size_t digits = decimals.size(); digits < 3; ++digits) thousandths *= 10;
    }
    if (!whole || *whole < 0 || *whole >= kMostTicks) bad();
    stamp.tick = static_cast<uint32_t>(*whole);
    stamp.time = TimeOfThousandths(static_cast<uint64_t>(*whole) * 1000 +
                                   static_cast<uint64_t>(thousandths));
    return stamp;
  }

  // `late TICK:STEP END`: END is a later tick than TICK, so that the clock only goes forward.
  ScriptLine ParseLate(const std::vector<std::string_view>& words) {
    if (words.size() < 3 || words[2].front() == '#') Fail("late needs TICK:STEP and a tick");
    ExpectEnd(words, 3);
    // Set before Stamp is called, so that a bad stamp is reported in the words of a `late` line
    // and not of an `at` line.
    reading_late_ = true;
    if (words[1].find(':') == std::string_view::npos) {
      Fail("late needs TICK:STEP, not \"" + std::string(words[1]) + "\"");
    }
    const ScriptStamp stamp = Stamp(words[1]);
    const std::optional<long long> end = Number(words[2]);
    // An END equal to TICK is refused too, as such a wait would not have been late: "late 100:2
    // 101" is the shortest possible delay after tick 100.
    if (!end || *end <= static_cast<long long>(stamp.tick) || *end > 0xFFFFFFFFLL) {
      Fail("late needs a tick after " + std::to_string(stamp.tick) +
           " and at most 4294967295, not \"" + std::string(words[2]) + "\"");
    }
    line_.kind = ScriptKind::kLate;
    line_.at = stamp;
    line_.ticks = static_cast<uint32_t>(*end);
    return line_;
  }

  ScriptLine ParseKey(const std::vector<std::string_view>& words) {
    if (words.size() < 2) Fail("key needs a key");
    ExpectEnd(words, 2);
    const std::optional<Key> key = KeyForName(words[1]);
    if (!key) Fail("unknown key \"" + std::string(words[1]) + "\"");
    line_.kind = ScriptKind::kKey;
    line_.key = *key;
    return line_;
  }

  // The limit itself is outside the range: with a limit of 320, 319 is the last value accepted.
  int Coordinate(std::string_view word, int limit, const char* axis) const {
    const std::optional<long long> value = Number(word);
    if (!value || *value < 0 || *value >= limit) {
      Fail(std::string(axis) + " must be a whole number from 0 to " + std::to_string(limit - 1) +
           ", not \"" + std::string(word) + "\"");
    }
    return static_cast<int>(*value);
  }

  ScriptLine ParsePointer(const std::vector<std::string_view>& words, ScriptKind kind) {
    const std::string command(words[0]);
    if (words.size() < 3) Fail(command + " needs X and Y");
    line_.kind = kind;
    line_.x = Coordinate(words[1], kScreenWidth, "X");
    line_.y = Coordinate(words[2], kScreenHeight, "Y");
    std::size_t used = 3;
    // The button may be left out, and then line_ keeps its initial one. A fourth word that starts
    // with # is a comment, not a button.
    if (kind == ScriptKind::kClick && words.size() > 3 && words[3].front() != '#') {
      if (words[3] == "left") {
        line_.button = 0;
      } else if (words[3] == "right") {
        line_.button = 1;
      } else {
        Fail("the button must be left or right, not \"" + std::string(words[3]) + "\"");
      }
      used = 4;
    }
    ExpectEnd(words, used);
    return line_;
  }

  ScriptLine ParseWait(const std::vector<std::string_view>& words) {
    if (words.size() < 2) Fail("wait needs a number of ticks");
    ExpectEnd(words, 2);
    constexpr long long kMostTicks = 1'000'000'000;
    const std::optional<long long> ticks = Number(words[1]);
    if (!ticks || *ticks < 0 || *ticks > kMostTicks) {
      Fail("wait needs a whole number of ticks from 0 to " + std::to_string(kMostTicks) +
           ", not \"" + std::string(words[1]) + "\"");
    }
    line_.kind = ScriptKind::kWait;
    line_.ticks = static_cast<uint32_t>(*ticks);
    return line_;
  }

  // The file name is the rest of the line, so that it may hold spaces.
  ScriptLine ParseFile(ScriptKind kind) {
    // Works on the raw text instead of the words, so runs of blanks inside the name survive. A #
    // does not start a comment here either: "dump a b # c" names the file "a b # c".
    std::string_view rest = Trimmed(text_);
    const std::size_t space = rest.find_first_of(" \t");
    const std::string command(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : Trimmed(rest.substr(space));
    if (rest.empty()) Fail(command + " needs a file name");
    line_.kind = kind;
    line_.file = std::string(rest);
    return line_;
  }

  int64_t number_;
  std::string_view text_;
  ScriptLine line_;
  bool reading_late_ = false;  // a `late` line's stamp is being read
};

// CHARACTER:SCAN, as the keyboard buffer holds a key.
std::optional<Key> RawKey(std::string_view name) {
  // Lets a script give any pair of bytes, even one no key name stands for: "13:28" is the same key
  // as "enter". Values above 255 would not fit the key's bytes and give none.
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<long long> character = Number(name.substr(0, colon));
  const std::optional<long long> scan = Number(name.substr(colon + 1));
  if (!character || !scan || *character < 0 || *character > 255 || *scan < 0 || *scan > 255) {
    return std::nullopt;
  }
  return Key{static_cast<uint8_t>(*character), static_cast<uint8_t>(*scan)};
}

}  // namespace

// The order matters. A single character is taken first and keeps its case, so "A" and "a" differ
// and ":" is a key and not a broken pair. The longer names are compared in lower case, so "Enter"
// works as well.
std::optional<Key> KeyForName(std::string_view name) {
  if (name.size() == 1) return PrintableKey(name[0]);
  if (std::optional<Key> raw = RawKey(name)) return raw;
  const std::string lower = Lower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) return named.key;
  }
  for (std::string_view prefix : {"alt+", "ctrl+"}) {
    // Exactly one character must follow the prefix, so "ctrl+f1" is no key. The prefix is matched
    // in lower case, but the character is taken from the name as written.
    if (name.size() != prefix.size() + 1 || lower.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    const char character = name.back();
    const std::optional<Key> key = PrintableKey(character);
    if (!key || character == ' ') return std::nullopt;
    if (prefix == "alt+") return Key{0, key->scan};
    // Ctrl keeps the low five bits of the character: 'c' is 99, and 99 & 31 is 3. Capitals give
    // the same code, as 'C' is 67.
    return Key{static_cast<uint8_t>(character & 31), key->scan};
  }
  return std::nullopt;
}

// Gathers the names that might fit and returns the first that reads back as this key. The test is
// needed because characters are shared: 13 is both enter and ctrl+m, and only the scan code tells
// them apart. Named keys come first, so they win over the other spellings.
std::string ScriptKeyName(Key key) {
  std::vector<std::string> candidates;
  candidates.reserve(kNamedKeys.size() + 26);
  for (const NamedKey& named : kNamedKeys) candidates.emplace_back(named.name);
  if (key.character > ' ' && key.character < 127) {
    candidates.emplace_back(1, static_cast<char>(key.character));
  }
  if (key.character >= 1 && key.character <= 26) {
    candidates.push_back(std::string("ctrl+") + static_cast<char>('a' + key.character - 1));
  }
  if (key.character == 0) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      if (LetterScanCode(letter) == key.scan) candidates.push_back(std::string("alt+") + letter);
    }
  }
  for (const std::string& name : candidates) {
    if (Types(name, key)) return name;
  }
  // The last resort is the pair of numbers that RawKey reads, so every key can be written and read
  // back unchanged.
  return std::to_string(key.character) + ":" + std::to_string(key.scan);
}

namespace {

// The most thousandths whose moment, as a stamp reads it, has come by then: a stamp read from
// a recording is written again as it was.
uint64_t Thousandths(double tick_time) {
  tick_time = std::max(0.0, tick_time);
  // The product may be rounded across a whole number, so the loops correct the floor by comparing
  // moments as a stamp would read them. For 1.005 the product falls just below 1005 and the floor
  // is 1004; the second loop raises it to 1005.
  auto thousandths = static_cast<uint64_t>(std::floor(tick_time * 1000));
  while (thousandths > 0 && TimeOfThousandths(thousandths) > tick_time) --thousandths;
  while (TimeOfThousandths(thousandths + 1) <= tick_time) ++thousandths;
  return thousandths;
}

}  // namespace

// Rounds down to a moment a stamp can hold, so 12.3456 becomes 12.345. A clock set to this value
// agrees with the stamp written for it.
double StampTime(double tick_time) { return TimeOfThousandths(Thousandths(tick_time)); }

std::string ScriptTime(double tick_time) {
  const uint64_t thousandths = Thousandths(tick_time);
  std::string text = std::to_string(thousandths / 1000);
  if (const uint64_t rest = thousandths % 1000; rest != 0) {
    std::string decimals = std::to_string(rest);
    // Leading zeros must be put back before trailing ones are dropped: for 12.05 the rest is 50,
    // which becomes "050" and then "05". The rest is not 0 here, so the loop stops at a digit.
    decimals.insert(0, 3 - decimals.size(), '0');
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    // The byte is taken as unsigned because char may be signed, and a negative value would give a
    // wrong index into the digits. A newline comes out as \x0a.
    if (byte >= ' ' && byte < 127) {
      shown += character;
    } else {
      constexpr std::string_view kDigits = "0123456789abcdef";
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
    }
  }
  return shown;
}

std::optional<RecordingHeader> ReadRecordingHeader(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // Each call cuts one line off the front of text. The words stay valid, since they are views into
  // the caller's text, which is not changed.
  const auto next_line = [&text] {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return Words(line);
  };
  const std::vector<std::string_view> first = next_line();
  if (first.size() < 4 || first.size() > 5 || first[0] != "#" || first[1] != "kelvara" ||
      first[2] != "--time" || (first.size() == 5 && first[4] != "--no-mouse")) {
    return std::nullopt;
  }
  RecordingHeader header;
  const std::optional<int> time = ParseTimeOfDay(first[3]);
  if (!time) return std::nullopt;
  header.time_of_day_seconds = *time;
  header.mouse = first.size() == 4;
  // A format line that names no format this game could read is one of a format it does not
  // read, whatever follows: never the comment of a recording without one.
  const std::vector<std::string_view> second = next_line();
  // Without a format line the header is still good and keeps its initial format; only a bad first
  // line means that this is no recording.
  if (second.size() < 3 || second[0] != "#" || second[1] != "recording" || second[2] != "format") {
    return header;
  }
  for (std::size_t word = 3; word < second.size(); ++word) {
    header.format_text += std::string(word > 3 ? " " : "") + std::string(second[word]);
  }
  const std::string_view digits = second.size() == 4 ? second[3] : std::string_view();
  // Anything but a single number above zero stays unknown, "0" and "000" included. A number past
  // kMostFormat, or too long for Number, becomes kMostFormat + 1, so that it reads as a later
  // format and not as an unknown one.
  header.format = kUnknownFormat;
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
      digits.find_first_not_of('0') != std::string_view::npos) {
    const std::optional<long long> format = Number(digits);
    header.format = format && *format <= kMostFormat ? static_cast<int>(*format) : kMostFormat + 1;
  }
  return header;
}

uint32_t ClockSteps::Ended(uint64_t tick) {
  // Next must be asked before tick_ changes, because it compares the new tick with the old one.
  // Waits ending in ticks 7, 7 and 8 get the steps 0, 1 and 0.
  step_ = Next(tick);
  tick_ = tick;
  return *step_;
}

uint32_t ClockSteps::Next(uint64_t tick) const { return step_ && tick_ == tick ? *step_ + 1 : 0; }

// True when the stamp means the very next wait to end, if it ends in this tick. After step 1 of
// tick 7, that is 7:2, while Stale holds for 7:1.
bool ClockSteps::Names(const ScriptStamp& stamp, uint64_t tick) const {
  return stamp.tick == tick && stamp.step == Next(tick);
}

bool ClockSteps::Stale(const ScriptStamp& stamp, uint64_t tick) const {
  return stamp.tick < tick || (stamp.tick == tick && stamp.step < Next(tick));
}

// Looks back at the last wait that ended, where Names and Stale look ahead to the next. Within the
// same tick only a TICK:STEP stamp can be due, once its step has been reached.
bool ClockSteps::Due(const ScriptStamp& stamp) const {
  if (stamp.tick != tick_) return stamp.tick < tick_;
  return stamp.busy && step_ && *step_ >= stamp.step;
}

namespace {

// An `and` line takes the stamp of the line before it, which must be an input's.
void Join(ScriptLine& line, std::optional<ScriptStamp>& last_stamp) {
  if (line.joined) {
    if (!last_stamp) throw ScriptError(line.number, "and needs an at or and line before it");
    line.at = last_stamp;
  }
  // A `late` line, or an input without a stamp, leaves nothing to join, so an `and` right after it
  // is an error.
  last_stamp = line.kind == ScriptKind::kLate ? std::nullopt : line.at;
}

}  // namespace

ScriptReader::ScriptReader(std::string text, LineCheck check)
    : check_(std::move(check)), text_(std::move(text)) {
  CheckAhead();
}

ScriptReader ScriptReader::Open(const std::string& name, LineCheck check) {
  ScriptReader reader;
  reader.check_ = std::move(check);
  reader.shown_name_ = name == "-" ? std::string("standard input") : name;
  reader.file_ = name == "-" ? STDIN_FILENO : OpenByName(name, O_RDONLY);
  if (reader.file_ < 0) {
    throw ScriptReadError("cannot read " + reader.shown_name_ + ": " + std::strerror(errno));
  }
  // Reads on into the first line when a pipe brings it in parts, and a file of up to a block
  // to its end, so that even its last line, without a newline, is checked before the game
  // starts.
  struct stat info {};
  // Only a regular file is read on to fill a block. A pipe is left as soon as one line has been
  // checked, since another read could block until its writer sends more.
  const bool regular = fstat(reader.file_, &info) == 0 && S_ISREG(info.st_mode);
  while (reader.file_ >= 0 &&
         (reader.checked_ == 0 || (regular && reader.text_.size() < kBlockBytes))) {
    reader.ReadBlock();
  }
  return reader;
}

ScriptReader::ScriptReader(ScriptReader&& other) noexcept { *this = std::move(other); }

ScriptReader& ScriptReader::operator=(ScriptReader&& other) noexcept {
  if (this != &other) {
    if (file_ > STDIN_FILENO) close(file_);
    // The other reader is left with -1, so that its destructor does not close the file this one
    // now reads. Positions are kept as offsets, so they still hold once the text has moved.
    file_ = std::exchange(other.file_, -1);
    shown_name_ = std::move(other.shown_name_);
    check_ = std::move(other.check_);
    text_ = std::move(other.text_);
    next_ = other.next_;
    next_number_ = other.next_number_;
    checked_ = other.checked_;
    checked_number_ = other.checked_number_;
    checked_stamp_ = other.checked_stamp_;
    next_stamp_ = other.next_stamp_;
  }
  return *this;
}

ScriptReader::~ScriptReader() {
  // Standard input is descriptor 0 and -1 means no file; neither is closed here.
  if (file_ > STDIN_FILENO) close(file_);
}

void ScriptReader::ReadBlock() {
  // Lines already handed out are dropped, so a long script does not pile up in memory. Both
  // offsets must shift with the text, and views into text_ do not survive this call.
  text_.erase(0, next_);
  checked_ -= next_;
  next_ = 0;
  const std::size_t had = text_.size();
  text_.resize(had + kBlockBytes);
  ssize_t got = 0;
  do {
    got = read(file_, text_.data() + had, kBlockBytes);
  } while (got < 0 && errno == EINTR);
  // Saved at once, because close below may change errno before the message is made.
  const int error = errno;
  text_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got <= 0) {
    if (file_ > STDIN_FILENO) close(file_);
    // Marks the end of the input, and must come before CheckAhead, which otherwise keeps waiting
    // for the newline of the last line.
    file_ = -1;
  }
  if (got < 0) throw ScriptReadError("cannot read " + shown_name_ + ": " + std::strerror(error));
  CheckAhead();
}

void ScriptReader::CheckAhead() {
  while (checked_ < text_.size()) {
    const std::size_t end = text_.find('\n', checked_);
    const std::size_t length = (end == std::string::npos ? text_.size() : end) - checked_;
    // Tested before asking whether the line is whole, so a line without an end is refused once it
    // passes the limit instead of being gathered for as long as data comes.
    if (length > kMaxScriptLineBytes) {
      throw ScriptError(checked_number_,
                        "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
    }
    // The last line is whole only once the file has ended.
    if (end == std::string::npos && file_ >= 0) break;
    std::optional<ScriptLine> line =
        LineParser(checked_number_, std::string_view(text_).substr(checked_, length)).Parse();
    // The checking pass has its own last stamp, as it runs ahead of Next. Join comes before
    // check_, so that the check sees an `and` line with its stamp.
    if (line) Join(*line, checked_stamp_);
    if (line && check_) check_(*line);
    checked_ += length + (end == std::string::npos ? 0 : 1);
    ++checked_number_;
  }
}

// Stops at the first block that passes the limit, so the text may exceed it by up to one block.
// Lines already dropped by ReadBlock are not counted.
bool ScriptReader::ReadToEnd(std::size_t most_bytes) {
  while (file_ >= 0 && text_.size() <= most_bytes) ReadBlock();
  return text_.size() <= most_bytes;
}

// Needs the start of the text, so ask for it before Next has made ReadBlock drop the first lines.
std::optional<RecordingHeader> ScriptReader::Header() const { return ReadRecordingHeader(text_); }

std::optional<ScriptLine> ScriptReader::Next() {
  while (true) {
    while (next_ < checked_) {
      // The search may find no newline, in a last line without one, and checked_ then ends the
      // line.
      const std::size_t end = std::min(text_.find('\n', next_), checked_);
      const std::string_view line = std::string_view(text_).substr(next_, end - next_);
      const int64_t number = next_number_++;
      next_ = std::min(end + 1, checked_);
      if (std::optional<ScriptLine> parsed = LineParser(number, line).Parse()) {
        Join(*parsed, next_stamp_);
        return parsed;
      }
    }
    // Gives none only at the end of the input; until then it reads on, and on a pipe that can
    // block.
    if (file_ < 0) return std::nullopt;
    ReadBlock();
  }
}

ScriptText::ScriptText(std::string text) : text_(std::move(text)) {}

std::optional<ScriptLine> ScriptText::Next() {
  while (next_ < text_.size()) {
    const std::size_t end = std::min(text_.find('\n', next_), text_.size());
    const std::size_t length = end - next_;
    if (length > kMaxScriptLineBytes) {
      throw ScriptError(number_, "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
    }
    std::optional<ScriptLine> line =
        LineParser(number_, std::string_view(text_).substr(next_, length)).Parse();
    if (line) Join(*line, stamp_);
    // After a last line without a newline this is one past the size, which ends the loop just as
    // well.
    next_ = end + 1;
    ++number_;
    if (line) return line;
  }
  return std::nullopt;
}

std::vector<ScriptLine> ParseScript(std::string_view text) {
  // The constructor has already checked the text, so a bad line throws here, before any line is
  // collected.
  ScriptReader reader{std::string(text)};
  std::vector<ScriptLine> lines;
  while (std::optional<ScriptLine> line = reader.Next()) lines.push_back(std::move(*line));
  return lines;
}

}  // namespace kelvara
