#include "host/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kelvara {
namespace {

constexpr int kRate = 48000;
constexpr double kTicksPerSample = kTicksPerSecond / kRate;

// At the loudest setting, so that every sample's height is easy to tell from silence.
ToneSynth Synth() { return ToneSynth(kRate, VolumeAmplitude(kMaxVolume)); }

Note Tone(double start, double length, int hz) {
  return Note{start, start + length, start + length, hz};
}

std::vector<int16_t> Render(ToneSynth& synth, double first_tick, int count, int buffer = 240) {
  std::vector<int16_t> samples(count);
  for (int at = 0; at < count; at += buffer) {
    const int n = std::min(buffer, count - at);
    synth.Render(samples.data() + at, n, first_tick + at * kTicksPerSample, kTicksPerSample);
  }
  return samples;
}

struct Sound {
  int first = -1;  // first and last sample that is not silent
  int last = -1;
  double frequency_hz = 0;
  int peak = 0;
};

// Where the samples sound, and the frequency from the mean spacing of their sign changes.
Sound Measure(const std::vector<int16_t>& samples) {
  Sound sound;
  std::vector<int> changes;
  int sign = 0;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    if (samples[i] == 0) continue;
    if (sound.first < 0) sound.first = i;
    sound.last = i;
    sound.peak = std::max(sound.peak, std::abs(int{samples[i]}));
    const int now = samples[i] > 0 ? 1 : -1;
    if (sign != 0 && now != sign) changes.push_back(i);
    sign = now;
  }
  if (changes.size() >= 2) {
    const double spacing =
        static_cast<double>(changes.back() - changes.front()) / (changes.size() - 1);
    sound.frequency_hz = kRate / (2 * spacing);
  }
  return sound;
}

TEST(ToneSynthTest, PlaysEachToneAtItsPitchAndForItsLength) {
  for (int hz : {100, 200, 300, 400, 896, 1000}) {
    ToneSynth synth = Synth();
    synth.Add(Tone(10.0, 9.0, hz));  // about half a second, from 10 ticks
    const Sound sound = Measure(Render(synth, 9.0, kRate));
    EXPECT_NEAR(sound.frequency_hz, hz, hz * 0.002) << hz;
    EXPECT_NEAR(sound.first, kRate * kSecondsPerTick, 2) << hz;
    EXPECT_NEAR(sound.last - sound.first, 9.0 * kRate * kSecondsPerTick, 2) << hz;
  }
}

TEST(ToneSynthTest, ModerateVolumeWithSoftEdges) {
  ToneSynth synth = Synth();
  synth.Add(Tone(1.0, 0.5, 300));
  const std::vector<int16_t> samples = Render(synth, 0.0, kRate / 10);
  const Sound sound = Measure(samples);
  EXPECT_GT(sound.peak, 32767 / 8);
  EXPECT_LT(sound.peak, 32767 / 3);
  // No step at the start or the end that would click.
  EXPECT_LT(std::abs(int{samples[sound.first]}), sound.peak / 4);
  EXPECT_LT(std::abs(int{samples[sound.last]}), sound.peak / 4);
}

// The naive square wave's edges fall between samples and alias into a rough buzz; softened
// edges stay inside the range of a plain wave and take at least two samples to cross.
TEST(ToneSynthTest, EdgesAreBandLimited) {
  ToneSynth synth = Synth();
  synth.Add(Tone(0.0, 18.0, 1000));
  const std::vector<int16_t> samples = Render(synth, 1.0, kRate / 2);
  const Sound sound = Measure(samples);
  int in_between = 0;
  for (int16_t sample : samples) {
    if (std::abs(int{sample}) < sound.peak * 9 / 10) ++in_between;
  }
  // Two edges a cycle, each with a sample or two on its slope.
  EXPECT_GE(in_between, 2 * 500 * 1);
}

// The energy of each harmonic of one period of samples: a small DFT, harmonic 0 the mean.
std::vector<double> Harmonics(const std::vector<int16_t>& period) {
  const auto n = static_cast<int>(period.size());
  std::vector<double> energy;
  for (int k = 0; k <= n / 2; ++k) {
    double re = 0;
    double im = 0;
    for (int i = 0; i < n; ++i) {
      const double angle = 2 * M_PI * k * i / n;
      re += period[i] * std::cos(angle);
      im -= period[i] * std::sin(angle);
    }
    energy.push_back(re * re + im * im);
  }
  return energy;
}

// A square wave whose rising and falling edges are both softened alike: one period sums to
// zero, it holds its odd harmonics only, and little of it lies near the top of the band.
TEST(ToneSynthTest, BothEdgesAreBandLimitedAlike) {
  for (int hz : {100, 300, 400, 1000}) {
    SCOPED_TRACE(hz);
    ToneSynth synth = Synth();
    synth.Add(Tone(0.0, 18.0, hz));
    const std::vector<int16_t> period = Render(synth, 2.0, kRate / hz);  // a whole period
    long sum = 0;
    for (int16_t sample : period) sum += sample;
    EXPECT_LT(std::abs(sum), static_cast<long>(period.size()));  // a mean within one step

    const std::vector<double> energy = Harmonics(period);
    double total = 0;
    double even = 0;
    double top = 0;
    for (std::size_t k = 0; k < energy.size(); ++k) {
      total += energy[k];
      if (k % 2 == 0) even += energy[k];
      if (static_cast<int>(k) * hz > 20000) top += energy[k];
    }
    EXPECT_LT(even, total * 1e-6);   // -60 dB
    EXPECT_LT(top, total * 1.6e-3);  // -28 dB above 20 kHz; a plain edge gives about -24 dB
  }
}

TEST(ToneSynthTest, SamplesDoNotDependOnHowTheOutputCutsBuffers) {
  ToneSynth whole = Synth();
  ToneSynth pieces = Synth();
  for (ToneSynth* synth : {&whole, &pieces}) {
    synth->Add(Tone(0.3, 0.2, 100));
    synth->Add(Tone(0.6, 0.3, 300));
  }
  EXPECT_EQ(Render(whole, 0.0, 4800, 4800), Render(pieces, 0.0, 4800, 97));
}

TEST(ToneSynthTest, ALaterToneTakesOverTheSpeaker) {
  ToneSynth synth = Synth();
  synth.Add(Tone(0.0, 10.0, 896));  // a bell
  synth.Add(Tone(2.0, 1.0, 100));
  const auto at = [](double tick) { return static_cast<int>(tick / kTicksPerSample); };
  const std::vector<int16_t> samples = Render(synth, 0.0, at(5.0));
  const Sound during = Measure({samples.begin() + at(2.1), samples.begin() + at(2.9)});
  const Sound after = Measure({samples.begin() + at(3.1), samples.end()});
  EXPECT_NEAR(during.frequency_hz, 100, 1);
  EXPECT_NEAR(after.frequency_hz, 896, 2);
}

TEST(ToneSynthTest, SilentAndFirstStart) {
  ToneSynth synth = Synth();
  EXPECT_TRUE(synth.Silent(0, 100));
  EXPECT_FALSE(synth.FirstStart().has_value());
  synth.Add(Tone(5.0, 1.0, 300));
  EXPECT_TRUE(synth.Silent(0, 5.0));
  EXPECT_FALSE(synth.Silent(5.5, 5.6));
  EXPECT_TRUE(synth.Silent(6.0, 7.0));
  EXPECT_EQ(synth.FirstStart(), 5.0);
}

// The level of a steady square wave, from the RMS of its samples.
double LevelDbfs(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t sample : samples) sum += static_cast<double>(sample) * sample;
  return 10 * std::log10(sum / samples.size() / (32767.0 * 32767.0));
}

TEST(VolumeTest, TheLoudestIsTheOldLevelAndTheDefaultSitsBesideOtherDesktopSounds) {
  struct Case {
    int volume;
    double dbfs;
  };
  for (const Case& c : {Case{kMaxVolume, -12.04}, Case{kDefaultVolume, -22.1}, Case{50, -30.1},
                        Case{10, -72.0}, Case{250, -12.04}}) {
    ToneSynth synth(kRate, VolumeAmplitude(c.volume));
    synth.Add(Tone(0.0, 18.0, 300));
    EXPECT_NEAR(LevelDbfs(Render(synth, 1.0, kRate / 2)), c.dbfs, 0.3) << c.volume;
  }
  for (int silent : {0, -5}) {
    ToneSynth synth(kRate, VolumeAmplitude(silent));
    synth.Add(Tone(0.0, 18.0, 300));
    EXPECT_EQ(Measure(Render(synth, 1.0, kRate / 2)).first, -1) << silent;
  }
}

// The game rings two bells for a refusal and goes on at once: a player must hear two beeps.
TEST(BellTimelineTest, BellsRungInARowSoundOneAfterTheOtherWithASilenceBetween) {
  BellTimeline bells;
  const Note first = bells.Ring(10.0);
  const Note second = bells.Ring(10.0);
  const Note third = bells.Ring(10.5);  // while the second still sounds
  for (const Note& bell : {first, second, third}) {
    EXPECT_EQ(bell.frequency_hz, kBellHz);
    EXPECT_DOUBLE_EQ(bell.sound_end_ticks - bell.start_ticks, kBellTicks);
  }
  EXPECT_DOUBLE_EQ(first.start_ticks, 10.0);
  EXPECT_DOUBLE_EQ(second.start_ticks, first.sound_end_ticks + kBellGapTicks);
  EXPECT_DOUBLE_EQ(third.start_ticks, second.sound_end_ticks + kBellGapTicks);
  // A bell rung after the silence sounds at once.
  EXPECT_DOUBLE_EQ(bells.Ring(third.end_ticks + 0.5).start_ticks, third.end_ticks + 0.5);

  ToneSynth synth = Synth();
  synth.Add(first);
  synth.Add(second);
  const auto at = [](double tick) { return static_cast<int>((tick - 9.0) / kTicksPerSample); };
  const std::vector<int16_t> samples = Render(synth, 9.0, at(second.end_ticks + 1));
  const Sound one = Measure({samples.begin(), samples.begin() + at(first.end_ticks)});
  const Sound gap = Measure({samples.begin() + at(first.sound_end_ticks) + 1,
                             samples.begin() + at(second.start_ticks) - 1});
  const Sound two = Measure({samples.begin() + at(second.start_ticks), samples.end()});
  EXPECT_NEAR(one.last - one.first, kBellTicks / kTicksPerSample, 2);
  EXPECT_EQ(gap.first, -1) << "no silence between the bells";
  EXPECT_NEAR(two.last - two.first, kBellTicks / kTicksPerSample, 2);
  EXPECT_NEAR(two.frequency_hz, kBellHz, 2);
}

constexpr double kDelay = 0.1;

TEST(SampleClockTest, FollowsTheClockBehindByTheDelay) {
  SampleClock clock(kRate, kDelay);
  const ToneSynth silence = Synth();
  EXPECT_DOUBLE_EQ(clock.NextBuffer(10.0, 240, silence), 10.0 - kDelay);
  // In silence each buffer stands where the clock says, whatever the output's pace.
  EXPECT_DOUBLE_EQ(clock.NextBuffer(10.3, 240, silence), 10.3 - kDelay);
}

TEST(SampleClockTest, KeepsThePitchOfASoundingToneAgainstADriftingClock) {
  SampleClock clock(kRate, kDelay);
  ToneSynth synth = Synth();
  synth.Add(Tone(9.0, 5.0, 300));
  const double first = clock.NextBuffer(10.0, 240, synth);
  const double buffer_ticks = 240 * kTicksPerSample;
  // The output runs 3 % slow against the clock: the buffers still follow one another.
  EXPECT_DOUBLE_EQ(clock.NextBuffer(10.0 + 1.03 * buffer_ticks, 240, synth), first + buffer_ticks);
  // Far off (a stalled output), it is put back on the clock at once.
  EXPECT_DOUBLE_EQ(clock.NextBuffer(12.0, 240, synth), 12.0 - kDelay);
}

// A note added a little after its start, when a buffer of silence over that start has been
// played, sounds whole; one that starts before that silence began is not played again.
TEST(SampleClockTest, ANoteAddedLateAfterASilenceStartsWhole) {
  SampleClock clock(kRate, kDelay);
  ToneSynth synth = Synth();
  const double buffer_ticks = 240 * kTicksPerSample;
  const double first = clock.NextBuffer(10.0, 240, synth);
  synth.Add(Tone(first + buffer_ticks / 2, 0.2, 896));
  EXPECT_DOUBLE_EQ(clock.NextBuffer(10.0 + buffer_ticks, 240, synth), first + buffer_ticks / 2);

  // A note that starts before the silence began, over a tone already played, is not.
  SampleClock after_a_tone(kRate, kDelay);
  ToneSynth tones = Synth();
  const double sounding = 10.0 - kDelay;
  tones.Add(Tone(sounding, buffer_ticks / 2, 300));
  ASSERT_DOUBLE_EQ(after_a_tone.NextBuffer(10.0, 240, tones), sounding);
  const double silent = after_a_tone.NextBuffer(10.0 + buffer_ticks, 240, tones);
  tones.Add(Tone(sounding + buffer_ticks / 4, 0.2, 896));
  EXPECT_DOUBLE_EQ(after_a_tone.NextBuffer(10.0 + 2 * buffer_ticks, 240, tones),
                   silent + buffer_ticks);
}

TEST(SampleClockTest, ANewOutputStartsWithTheToneItWasOpenedFor) {
  SampleClock clock(kRate, kDelay);
  ToneSynth synth = Synth();
  synth.Add(Tone(10.0, 0.2, 100));
  // Opening took a while: the clock is past the tone's start by now.
  EXPECT_DOUBLE_EQ(clock.NextBuffer(10.3, 240, synth), 10.0);
  clock.Restart();
  // But a tone from long ago is not played late.
  EXPECT_DOUBLE_EQ(clock.NextBuffer(30.0, 240, synth), 30.0 - kDelay - 0.05 * kTicksPerSecond);
}

}  // namespace
}  // namespace kelvara
