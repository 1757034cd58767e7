/*
 * Pins the generator's 24-bit state and its draws to exact values, then checks that RandomDraw,
 * which reseeds from the host's clock before stepping, still varies and stays in range.
 */
#include "device/random.h"

#include <gtest/gtest.h>

#include <set>

#include "support/recording_host.h"

namespace kelvara {
namespace {

TEST(RandomTest, StepsFromTheStartingState) {
  Random random;
  EXPECT_EQ(random.State(), 0x050000u);
  // The result is the new state divided by 2^24: 0xB49EC3 gives 0.7055475.
  EXPECT_NEAR(random.NextRandom(), 0.7055475, 5e-8);
  EXPECT_EQ(random.State(), 0xB49EC3u);
  EXPECT_NEAR(random.NextRandom(), 0.5334240, 5e-8);
  EXPECT_EQ(random.State(), 0x888E7Au);
}

TEST(RandomTest, ReseedWritesTheDoublesMiddleWordsAndKeepsTheLowByte) {
  struct Case {
    double value;
    uint32_t word;
  };
  // For 59 the double's two upper words, 0x404D and 0x8000, combine to 0xC04D.
  for (const Case& c :
       {Case{0, 0x0000}, Case{1, 0x3FF0}, Case{2, 0x4000}, Case{30, 0x403E}, Case{59, 0xC04D}}) {
    Random random;
    random.SetState(0x1234AB);
    random.Reseed(c.value);
    EXPECT_EQ(random.State(), (c.word << 8) | 0xAB) << c.value;
  }
}

TEST(RandomTest, DrawReseedsFromTheSecondsThenSteps) {
  test::RecordingHost host;
  host.time_of_day = 10 * 3600 + 17 * 60 + 30;
  Random random(&host);
  random.SetState(0xB49EC3);
  random.ReseedFromClock();
  EXPECT_EQ(random.State(), 0x403EC3u);
  EXPECT_NEAR(random.NextRandom(), 0.3971936, 5e-8);
  EXPECT_EQ(random.State(), 0x65AE7Au);

  random.SetState(0xB49EC3);
  // 0.3971936 * 24 is 9.53, and adding 1 and dropping the fraction gives 10.
  EXPECT_EQ(random.RandomDraw(24, 1), 10);
  EXPECT_EQ(random.State(), 0x65AE7Au);
}

TEST(RandomTest, DrawsWithinOneSecondStillDiffer) {
  test::RecordingHost host;
  Random random(&host);
  std::set<uint32_t> low_bytes;
  // The clock stands still, so the low byte alone carries over between draws.
  for (int i = 0; i < 256; ++i) {
    random.RandomDraw(100, 0);
    low_bytes.insert(random.State() & 0xFF);
  }
  EXPECT_EQ(low_bytes.size(), 256u);
}

TEST(RandomTest, DrawStaysWithinItsRange) {
  test::RecordingHost host;
  Random random(&host);
  for (int i = 0; i < 1000; ++i) {
    host.time_of_day = i * 7;
    const int value = random.RandomDraw(23, 1);
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 23);
  }
}

}  // namespace
}  // namespace kelvara
