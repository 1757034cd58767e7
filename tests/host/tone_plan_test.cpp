#include "host/tone_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/tone_synth.h"

namespace kelvara {
namespace {

constexpr double kEdge = 0.0005 * kTicksPerSecond;  // a tone's rise and fall

Note Tone(double start, double length, int hz) {
  return Note{start, start + length, start + length, hz};
}

// What an output following the plan sounds in the end: each stretch from its start to where
// it was last told to stop, as hz@from-to.
struct Played {
  std::map<int, ToneStart> started;
  std::map<int, double> stopped;

  void Apply(const ToneChanges& changes) {
    for (const ToneStop& stop : changes.stops) {
      ASSERT_TRUE(started.contains(stop.id)) << "a stop for stretch " << stop.id;
      stopped[stop.id] = stop.at_ticks;
    }
    for (const ToneStart& start : changes.starts) {
      ASSERT_FALSE(started.contains(start.id));
      ASSERT_EQ(start.ticks.size(), start.gains.size());
      started[start.id] = start;
    }
  }

  [[nodiscard]] std::vector<std::string> Sounding() const {
    std::vector<std::string> sounding;
    for (const auto& [id, start] : started) {
      const double to = stopped.contains(id) ? stopped.at(id) : start.ticks.back();
      if (to <= start.ticks.front()) continue;
      sounding.push_back(std::to_string(start.frequency_hz) + "@" + Format(start.ticks.front()) +
                         "-" + Format(to));
    }
    std::sort(sounding.begin(), sounding.end());
    return sounding;
  }

  static std::string Format(double tick) {
    std::string text = std::to_string(tick);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
};

struct PlanCase {
  std::string name;
  std::vector<Note> notes;  // added in this order, each at its own start
  std::vector<std::string> sounding;
};

class TonePlanTest : public testing::TestWithParam<PlanCase> {};

// Whatever order the notes come in, the stretches started and stopped sound as ToneSynth
// renders the same notes: the speaker's pieces of them all.
TEST_P(TonePlanTest, SoundsTheSpeakersPieces) {
  const PlanCase& c = GetParam();
  TonePlan plan;
  Played played;
  std::vector<Note> all;
  for (const Note& note : c.notes) {
    played.Apply(plan.Add(note, 0));
    const auto at =
        std::upper_bound(all.begin(), all.end(), note.start_ticks,
                         [](double start, const Note& n) { return start < n.start_ticks; });
    if (note.frequency_hz > 0 && note.sound_end_ticks > note.start_ticks) all.insert(at, note);
  }
  EXPECT_EQ(played.Sounding(), c.sounding);
  std::vector<std::string> pieces;
  for (const TonePiece& piece : SpeakerPieces(all)) {
    pieces.push_back(std::to_string(all[piece.note].frequency_hz) + "@" +
                     Played::Format(piece.from_ticks) + "-" + Played::Format(piece.to_ticks));
  }
  std::sort(pieces.begin(), pieces.end());
  EXPECT_EQ(pieces, c.sounding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TonePlanTest,
    testing::Values(
        PlanCase{"OneAfterTheOther", {Tone(0, 2, 440), Tone(2, 2, 660)}, {"440@0-2", "660@2-4"}},
        PlanCase{"ABellWithinALongNoteWhichSoundsOnAfterIt",
                 {Tone(0, 10, 100), Tone(2, 1, 896)},
                 {"100@0-2", "100@3-10", "896@2-3"}},
        PlanCase{"ANoteComingLateThatStartsEarlierGivesWayToTheLaterStart",
                 {Tone(5, 2, 300), Tone(4, 5, 200)},
                 {"200@4-5", "200@7-9", "300@5-7"}},
        PlanCase{"OfTwoStartingTogetherTheOneAddedLaterSounds",
                 {Tone(1, 2, 300), Tone(1, 3, 500)},
                 {"500@1-4"}},
        PlanCase{"TwoBellsWithinOneNote",
                 {Tone(0, 10, 100), Tone(2, 1, 896), Tone(5, 1, 896)},
                 {"100@0-2", "100@3-5", "100@6-10", "896@2-3", "896@5-6"}},
        PlanCase{"ANoteWithoutPitchOrLengthCutsNothing",
                 {Tone(0, 4, 100), Tone(1, 1, 0), Tone(2, 0, 300)},
                 {"100@0-4"}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

TEST(TonePlanTest, ATonesStretchRisesAndFallsAsTheSynthsTone) {
  TonePlan plan;
  const ToneChanges whole = plan.Add(Tone(0, 1, 440), 0);
  ASSERT_EQ(whole.starts.size(), 1U);
  EXPECT_TRUE(whole.starts[0].of_new_note);
  EXPECT_EQ(whole.starts[0].ticks, (std::vector<double>{0, kEdge, 1 - kEdge, 1}));
  EXPECT_EQ(whole.starts[0].gains, (std::vector<double>{0, 1, 1, 0}));
}

// A bell in the middle of a note: the note stops where it starts, and its rest sounds on at
// full height after it.
TEST(TonePlanTest, TheRestAfterABellSoundsOnAtFullHeight) {
  TonePlan plan;
  const ToneChanges whole = plan.Add(Tone(0, 1, 440), 0);
  const ToneChanges bell = plan.Add(Tone(0.25, 0.5, 896), 0);
  ASSERT_EQ(bell.stops.size(), 1U);
  EXPECT_EQ((std::pair{bell.stops[0].id, bell.stops[0].at_ticks}),
            (std::pair{whole.starts.at(0).id, 0.25}));
  ASSERT_EQ(bell.starts.size(), 2U);
  const ToneStart& rest = bell.starts[0].of_new_note ? bell.starts[1] : bell.starts[0];
  EXPECT_EQ(rest.frequency_hz, 440);
  EXPECT_EQ(rest.ticks, (std::vector<double>{0.75, 1 - kEdge, 1}));
  EXPECT_EQ(rest.gains, (std::vector<double>{1, 1, 0}));
}

// Shorter than its two edges: it rises to the middle and falls at once, never to full.
TEST(TonePlanTest, AClickShorterThanItsEdgesPeaksInTheMiddle) {
  TonePlan plan;
  const ToneChanges click = plan.Add(Tone(2, kEdge, 1000), 0);
  ASSERT_EQ(click.starts.size(), 1U);
  EXPECT_EQ(click.starts[0].ticks, (std::vector<double>{2, 2 + kEdge / 2, 2 + kEdge}));
  ASSERT_EQ(click.starts[0].gains.size(), 3U);
  EXPECT_NEAR(click.starts[0].gains[1], 0.5, 1e-9);
}

TEST(TonePlanTest, ForgetsTheNotesThatEnded) {
  TonePlan plan;
  (void)plan.Add(Tone(0, 10, 100), 0);
  // Long after: a note at the same place in time as the ended one cuts nothing.
  const ToneChanges later = plan.Add(Tone(5, 1, 300), 11);
  EXPECT_TRUE(later.stops.empty());
  EXPECT_EQ(later.starts.size(), 1U);
}

}  // namespace
}  // namespace kelvara
