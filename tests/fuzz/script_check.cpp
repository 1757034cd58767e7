#include "fuzz/script_check.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <optional>
#include <sstream>
#include <vector>

#include "device/screen.h"
#include "host/script.h"

namespace kelvara::fuzz {
namespace {

constexpr uint32_t kMostTicks = 1'000'000'000;

// What a reader handed out: its lines, and the error that stopped it (line 0 for none).
struct Reading {
  std::vector<ScriptLine> lines;
  int error_line = 0;
  std::string error;
};

// Takes in the number and the stamp too, so a line parsed alone must be given both before it is
// compared.
bool Same(const ScriptLine& a, const ScriptLine& b) {
  return a.kind == b.kind && a.number == b.number && a.key.character == b.key.character &&
         a.key.scan == b.key.scan && a.x == b.x && a.y == b.y && a.button == b.button &&
         a.ticks == b.ticks && a.file == b.file && a.at == b.at && a.joined == b.joined;
}

// The message after "script line N: ".
std::string Reason(const ScriptError& error) {
  const std::string what = error.what();
  const std::size_t colon = what.find(": ");
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

void ReadOn(ScriptReader& reader, Reading& reading) {
  try {
    while (std::optional<ScriptLine> line = reader.Next()) reading.lines.push_back(*line);
  } catch (const ScriptError& error) {
    reading.error_line = error.Line();
    reading.error = Reason(error);
  }
}

Reading Whole(std::string_view bytes) {
  Reading reading;
  try {
    ScriptReader reader{std::string(bytes)};
    ReadOn(reader, reading);
  } catch (const ScriptError& error) {
    reading.error_line = error.Line();
    reading.error = Reason(error);
  }
  return reading;
}

// Through a file in memory, as --script FILE reads it.
std::optional<Reading> FromFile(std::string_view bytes) {
#ifdef _WIN32
  // Windows has no file in memory to name (memfd_create, /proc/self/fd).
  (void)bytes;
  return std::nullopt;
#else
  const int file = memfd_create("kelvara-script", MFD_CLOEXEC);
  if (file < 0) return std::nullopt;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  Reading reading;
  try {
    ScriptReader reader = ScriptReader::Open("/proc/self/fd/" + std::to_string(file));
    ReadOn(reader, reading);
  } catch (const ScriptError& error) {
    reading.error_line = error.Line();
    reading.error = Reason(error);
  } catch (const ScriptReadError&) {
    close(file);
    return std::nullopt;
  }
  close(file);
  return reading;
#endif
}

// Must match the reader's message word for word, as Reason leaves it; otherwise Alone would take a
// good `and` line for a malformed one.
constexpr std::string_view kAndAlone = "and needs an at or and line before it";

// The line read on its own; an `and` line, which takes the stamp of the line before it, after
// a stamped line, its stamp then set to `last`'s. A line after the first is read as a second
// line, after which a byte-order mark is no longer passed over.
Reading Alone(std::string_view line, const std::optional<ScriptStamp>& last, bool first) {
  Reading alone = Whole((first ? "" : "\n") + std::string(line));
  if (alone.error != kAndAlone) return alone;
  if (!last) return alone;
  Reading after_a_stamp = Whole("at 0 key a\n" + std::string(line));
  if (after_a_stamp.error_line != 0 || after_a_stamp.lines.size() != 2) return after_a_stamp;
  alone = {};
  alone.lines.push_back(after_a_stamp.lines[1]);
  alone.lines.back().at = last;
  return alone;
}

// Each line on its own, numbered as in the whole script.
Reading LineByLine(std::string_view bytes) {
  Reading reading;
  std::optional<ScriptStamp> last;
  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (line.size() > kMaxScriptLineBytes) {
      reading.error_line = number;
      reading.error = "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
      return reading;
    }
    const Reading alone = Alone(line, last, number == 1);
    if (alone.error_line != 0) {
      reading.error_line = number;
      reading.error = alone.error;
      return reading;
    }
    for (ScriptLine parsed : alone.lines) {
      parsed.number = number;
      // A `late` line is no input's: an `and` after it has nothing to join.
      last = parsed.kind == ScriptKind::kLate ? std::nullopt : parsed.at;
      reading.lines.push_back(parsed);
    }
  }
  return reading;
}

std::string InRange(const ScriptLine& line) {
  switch (line.kind) {
    case ScriptKind::kKey: {
      const std::optional<std::string> name = ScriptKeyName(line.key);
      if (!name) return {};
      const std::optional<Key> typed = KeyForName(*name);
      if (!typed || typed->character != line.key.character || typed->scan != line.key.scan) {
        return "the key's name \"" + *name + "\" types another key";
      }
      return {};
    }
    case ScriptKind::kClick:
    case ScriptKind::kMove:
      if (line.x < 0 || line.x >= kScreenWidth || line.y < 0 || line.y >= kScreenHeight) {
        return "a pointer line off the screen";
      }
      if (line.button != 0 && line.button != 1) return "a click with no such button";
      return {};
    case ScriptKind::kWait:
      return line.ticks > kMostTicks ? "a wait over its largest" : "";
    case ScriptKind::kLate:
      if (!line.at || !line.at->busy) return "a late line without TICK:STEP";
      return line.ticks > line.at->tick ? "" : "a late wait that ends before its tick";
    case ScriptKind::kScreenshot:
    case ScriptKind::kDump:
      if (line.file.empty()) return "a file line without a file";
      if (line.file.find_first_of(" \t\r") == 0 ||
          line.file.find_last_of(" \t\r") == line.file.size() - 1) {
        return "a file name with spaces around it";
      }
      return {};
  }
  return "a line of no kind";
}

std::string Differs(const char* what, const Reading& got, const Reading& expected,
                    bool prefix_only) {
  std::ostringstream out;
  if (got.error_line != expected.error_line || got.error != expected.error) {
    out << what << ": stopped at line " << got.error_line << " (" << got.error << "), not line "
        << expected.error_line << " (" << expected.error << ")";
    return out.str();
  }
  // With prefix_only, 3 lines against 5 pass if those 3 agree, but 6 against 5 do not.
  const bool length_ok = prefix_only ? got.lines.size() <= expected.lines.size()
                                     : got.lines.size() == expected.lines.size();
  if (!length_ok) {
    out << what << ": " << got.lines.size() << " lines, not " << expected.lines.size();
    return out.str();
  }
  for (std::size_t index = 0; index < got.lines.size(); ++index) {
    if (!Same(got.lines[index], expected.lines[index])) {
      out << what << ": line " << got.lines[index].number << " read otherwise";
      return out.str();
    }
  }
  return {};
}

}  // namespace

std::string CheckScript(std::string_view bytes) {
  const Reading whole = Whole(bytes);
  int last = 0;
  for (const ScriptLine& line : whole.lines) {
    // Numbers rise strictly from 1, with gaps where a line yields nothing.
    if (line.number <= last) return "line numbers out of order";
    last = line.number;
    if (std::string fault = InRange(line); !fault.empty()) {
      return "line " + std::to_string(line.number) + ": " + fault;
    }
  }
  // Held whole, a malformed line is found before any line is handed out.
  if (whole.error_line != 0 && !whole.lines.empty()) return "lines before a malformed one";
  const Reading alone = LineByLine(bytes);
  // A whole reading that stopped holds no lines, while alone keeps those before the bad one, so
  // then only the number and reason are compared.
  if (whole.error_line == 0) {
    if (std::string fault = Differs("held whole", whole, alone, false); !fault.empty()) {
      return fault;
    }
  } else if (whole.error_line != alone.error_line || whole.error != alone.error) {
    return Differs("held whole", whole, alone, true);
  }
  // From a file, the lines before a malformed one in a later block are handed out first.
  if (const std::optional<Reading> file = FromFile(bytes)) {
    return Differs("from a file", *file, alone, alone.error_line != 0);
  }
  return {};
}

}  // namespace kelvara::fuzz
