// The window's sound through SDL's file output, which stands in for a sound card: it writes
// what it plays, in real time. These tests wait for the file to hold what they look at, and
// measure any lateness against the host's own clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/audio_out.h"
#include "host/tone_synth.h"
#include "sound_samples.h"

namespace kelvara {
namespace {

constexpr int kSampleRate = 48000;

double TicksSince(AudioOut::Clock::time_point start) {
  return std::chrono::duration<double>(AudioOut::Clock::now() - start).count() * kTicksPerSecond;
}

std::vector<int16_t> Samples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t sample = 0;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  return samples;
}

#ifdef _WIN32
int setenv(const char* name, const char* value, int /*overwrite*/) {
  return _putenv_s(name, value);
}
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

class AudioOutSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.string().c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove(file_);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  // Waits until the output has written a third of a second since it opened, far past a tone
  // that starts as it opens (SDL writes the file in blocks, so its size lags behind). The
  // deadline is one only a hang reaches.
  void WaitForTheOutput(double seconds = 1.0 / 3) {
    const auto until = AudioOut::Clock::now() + std::chrono::seconds(60);
    while (Written() < seconds) {
      ASSERT_LT(AudioOut::Clock::now(), until) << "the output wrote no " << seconds << " s in 60 s";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // What the output has written so far, in seconds. (Its samples can be read only once it
  // has closed the file: Windows lets no one else read a file SDL's output has open.)
  double Written() {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file_, error);
    return error ? 0 : static_cast<double>(bytes / sizeof(int16_t)) / kSampleRate;
  }

  const std::filesystem::path file_ = std::filesystem::temp_directory_path() /
                                      ("kelvara_audio_" + std::to_string(::getpid()) + ".raw");
};

TEST_F(AudioOutSoundTest, SleepsInSilenceAndWakesWholeForTheNextTone) {
  const auto start = AudioOut::Clock::now();
  {
    AudioOut audio(start, VolumeAmplitude(kDefaultVolume));
    ASSERT_TRUE(audio.SleepTick().has_value());
    audio.Idle(*audio.SleepTick() - 1);
    EXPECT_TRUE(audio.SleepTick().has_value()) << "asleep before its time";
    audio.Idle(*audio.SleepTick());
    EXPECT_FALSE(audio.SleepTick().has_value());
    // Asleep, nothing of SDL's audio runs: some back-ends wake many times a second while it is
    // up, even with no output open.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);

    const double now = TicksSince(start);
    audio.Add(Note{now, now + 0.5, now + 0.5, 300});
    ASSERT_TRUE(audio.SleepTick().has_value()) << "not woken by a tone";
    WaitForTheOutput();
  }
  // The output opened afresh for the tone (its file too) and played all of it.
  EXPECT_NEAR(SignChanges(Samples(file_)), 2 * 300 * 0.5 / kTicksPerSecond, 2);
}

// A tone that wakes the output plays alone and on time, whatever was left unplayed when the
// output went to sleep (as when a replay runs faster than the clock): its lead-in is at most
// the output's delay and the time the waking took, on the host's clock.
TEST_F(AudioOutSoundTest, TheFirstToneAfterASleepStartsAloneAsTheOutputOpens) {
  // (The tick clock started a while ago, as in a game.)
  const auto start = AudioOut::Clock::now() - std::chrono::seconds(10);
  AudioOut audio(start, VolumeAmplitude(kDefaultVolume));
  ASSERT_TRUE(audio.SleepTick().has_value());
  audio.Idle(*audio.SleepTick());
  // A long tone, begun a second ago, that the output sleeps through.
  double now = TicksSince(start);
  audio.Add(Note{now - kTicksPerSecond, now + 2, now + 2, 440});
  ASSERT_TRUE(audio.SleepTick().has_value());
  audio.Idle(*audio.SleepTick());
  ASSERT_FALSE(audio.SleepTick().has_value());

  now = TicksSince(start);
  const auto before = AudioOut::Clock::now();
  audio.Add(Note{now, now + 0.5, now + 0.5, 300});
  const auto woken = AudioOut::Clock::now();
  ASSERT_TRUE(audio.SleepTick().has_value());
  WaitForTheOutput();
  if (HasFatalFailure()) return;
  audio.Idle(*audio.SleepTick());

  const std::vector<int16_t> samples = Samples(file_);
  std::size_t lead_in = 0;
  while (lead_in < samples.size() && samples[lead_in] == 0) ++lead_in;
  ASSERT_LT(lead_in, samples.size()) << "no tone in " << samples.size() << " samples";
  // The output's delay is one and a half of its 8 ms buffers; a buffer more for the one the
  // tone came in.
  const double allowed_ms = 2.5 * 8 + Milliseconds(woken - before);
  const double lead_in_ms = 1000.0 * static_cast<double>(lead_in) / kSampleRate;
  EXPECT_LE(lead_in_ms, allowed_ms)
      << "the tone started " << lead_in_ms << " ms into the output, which opened for it in "
      << Milliseconds(woken - before) << " ms";
  EXPECT_NEAR(SignChanges(samples), 2 * 300 * 0.5 / kTicksPerSecond, 2)
      << "not the 300 Hz tone alone";
}

// A seek runs the game again from its start: the tones the run before had queued are not
// played on the new run's clock.
TEST_F(AudioOutSoundTest, ARestartedClockDropsTheTonesOfTheRunBefore) {
  const auto start = AudioOut::Clock::now();
  {
    AudioOut audio(start, VolumeAmplitude(kDefaultVolume));
    // The output is under way, however long it took to open.
    WaitForTheOutput();
    if (HasFatalFailure()) return;
    const double written = Written();
    const double now = TicksSince(start);
    audio.Add(Note{now + 2, now + 3, now + 3, 440});
    audio.Restart(start);
    // A second more of the output is far past the tone's time, however far behind it runs.
    WaitForTheOutput(written + 1);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(SignChanges(Samples(file_)), 0) << "the tone queued before the restart was played";
}

}  // namespace
}  // namespace kelvara
