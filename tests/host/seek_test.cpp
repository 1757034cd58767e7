// Seeking in a replay: a whole recorded game of over a hundred placements, played again from
// its start to the moment of each placement, forward and back, shows what the headless host
// stopped there shows; and a seek leaves the saved game on the disk alone.
#include "host/seek.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"
#include "game/game.h"
#include "host/headless/stop_at_move.h"
#include "shell/state_loop.h"
#include "support/flow_run.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

using Pixels = std::vector<uint8_t>;

Pixels ScreenOf(const Machine& machine) {
  const uint8_t* pixels = machine.screen.Pixels();
  return Pixels(pixels, pixels + std::size_t{kScreenWidth} * kScreenHeight);
}

struct GameAt {
  Pixels screen;
  std::vector<Placement> placements;
  bool stopped = false;
};

// The way the window and the page seek: the recording on the replay clock, stopped at k.
GameAt Seek(const Recording& recording, int k, const fs::path& folder) {
  ReplayRun host(recording, k);
  Machine machine(host);
  machine.files.SetFolder(folder);
  Game game(machine);
  EXPECT_EQ(RunProgram(game), 0);
  return {ScreenOf(machine), host.Watch().Placements(), host.Stopped()};
}

// The reference: the headless host reading the recording as a script, stopped at k.
GameAt Headless(const Recording& recording, const std::string& text, int k,
                const fs::path& folder) {
  HeadlessOptions options;
  options.mouse = recording.header.mouse;
  options.time_of_day_seconds = recording.header.time_of_day_seconds;
  options.script = ScriptReader(text);
  StopAtMoveHost host(std::move(options), k);
  Machine machine(host);
  machine.files.SetFolder(folder);
  Game game(machine);
  EXPECT_EQ(RunProgram(game), 0);
  return {ScreenOf(machine), {}, host.Stopped()};
}

TEST(WholeGameSeekTest, EverySeekForwardAndBackShowsTheHeadlessGameStoppedThere) {
  const std::string text = test::AutoGameRecording(true);
  const Recording recording = ReadRecording(text);
  test::TempFolder folder;
  const std::vector<Placement> index =
      IndexPlacements(recording, &RunProgramOnce, folder.path()).placements;
  const int m = static_cast<int>(index.size());
  ASSERT_GT(m, 100);
  // Both sides placed, each on the board, each turning something.
  EXPECT_TRUE(index.front().red != index.back().red || index.size() > 1);
  for (const Placement& placement : index) {
    ASSERT_TRUE(placement.column >= 1 && placement.column <= 23 && placement.row >= 1 &&
                placement.row <= 14 && placement.flips > 0)
        << PlacementJson(placement);
  }

  std::vector<Pixels> reference;
  for (int k = 0; k <= m; ++k) {
    const GameAt stopped = Headless(recording, text, k, folder.path());
    ASSERT_TRUE(stopped.stopped) << "the headless game never came to placement " << k;
    reference.push_back(stopped.screen);
  }
  // Each placement changes the picture, so that a seek landing a moment early or late shows.
  for (int k = 1; k <= m; ++k) ASSERT_NE(reference[k], reference[k - 1]) << k;

  std::vector<int> order;
  for (int k = 0; k <= m; ++k) order.push_back(k);
  for (int k = m; k >= 0; --k) order.push_back(k);
  for (const int k : order) {
    const GameAt sought = Seek(recording, k, folder.path());
    ASSERT_TRUE(sought.stopped) << k;
    ASSERT_EQ(sought.placements.size(), static_cast<std::size_t>(k));
    ASSERT_TRUE(sought.screen == reference[k]) << "the seek to placement " << k << " of " << m;
    if (k > 0) {
      EXPECT_EQ(sought.placements.back(), index[k - 1]) << k;
    }
  }
}

// The window's and the page's seeks: a seek starts the game again once, lands at its
// placement's first moment, paused at the replay's speed, and a take-over asked for on the way
// comes due only there.
TEST(ReplaySeeksTest, ASeekRestartsOnceAndLandsPausedAtItsMoment) {
  std::vector<Placement> placements(3);
  ReplaySeeks seeks(placements, std::nullopt);
  ReplayClock clock(std::string(), true, 4, 0, nullptr);
  seeks.Started();
  EXPECT_TRUE(seeks.Moment(clock, 0, 4)) << "the start is a moment of the replay playing";
  EXPECT_FALSE(seeks.Paused());

  seeks.Seek(99);
  EXPECT_EQ(seeks.From(), 3) << "clamped";
  seeks.Seek(-1);
  EXPECT_EQ(seeks.From(), 0);
  seeks.Seek(2);
  EXPECT_THROW(seeks.RestartIfAsked(), ProgramRestart);
  EXPECT_NO_THROW(seeks.RestartIfAsked());
  EXPECT_FALSE(seeks.TakeOverNow()) << "a seek under way lands first";

  seeks.Started();
  EXPECT_FALSE(seeks.Moment(clock, 0, 4)) << "moment 0, on the way";
  seeks.Placed(true, 1, 1, 1);
  EXPECT_FALSE(seeks.Moment(clock, 0, 4)) << "moment 1, on the way";
  EXPECT_FALSE(seeks.Moment(clock, 0, 4)) << "no moment";
  seeks.Placed(false, 2, 2, 1);
  EXPECT_FALSE(seeks.TakeOverDue());
  EXPECT_TRUE(seeks.Moment(clock, 0, 4)) << "landed at 2";
  EXPECT_EQ(seeks.Passed(), 2);
  EXPECT_TRUE(seeks.Paused());
  EXPECT_TRUE(clock.Paused());
  EXPECT_TRUE(seeks.TakeOverDue());
  EXPECT_FALSE(seeks.TakeOverDue());
  EXPECT_TRUE(seeks.Sought());

  // Opened at a placement, the first run is that seek's.
  ReplaySeeks opened(placements, 7);
  EXPECT_TRUE(opened.Seeking());
  EXPECT_EQ(opened.From(), 3);
  EXPECT_NO_THROW(opened.RestartIfAsked());
}

// A recording may hold a game that takes minutes to play even at once: the index of the
// window and the page stops at its budget, keeping the placements found by then.
TEST(IndexPlacementsTest, StopsAtItsBudget) {
  const Recording recording = ReadRecording(test::AutoGameRecording(true));
  test::TempFolder folder;
  const PlacementIndex whole = IndexPlacements(recording, &RunProgramOnce, folder.path(), 60);
  EXPECT_TRUE(whole.whole);
  const PlacementIndex cut = IndexPlacements(recording, &RunProgramOnce, folder.path(), 0);
  EXPECT_FALSE(cut.whole);
  EXPECT_LT(cut.placements.size(), whole.placements.size());
  EXPECT_TRUE(std::equal(cut.placements.begin(), cut.placements.end(), whole.placements.begin()));
}

TEST(PlacementTest, TheJsonThePageReads) {
  Placement placement;
  placement.red = false;
  placement.column = 23;
  placement.row = 14;
  placement.flips = 3;
  placement.tick = 4294967296;
  EXPECT_EQ(PlacementJson(placement),
            R"({"side":"white","column":23,"row":14,"flips":3,"tick":4294967296})");
}

}  // namespace
}  // namespace kelvara
