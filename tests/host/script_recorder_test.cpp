#include "host/script_recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "device/host.h"
#include "device/mouse.h"
#include "host/script.h"
#include "host/script_feed.h"

namespace kelvara {
namespace {

// A driver with two buttons, reset as the game resets it.
class TwoButtons final : public Host {
 public:
  void Attach(Machine& /*machine*/) override {}
  uint32_t TickCount() override { return 0; }
  double TickTime() override { return 0; }
  int TimeOfDaySeconds() override { return 0; }
  int MouseButtons() override { return 2; }
  void WaitForTick() override {}
  void WaitForInput() override {}
};

struct Driver {
  TwoButtons host;
  Mouse mouse{&host};
  Driver() { mouse.Reset(); }
};

// The player's hand on the mouse, as a host reports it to the driver and the recorder.
struct Hand {
  ScriptRecorder& recorder;
  Mouse& mouse;
  void Move(int x, int y) {
    mouse.MoveTo(x, y);
    recorder.Pointer(x, y);
  }
  void Press(int button) {
    mouse.Press(button);
    const Point at = mouse.MouseGetPosition();
    recorder.Click(at.x, at.y, button);
  }
};

TEST(ScriptRecorderTest, StampsEachInputWithTheWaitThatEndedWhenTheGameSawIt) {
  std::ostringstream out;
  ScriptRecorder recorder(out, 9 * 3600 + 5 * 60 + 7, true);
  Driver driver;
  Mouse& mouse = driver.mouse;
  Hand hand{recorder, mouse};
  recorder.ClockWaitEnds(130, 130, mouse);  // step 0 of tick 130
  recorder.Key({'h', 35});
  recorder.Key({0, 120});                   // no name: as the buffer holds it
  recorder.ClockWaitEnds(130, 130, mouse);  // a tone that ended inside the tick: step 1
  hand.Move(300, 40);
  recorder.InputWaitEnds(131.5, mouse);  // only moved while the game waited: nothing yet
  hand.Move(31, 25);
  hand.Press(1);
  hand.Move(32, 26);                         // moved after the press, before the game took it
  recorder.InputWaitEnds(140.37891, mouse);  // cut, not rounded, to thousandths
  (void)mouse.TakePressCount(1);
  hand.Move(40, 50);
  recorder.ClockWaitEnds(141, 141, mouse);  // no press waits: the move waits too
  hand.Move(50, 60);
  mouse.Press(0);
  recorder.ClockWaitEnds(142, 142, mouse);  // a press waits: the pointer's place goes on its own
  recorder.ClockWaitEnds(143, 143, mouse);
  EXPECT_EQ(out.str(),
            "# kelvara --time 09:05:07\n"
            "# recording format 2\n"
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

// The game moves the pointer itself (to the computer's cell, back to the board's corner): a
// player's move back to where the recording last put it is a move all the same.
TEST(ScriptRecorderTest, RecordsThePointerAgainstWhereTheGameHasIt) {
  std::ostringstream out;
  ScriptRecorder recorder(out, 0, true);
  Driver driver;
  Mouse& mouse = driver.mouse;
  Hand hand{recorder, mouse};
  hand.Move(100, 50);
  recorder.Key({'h', 35});
  recorder.InputWaitEnds(10, mouse);
  mouse.MouseSetPosition(400, 120);  // the game's own move
  recorder.ClockWaitEnds(11, 11, mouse);
  hand.Move(100, 50);  // back where the recording last put it
  recorder.Key({'h', 35});
  recorder.InputWaitEnds(20, mouse);
  recorder.Key({'h', 35});  // the game moved it again; the player did not
  mouse.MouseSetPosition(200, 60);
  recorder.InputWaitEnds(30, mouse);
  EXPECT_EQ(out.str().substr(out.str().find("\nat ") + 1),
            "at 10 key h\nand move 100 50\nat 20 key h\nand move 100 50\nat 30 key h\n");
}

// A wait that ended a whole tick past its moment is written with the wait it would have been
// (counted where it would have ended) and the tick it ended in; the steps count on from there.
TEST(ScriptRecorderTest, WritesAWaitThatEndedLateWithTheWaitItWouldHaveBeen) {
  std::ostringstream out;
  ScriptRecorder recorder(out, 0, true);
  Driver driver;
  const Mouse& mouse = driver.mouse;
  recorder.ClockWaitEnds(40, 40, mouse);
  recorder.ClockWaitEnds(40, 40, mouse);
  recorder.ClockWaitEnds(40, 131, mouse);  // stopped for 5 s: would have been 40:2
  recorder.Key({'h', 35});
  recorder.ClockWaitEnds(131, 131, mouse);
  recorder.ClockWaitEnds(132, 140, mouse);
  EXPECT_EQ(out.str().substr(out.str().find("late")),
            "late 40:2 131\nat 131:1 key h\nlate 132:0 140\n");
  const std::vector<ScriptLine> lines = ParseScript(out.str());
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].kind, ScriptKind::kLate);
  EXPECT_EQ(lines[0].at, (ScriptStamp{true, 40, 2, 0}));
  EXPECT_EQ(lines[0].ticks, 131U);
}

TEST(ScriptRecorderTest, SaysWhenPlayedWithoutAMouse) {
  std::ostringstream out;
  { ScriptRecorder recorder(out, 0, false); }
  EXPECT_EQ(out.str(), "# kelvara --time 00:00:00 --no-mouse\n# recording format 2\n");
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
      {"3", "made by a newer version of the game (recording format 3)"},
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
