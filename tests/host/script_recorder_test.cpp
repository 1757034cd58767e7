#include "host/script_recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/script.h"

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
       {"", "key h\n", "# kelvara --time 24:00:00\n", "# kelvara --time 01:00:00 --mouse\n",
        "# kelvara --time 01:00:00\n# recording format x\n"}) {
    EXPECT_FALSE(ReadRecordingHeader(text)) << text;
  }
}

}  // namespace
}  // namespace kelvara
