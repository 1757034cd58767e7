#include "host/script_recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/script.h"
#include "host/script_feed.h"

namespace kelvara {
namespace {

TEST(ScriptRecorderTest, StampsEachInputWithTheWaitThatEndedWhenTheGameSawIt) {
  std::ostringstream out;
  ScriptRecorder recorder(out, 9 * 3600 + 5 * 60 + 7, true);
  recorder.ClockWaitEnds(130, false);  // step 0 of tick 130
  recorder.Key({'h', 35});
  recorder.Key({0, 120});              // no name: as the buffer holds it
  recorder.ClockWaitEnds(130, false);  // a tone that ended inside the tick: step 1
  recorder.Pointer(300, 40);
  recorder.InputWaitEnds(131.5);  // only moved while the game waited: nothing yet
  recorder.Pointer(310, 41);
  recorder.Click(31, 25, 1);
  recorder.Pointer(32, 26);           // moved after the press, before the game took it
  recorder.InputWaitEnds(140.37891);  // cut, not rounded, to thousandths
  recorder.Pointer(40, 50);
  recorder.ClockWaitEnds(141, false);  // no press waits: the move waits too
  recorder.Pointer(50, 60);
  recorder.ClockWaitEnds(142, true);  // a press waits: the pointer's place goes on its own
  recorder.ClockWaitEnds(143, true);
  EXPECT_EQ(out.str(),
            "# kelvara --time 09:05:07\n"
            "# recording format 1\n"
            "at 130:1 key h\n"
            "and key 0:120\n"
            "at 140.378 click 31 25 right\n"
            "and move 32 26\n"
            "at 142:0 move 50 60\n");
  const std::vector<ScriptLine> lines = ParseScript(out.str());
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[1].key.character, 0);
  EXPECT_EQ(lines[1].key.scan, 120);
  const std::optional<RecordingHeader> header = ReadRecordingHeader(out.str());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->time_of_day_seconds, 9 * 3600 + 5 * 60 + 7);
  EXPECT_TRUE(header->mouse);
  EXPECT_EQ(header->format, kRecordingFormat);
}

TEST(ScriptRecorderTest, SaysWhenPlayedWithoutAMouse) {
  std::ostringstream out;
  { ScriptRecorder recorder(out, 0, false); }
  EXPECT_EQ(out.str(), "# kelvara --time 00:00:00 --no-mouse\n# recording format 1\n");
  const std::optional<RecordingHeader> header = ReadRecordingHeader(out.str());
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->mouse);
}

TEST(RecordingHeaderTest, OlderRecordingsHaveNoFormatAndScriptsNoHeader) {
  const std::optional<RecordingHeader> old =
      ReadRecordingHeader("# kelvara --time 23:59:59\nwait 3\n");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->format, 0);
  EXPECT_EQ(old->time_of_day_seconds, 86399);
  const std::optional<RecordingHeader> newer =
      ReadRecordingHeader("# kelvara --time 01:00:00\n# recording format 7\n");
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->format, 7);
  for (const char* text :
       {"", "key h\n", "# kelvara --time 24:00:00\n", "# kelvara --time 01:00:00 --mouse\n"}) {
    EXPECT_FALSE(ReadRecordingHeader(text)) << text;
  }
}

// Whatever its format line says, a recording with a right first line is refused for its
// format, never for its first line, and never taken as one without a format line.
TEST(RecordingHeaderTest, AFormatLineOfNoFormatIsRefusedForItsFormat) {
  struct Case {
    const char* format;
    const char* message;
  };
  const Case cases[] = {
      {"0", "of no recording format this game reads (\"0\""},
      {"-1", "of no recording format this game reads (\"-1\""},
      {"1.5", "of no recording format this game reads (\"1.5\""},
      {"x", "of no recording format this game reads (\"x\""},
      {"2 beta", "of no recording format this game reads (\"2 beta\""},
      {"", "of no recording format this game reads (\"\""},
      {"\x1b]0;title\x07", "(\"\\x1b]0;title\\x07\""},
      {"2", "made by a newer version of the game (recording format 2)"},
      {"12345678901234567890", "newer version of the game (recording format 12345678901234567890)"},
  };
  for (const Case& c : cases) {
    const std::string text =
        std::string("# kelvara --time 01:00:00\n# recording format ") + c.format + "\nkey h\n";
    try {
      (void)ReadRecording(text);
      ADD_FAILURE() << "read: " << c.format;
    } catch (const RecordingError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.format << " gave: " << error.what();
    }
  }
}

// Editors on Windows start a file with a byte-order mark: the recording reads as without one.
TEST(RecordingTest, ReadsARecordingAfterAByteOrderMark) {
  const Recording recording =
      ReadRecording("\xEF\xBB\xBF# kelvara --time 01:00:00\n# recording format 1\nat 7 key h\n");
  EXPECT_EQ(recording.header.format, 1);
  ScriptReader reader(recording.lines);
  const std::optional<ScriptLine> line = reader.Next();
  ASSERT_TRUE(line && line->at);
  EXPECT_EQ(line->number, 3);
  EXPECT_EQ(line->at->tick, 7U);
  EXPECT_FALSE(reader.Next());
}

}  // namespace
}  // namespace kelvara
