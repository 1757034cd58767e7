/*
 * Holds one text against several readings of it: the header reader's, the recording reader's, the
 * script reader's over the whole text, and the replay's over the lines the recording kept. Check
 * returns a description of the first disagreement, or an empty string for none. CheckRecording
 * runs it on the raw bytes and, for some inputs, again on a text built behind kHeader.
 */
#include "fuzz/recording_check.h"

#include <exception>
#include <optional>
#include <vector>

#include "host/script.h"
#include "host/script_feed.h"

namespace kelvara::fuzz {
namespace {

constexpr std::string_view kHeader = "# kelvara --time 12:00:00\n# recording format 1\n";

// A tab (9) or line feed (10) fails as well, so a refusal has to be a single line. The empty
// string passes, as when nothing was refused.
bool Printable(std::string_view message) {
  for (const char character : message) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < ' ' || byte >= 127) return false;
  }
  return true;
}

bool Same(const ScriptLine& a, const ScriptLine& b) {
  return a.kind == b.kind && a.number == b.number && a.key.character == b.key.character &&
         a.key.scan == b.key.scan && a.x == b.x && a.y == b.y && a.button == b.button &&
         a.ticks == b.ticks && a.file == b.file && a.at == b.at && a.joined == b.joined;
}

std::string Check(std::string_view text) {
  const std::optional<RecordingHeader> header = ReadRecordingHeader(text);
  std::optional<Recording> recording;
  std::string refusal;
  try {
    recording = ReadRecording(text);
  } catch (const RecordingError& error) {
    refusal = error.what();
  } catch (const std::exception& error) {
    return std::string("not a RecordingError: ") + error.what();
  }
  if (!Printable(refusal)) return "a refusal that shows unprintable bytes";
  const auto says = [&refusal](std::string_view start) { return refusal.starts_with(start); };
  // From here the order of the tests fixes which refusal wins: an oversized text without a header
  // must still say "too large". A text wrongly taken leaves the refusal empty, so it fails these
  // tests too.
  if (text.size() > kMaxRecordingBytes) {
    return says("too large") ? "" : "a recording past its largest not refused as too large";
  }
  if (!header) return says("not a recording") ? "" : "a text of no header not refused for it";
  if (header->format == kUnknownFormat) {
    return says("of no recording format") ? "" : "a format of none not refused for it";
  }
  if (header->format > kRecordingFormat) {
    return says("made by a newer version") ? "" : "a newer format not refused for it";
  }
  // The lines, as the script reader reads the same text held whole.
  std::vector<ScriptLine> lines;
  std::string damage;
  try {
    ScriptReader reader{std::string(text)};
    while (std::optional<ScriptLine> line = reader.Next()) lines.push_back(*line);
  } catch (const ScriptError& error) {
    damage = std::string("damaged: ") + error.what();
  }
  if (!damage.empty()) {
    if (recording) return "a damaged recording taken";
    // Compared whole, so both readers must stop at the same error with the same wording.
    return refusal == damage ? "" : "refused as \"" + refusal + "\", not \"" + damage + "\"";
  }
  if (!recording) return "a sound recording refused: " + refusal;
  if (recording->header.format != header->format ||
      recording->header.time_of_day_seconds != header->time_of_day_seconds ||
      recording->header.mouse != header->mouse) {
    return "a header read otherwise";
  }
  // What the replay reads: the same lines, one at a time.
  ScriptText replayed(recording->lines);
  for (const ScriptLine& line : lines) {
    std::optional<ScriptLine> next;
    try {
      next = replayed.Next();
    } catch (const ScriptError&) {
      return "the replay finds a malformed line";
    }
    if (!next || !Same(*next, line)) {
      return "the replay reads line " + std::to_string(line.number) + " otherwise";
    }
  }
  // The loop only proves that the expected lines come first; one more read catches extras.
  if (replayed.Next()) return "the replay reads more lines";
  return {};
}

}  // namespace

std::string CheckRecording(std::string_view bytes) {
  if (std::string fault = Check(bytes); !fault.empty()) return "as they come: " + fault;
  // A text starting with '#' (35, odd) is checked both ways, the second time without that '#'; one
  // starting with 'b' (98) only as it comes.
  if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 1) != 0) {
    const std::string text = std::string(kHeader) + std::string(bytes.substr(1));
    if (std::string fault = Check(text); !fault.empty()) return "after a header: " + fault;
  }
  return {};
}

}  // namespace kelvara::fuzz
