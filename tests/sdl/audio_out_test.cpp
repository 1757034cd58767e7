#include "host/sdl/audio_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/tone_synth.h"

namespace kelvara {
namespace {

using std::chrono::milliseconds;

double TicksSince(AudioOut::Clock::time_point start) {
  return std::chrono::duration<double>(AudioOut::Clock::now() - start).count() * kTicksPerSecond;
}

// Sign changes of the samples: a 300 Hz tone of 0.5 ticks has about 16.
int SignChanges(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t sample = 0;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  int changes = 0;
  int sign = 0;
  for (int16_t value : samples) {
    if (value == 0) continue;
    const int now = value > 0 ? 1 : -1;
    if (sign != 0 && now != sign) ++changes;
    sign = now;
  }
  return changes;
}

#ifdef _WIN32
// Windows' C library has _putenv_s in place of setenv and unsetenv.
int setenv(const char* name, const char* value, int /*overwrite*/) {
  return _putenv_s(name, value);
}
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

// SDL's file output stands in for a sound card: it writes what it plays, in real time.
TEST(AudioOutTest, SleepsInSilenceAndWakesWholeForTheNextTone) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("kelvara_audio_" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.string().c_str(), 1);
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
    std::this_thread::sleep_for(milliseconds(150));
  }
  // The output opened afresh for the tone (its file too) and played all of it.
  EXPECT_NEAR(SignChanges(file), 2 * 300 * 0.5 / kTicksPerSecond, 2);
  std::filesystem::remove(file);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

TEST(AudioOutTest, WithoutAnOutputPlaysSilentlyAndSaysSoOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  {
    AudioOut audio(AudioOut::Clock::now(), VolumeAmplitude(kDefaultVolume));
    EXPECT_FALSE(audio.SleepTick().has_value());
    audio.Add(Note{0, 1, 1, 300});
    audio.OnDeviceAdded();
    audio.Add(Note{1, 2, 2, 300});
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U) << "SDL's audio kept up with no output to play";
  }
  const std::string said = testing::internal::GetCapturedStderr();
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(said.rfind("kelvara: no sound: ", 0), 0U) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST(AudioOutTest, AtVolumeZeroNoOutputIsOpenedAndNothingIsSaid) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  {
    AudioOut audio(AudioOut::Clock::now(), VolumeAmplitude(0));
    EXPECT_FALSE(audio.SleepTick().has_value());
    audio.Add(Note{0, 1, 1, 300});
  }
  const std::string said = testing::internal::GetCapturedStderr();
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace kelvara
