#include "host/sdl/audio_out.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/tone_synth.h"

namespace kelvara {
namespace {

#ifdef _WIN32
// Windows' C library has _putenv_s in place of setenv and unsetenv.
int setenv(const char* name, const char* value, int /*overwrite*/) {
  return _putenv_s(name, value);
}
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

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

// Headphones pulled out: the output in use goes away, and the default one is opened in its
// place; another device's going away changes nothing. SDL's file output takes the name of its
// file at each opening, so a new name tells whether an output was opened again.
TEST(AudioOutTest, AnOutputThatGoesAwayIsReplacedAndAnotherIsLetBe) {
  const auto file = [](const char* which) {
    return std::filesystem::temp_directory_path() /
           ("kelvara_" + std::string(which) + "_" + std::to_string(::getpid()) + ".raw");
  };
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file("first").string().c_str(), 1);
  {
    AudioOut audio(AudioOut::Clock::now(), VolumeAmplitude(kDefaultVolume));
    ASSERT_TRUE(std::filesystem::exists(file("first"))) << "no output opened";
    setenv("SDL_DISKAUDIOFILE", file("second").string().c_str(), 1);
    SDL_AudioDeviceID in_use = 0;
    for (SDL_AudioDeviceID id = 1; id < 64 && in_use == 0; ++id) {
      if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) in_use = id;
    }
    ASSERT_NE(in_use, 0U);
    audio.OnDeviceRemoved(in_use + 1);
    EXPECT_FALSE(std::filesystem::exists(file("second")))
        << "another device's going away opened the output again";
    audio.OnDeviceRemoved(in_use);
    EXPECT_TRUE(std::filesystem::exists(file("second")))
        << "no output opened in place of the one gone";
    EXPECT_TRUE(audio.SleepTick().has_value());
  }
  std::filesystem::remove(file("first"));
  std::filesystem::remove(file("second"));
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
}  // namespace kelvara
