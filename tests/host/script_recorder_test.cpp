#include "host/script_recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/script.h"

namespace kelvara {
namespace {

TEST(ScriptRecorderTest, WritesAScriptTheHeadlessHostReplaysAtTheSameTicks) {
  std::ostringstream out;
  {
    ScriptRecorder recorder(out, 9 * 3600 + 5 * 60 + 7, true);
    recorder.RecordKey(130, {'h', 35});
    recorder.RecordKey(130, {'h', 35});
    recorder.RecordKey(140, {0, 120});  // not in the script language: skipped
    recorder.RecordClick(150, 31, 25, 1);
  }
  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, text.find('\n')), "# kelvara --time 09:05:07");
  const std::vector<ScriptLine> lines = ParseScript(text);
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[0].kind, ScriptKind::kWait);
  EXPECT_EQ(lines[0].ticks, 130U);
  EXPECT_EQ(lines[1].kind, ScriptKind::kKey);
  EXPECT_EQ(lines[1].key.character, 'h');
  EXPECT_EQ(lines[1].key.scan, 35);
  EXPECT_EQ(lines[2].ticks, 0U);   // the same tick still gets its wait
  EXPECT_EQ(lines[4].ticks, 20U);  // counted from the last input that was written
  EXPECT_EQ(lines[5].kind, ScriptKind::kClick);
  EXPECT_EQ(lines[5].x, 31);
  EXPECT_EQ(lines[5].y, 25);
  EXPECT_EQ(lines[5].button, 1);
}

TEST(ScriptRecorderTest, SaysWhenPlayedWithoutAMouse) {
  std::ostringstream out;
  { ScriptRecorder recorder(out, 0, false); }
  EXPECT_EQ(out.str(), "# kelvara --time 00:00:00 --no-mouse\n");
}

}  // namespace
}  // namespace kelvara
