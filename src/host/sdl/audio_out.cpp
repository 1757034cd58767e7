#include "host/sdl/audio_out.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <utility>

#include "host/sdl/bounded_call.h"
#include "host/sdl/quiet_stderr.h"
#include "host/tone_synth.h"

namespace kelvara {
namespace {

constexpr int kSampleRate = 48000;
// 8 ms buffers (a whole number of milliseconds, which SDL's file output needs to keep pace),
// and a delay of one and a half buffers: 12 ms, and with what the sound server holds (SDL asks
// it for no more than a buffer) 20 ms from the game to the ear. The sound server's work goes
// with the number of buffers: at 5 ms, PulseAudio woke about 3,500 times a second for the
// game's stream, at 8 ms about 1,000.
constexpr int kBufferSamples = 384;
constexpr double kDelayTicks = 1.5 * kBufferSamples / kSampleRate * kTicksPerSecond;
// Silence after which the output is closed until the next tone: the sound server runs the
// stream all the while it is open (SDL feeds it silence), and opening it again takes a few
// milliseconds.
constexpr double kSleepTicks = 1.0 * kTicksPerSecond;
// How long closing an output may take before the program leaves it behind.
constexpr auto kCloseTimeout = std::chrono::milliseconds(500);

}  // namespace

// What the audio thread and the game share. It outlives the AudioOut when an output will not
// close, because that output's thread may still call back into it.
struct AudioOut::Shared {
  Shared(Clock::time_point start_time, double amplitude_value)
      : start(start_time), amplitude(amplitude_value) {}

  static void Callback(void* userdata, Uint8* stream, int length) {
    auto* shared = static_cast<Shared*>(userdata);
    const int count = length / static_cast<int>(sizeof(int16_t));
    std::lock_guard lock(shared->mutex);
    const double now =
        std::chrono::duration<double>(Clock::now() - shared->start).count() * kTicksPerSecond;
    const double first = shared->clock.NextBuffer(now, count, shared->synth);
    shared->synth.Render(reinterpret_cast<int16_t*>(stream), count, first,
                         shared->clock.TicksPerSample());
  }

  Clock::time_point start;
  double amplitude;
  std::mutex mutex;
  ToneSynth synth{kSampleRate, amplitude};
  SampleClock clock{kSampleRate, kDelayTicks};
};

AudioOut::AudioOut(Clock::time_point start, double amplitude, Opening opening)
    : shared_(std::make_unique<Shared>(start, amplitude)) {
  if (!(amplitude > 0)) return;
  if (opening == Opening::kAtOnce && !OpenServer() && StartSubsystem()) Open();
  if (state_ == State::kNone) Sleep();
}

bool AudioOut::StartSubsystem() {
  if (subsystem_) return true;
  int failed = 0;
  {
    const QuietStandardError quiet;
    failed = SDL_InitSubSystem(SDL_INIT_AUDIO);
  }
  if (failed != 0) {
    SayOnce(SDL_GetError());
    return false;
  }
  subsystem_ = true;
  return true;
}

bool AudioOut::OpenServer() {
  if (!server_wanted_) return false;
  pulse_ = PulseOut::Connect(shared_->start, shared_->amplitude);
  if (pulse_ == nullptr) {
    server_wanted_ = false;
    return false;
  }
  state_ = State::kServer;
  return true;
}

void AudioOut::CloseServer() {
  if (pulse_ == nullptr) return;
  // A server that hangs holds the connection's thread: it is left behind, as a stuck
  // output is.
  if (!pulse_->Close(kCloseTimeout)) (void)pulse_.release();
  pulse_.reset();
}

void AudioOut::Restart(Clock::time_point start) {
  // The ticks of the run before mean nothing on the new clock: its tones still to come would
  // sound at their old ticks in the new run, and its silence would be counted from them.
  quiet_from_tick_ = 0;
  retry_from_tick_ = 0;
  if (pulse_ != nullptr) pulse_->Restart(start);
  std::lock_guard lock(shared_->mutex);
  shared_->start = start;
  shared_->clock.Restart();
  shared_->synth = ToneSynth(kSampleRate, shared_->amplitude);
}

AudioOut::~AudioOut() {
  CloseServer();
  Close();
  if (state_ == State::kStuck) {
    // The output's thread may still run: leave it what it points to, and leave SDL's audio
    // alone, whose shutdown would wait for that thread.
    (void)shared_.release();
    return;
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::Add(const Note& note) {
  if (state_ == State::kServer) {
    if (!pulse_->Failed()) {
      pulse_->Add(note);
      return;
    }
    // The server went away: SDL's output from now on (or silence, said once).
    CloseServer();
    server_wanted_ = false;
    state_ = State::kNone;
    Sleep();
  }
  if (state_ == State::kAsleep && !Wake(note)) return;
  if (state_ != State::kOpen) return;
  quiet_from_tick_ = std::max(quiet_from_tick_, note.end_ticks);
  std::lock_guard lock(shared_->mutex);
  shared_->synth.Add(note);
}

bool AudioOut::Wake(const Note& note) {
  // An output that could not be opened is tried again only after a silence as long as the
  // one that puts an open output to sleep, so that a machine without one is not probed at
  // every tone.
  if (note.start_ticks < retry_from_tick_) {
    retry_from_tick_ = std::max(retry_from_tick_, note.end_ticks + kSleepTicks);
    return false;
  }
  if (OpenServer()) return true;
  if (StartSubsystem()) Open();
  if (state_ == State::kOpen) return true;
  retry_from_tick_ = note.end_ticks + kSleepTicks;
  Sleep();
  return false;
}

void AudioOut::Sleep() {
  // Some back-ends keep a thread of their own while the audio subsystem is up (ALSA's watch
  // for devices plugged in wakes ten times a second), so a game waiting for a move lets it go
  // as well; the next tone starts it again, in a few milliseconds.
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
  state_ = State::kAsleep;
}

std::optional<double> AudioOut::SleepTick() const {
  if (state_ == State::kServer) return pulse_->CorkTick();
  if (state_ != State::kOpen) return std::nullopt;
  return quiet_from_tick_ + kSleepTicks;
}

void AudioOut::Idle(double now_ticks) {
  if (state_ == State::kServer) {
    pulse_->Idle(now_ticks);
    return;
  }
  if (state_ != State::kOpen || now_ticks < quiet_from_tick_ + kSleepTicks) return;
  Close();
  if (state_ != State::kStuck) Sleep();
}

void AudioOut::Open() {
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = &Shared::Callback;
  wanted.userdata = shared_.get();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->clock.Restart();
    shared_->synth = ToneSynth(kSampleRate, shared_->amplitude);
  }
  {
    const QuietStandardError quiet;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  }
  if (device_ == 0) {
    state_ = State::kNone;
    SayOnce(SDL_GetError());
    return;
  }
  state_ = State::kOpen;
  SDL_PauseAudioDevice(device_, 0);
}

void AudioOut::Close() {
  if (state_ != State::kOpen) return;
  state_ = State::kNone;
  const SDL_AudioDeviceID device = std::exchange(device_, 0);
  // An output that hangs must not hang the game, least of all when it ends: close it on a
  // thread of its own and stop waiting for it after a while.
  if (!FinishesWithin(kCloseTimeout, [device] { SDL_CloseAudioDevice(device); }))
    state_ = State::kStuck;
}

void AudioOut::OnDeviceRemoved(SDL_AudioDeviceID device) {
  if (state_ != State::kOpen || device != device_) return;
  Close();
  if (state_ == State::kNone) Open();
  if (state_ == State::kNone) Sleep();
}

void AudioOut::OnDeviceAdded() {
  if (subsystem_ && state_ == State::kNone) Open();
}

void AudioOut::SayOnce(const char* what) {
  if (said_) return;
  said_ = true;
  std::cerr << "kelvara: no sound: " << what << '\n';
}

}  // namespace kelvara
