#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/machine.h"
#include "host/picture.h"
#include "host/present_schedule.h"
#include "host/program_signals.h"
#include "host/replay_clock.h"
#include "host/script_recorder.h"
#include "host/sdl/audio_out.h"
#include "host/sdl/keys.h"
#include "host/sdl/window.h"
#include "host/time_of_day.h"

namespace kelvara {
namespace {

using Clock = std::chrono::steady_clock;

int LocalTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// A seek lets the window answer only this often: it is over long before.
constexpr double kSeekPollSeconds = 0.25;

class SdlHost final : public Host {
 public:
  explicit SdlHost(const SdlHostOptions& options)
      : start_(Clock::now()),
        mouse_(options.mouse),
        start_time_of_day_(options.time_of_day_seconds.value_or(LocalTimeOfDay())),
        record_(options.record),
        replay_(options.replay),
        speed_(options.speed),
        seeks_(options.placements, std::nullopt),
        save_folder_(options.save_folder),
        // A replay may seek back, and the game it records then is made again from the start:
        // the recording waits in memory until the player takes over (or the game ends).
        buffering_(record_ != nullptr && !replay_.empty()),
        audio_(start_, VolumeAmplitude(options.volume),
               !options.replay.empty() && options.speed == 0 ? AudioOut::Opening::kAtTheFirstTone
                                                             : AudioOut::Opening::kAtOnce) {
    // Keys come as key presses only: an input method left running could swallow them.
    SDL_StopTextInput();
    // An end signal wakes the event queue's wait as a click on the window's close box does.
    SetEndSignalWaker([] {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
  }

  // The sound output is closed (within its bounded wait) before the window goes: SDL's
  // audio thread left running while the window is taken down can wake the event queue of
  // a window that is already gone, and X then ends the game with status 1.
  ~SdlHost() override { SetEndSignalWaker(nullptr); }
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // The tick count starts with the program, as in the headless host, however long the window
  // and the sound took to open.
  // Every run of the game starts here: the first, and each one a seek starts again.
  void Attach(Machine& machine) override {
    machine_ = &machine;
    seeks_.Started();
    if (record_ != nullptr) {
      buffer_.clear();
      recorder_.emplace([this](std::string_view lines) { Record(lines); }, start_time_of_day_,
                        mouse_);
    }
    // The recorder, when there is one, records the replay's input too, so that the game taken
    // over is recorded whole. As fast as it goes, the window answers at every wait on the
    // clock; a seek plays at once, silently and without a picture, to its moment.
    const bool seeking = seeks_.Seeking();
    if (!replay_.empty() && (runs_ == 0 || seeking)) {
      clock_ = ReplayClock(replay_, mouse_, seeking ? 0 : speed_, seeking ? kSeekPollSeconds : 0,
                           recorder_ ? &*recorder_ : nullptr);
    }
    ++runs_;
    bells_ = BellTimeline();
    // Each run has a clock and a screen of its own: what the earlier one presented, and when
    // by its clock, says nothing of this one's.
    schedule_ = PresentSchedule();
    blink_on_picture_.drawn = false;
    blink_off_picture_.drawn = false;
    start_ = Clock::now();
    audio_.Restart(start_);
    // A seek says where it stands once it has landed.
    if (!seeking) ShowTitle();
  }

  uint32_t TickCount() override { return clock_.TickCount(Seconds(start_)); }
  double TickTime() override { return clock_.TickTime(Seconds(start_)); }
  int TimeOfDaySeconds() override { return TimeOfDayAfter(start_time_of_day_, TickCount()); }
  int MouseButtons() override { return mouse_ ? 2 : 0; }

  void WaitForTick() override;
  void WaitForInput() override;
  void WaitForTime(double tick_time) override;

  void OnNote(const Note& note) override { Play(note); }
  void OnBell() override { Play(bells_.Ring(TickTime())); }
  void OnPlacement(bool red, int column, int row, int flips) override {
    seeks_.Placed(red, column, row, flips);
  }
  // The recording kept back during a replay is written whole when the game ends.
  void OnExit(int /*status*/) override { WriteRecording(); }

 private:
  void Record(std::string_view lines) {
    if (buffering_) {
      buffer_ += lines;
      return;
    }
    record_->write(lines.data(), static_cast<std::streamsize>(lines.size()));
    record_->flush();
  }
  void WriteRecording() {
    if (!buffering_) return;
    buffering_ = false;
    Record(buffer_);
    buffer_.clear();
    buffer_.shrink_to_fit();
  }
  // A wait starts: a seek asked for starts the game again; a placement's moment lands a seek
  // there, paused.
  void AtWait();
  // From the replay's keys.
  void Pause(bool paused);
  void TakeOver();
  // The replay has ended (taken over, or used up): the recording is written on as the player
  // plays, and the saved game is the player's again.
  void Ended();
  // The title bar says where a replay stands: "Kelvara: move 34 of 112, paused".
  void ShowTitle();

  [[nodiscard]] static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  }
  [[nodiscard]] static Clock::time_point After(Clock::time_point from, double ticks) {
    return from + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(ticks * kSecondsPerTick));
  }
  // The sound output's clock runs in real ticks since the start: a replay's tones are
  // shorter by its speed, at their own pitch; as fast as it goes it plays none.
  void Play(Note note) {
    if (clock_.Silent()) return;
    note.start_ticks = clock_.RealTicks(note.start_ticks);
    note.sound_end_ticks = clock_.RealTicks(note.sound_end_ticks);
    note.end_ticks = clock_.RealTicks(note.end_ticks);
    audio_.Add(note);
  }
  void IdleAudio() { audio_.Idle(Seconds(start_) * kTicksPerSecond); }
  // Sleeps until the game's clock reaches the tick, handling events. In a replay the clock
  // stands still between the waits, as the headless host's does, and then stands at the tick.
  void SleepUntil(double tick);
  // A wait on the clock has ended: the replay's and the recording's input of it.
  void ClockWaitEnded();
  void ReplayInput();
  // Sleeps until an event comes or the deadline passes, then handles every waiting event.
  void Sleep(std::optional<Clock::time_point> deadline);
  void Handle(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key);
  void HandleButton(const SDL_MouseButtonEvent& button);
  // Presents when the schedule says so; returns when to ask it again at the latest.
  std::optional<Clock::time_point> PresentIfChanged();
  void Draw(bool blink_on);

  Clock::time_point start_;
  bool mouse_;
  int start_time_of_day_;
  std::ostream* record_;                    // where the recording goes, or none
  std::optional<ScriptRecorder> recorder_;  // one for each run of the game
  std::string replay_;                      // the recording's lines, for every run a seek starts
  int speed_;                               // the replay's speed, kept across seeks
  ReplaySeeks seeks_;
  std::filesystem::path save_folder_;
  bool buffering_;  // the recording waits in buffer_
  std::string buffer_;
  int runs_ = 0;  // the runs of the game so far
  ReplayClock clock_;
  Window window_;
  AudioOut audio_;
  BellTimeline bells_;
  Machine* machine_ = nullptr;

  struct Picture {
    std::vector<uint32_t> pixels;
    bool drawn = false;
    uint64_t screen_version = 0;
    uint64_t mouse_version = 0;
  };
  Picture blink_on_picture_;
  Picture blink_off_picture_;
  PresentSchedule schedule_;
};

// Returns only once the tick count has moved on, as the headless host does, so that the game
// sees the same ticks in both and a recorded session replays exactly. Input that comes
// meanwhile goes into the keyboard buffer and the mouse driver at once.
void SdlHost::WaitForTick() {
  EndIfSignalled();
  AtWait();
  SleepUntil(clock_.WaitEnd(Seconds(start_)));
  ClockWaitEnded();
}

// Sleeps until the moment itself (the end of the note queue), so that the game goes on when
// the tone has ended, as in the headless host, not at the next tick. It returns only then, so
// that each wait on the clock ends once, as the recording counts them.
void SdlHost::WaitForTime(double tick_time) {
  EndIfSignalled();
  AtWait();
  SleepUntil(clock_.WaitEnd(Seconds(start_), tick_time));
  ClockWaitEnded();
}

void SdlHost::SleepUntil(double tick) {
  while (true) {
    const ReplayClock::Step step = clock_.Toward(tick, Seconds(start_));
    // However fast a replay plays, the window still answers between the waits.
    if (step.poll) {
      Sleep(Clock::now());
      seeks_.RestartIfAsked();
    }
    if (step.reached) break;
    Clock::time_point deadline = start_ + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(step.wake));
    if (const auto present_due = PresentIfChanged()) deadline = std::min(deadline, *present_due);
    Sleep(deadline);
    seeks_.RestartIfAsked();
  }
  PresentIfChanged();
  IdleAudio();
}

void SdlHost::ClockWaitEnded() {
  clock_.ClockWaitEnded(*machine_, Seconds(start_));
  if (recorder_) {
    recorder_->ClockWaitEnds(static_cast<uint32_t>(clock_.OnTimeTick()), TickCount(),
                             machine_->mouse);
  }
}

void SdlHost::WaitForInput() {
  EndIfSignalled();
  AtWait();
  if (clock_.Replaying()) {
    ReplayInput();
    return;
  }
  std::optional<Clock::time_point> deadline = PresentIfChanged();
  const auto earliest = [&](std::optional<Clock::time_point> when) {
    if (when && (!deadline || *when < *deadline)) deadline = when;
  };
  if (const auto sleep = audio_.SleepTick()) earliest(After(start_, *sleep));
  Sleep(deadline);
  clock_.InputWaitEnded(Seconds(start_));
  PresentIfChanged();
  IdleAudio();
  if (recorder_) recorder_->InputWaitEnds(TickTime(), machine_->mouse);
}

void SdlHost::ReplayInput() {
  const std::optional<double> when = clock_.InputMoment(Seconds(start_));
  if (!when) {
    // The recording is used up: the player has the game.
    Ended();
    return;
  }
  SleepUntil(*when);
  // Esc may have ended the replay meanwhile.
  if (!clock_.Replaying()) return;
  clock_.HandOver(*machine_, Seconds(start_));
  if (recorder_) recorder_->InputWaitEnds(TickTime(), machine_->mouse);
}

void SdlHost::Sleep(std::optional<Clock::time_point> deadline) {
  SDL_Event event;
  const int result =
      deadline ? SDL_WaitEventTimeout(&event, MillisecondsUntil(*deadline)) : SDL_WaitEvent(&event);
  if (result == 0) return;
  Handle(event);
  while (SDL_PollEvent(&event) != 0) Handle(event);
}

void SdlHost::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      EndIfSignalled();
      throw ProgramEnd{0};
    case SDL_WINDOWEVENT:
      window_.Invalidate();
      schedule_.Invalidate();
      break;
    case SDL_KEYDOWN:
      HandleKey(event.key);
      break;
    case SDL_MOUSEMOTION:
      // The replay moves the pointer itself.
      if (mouse_ && machine_ != nullptr && !clock_.Replaying()) {
        const ScreenPixel pixel = window_.PixelAt(event.motion.x, event.motion.y);
        machine_->mouse.MoveTo(pixel.x, pixel.y);
        const Point at = machine_->mouse.MouseGetPosition();
        if (recorder_) recorder_->Pointer(at.x, at.y);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      HandleButton(event.button);
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture == 0) audio_.OnDeviceRemoved(event.adevice.which);
      break;
    case SDL_AUDIODEVICEADDED:
      if (event.adevice.iscapture == 0) audio_.OnDeviceAdded();
      break;
    default:
      break;
  }
}

void SdlHost::HandleKey(const SDL_KeyboardEvent& key) {
  const SDL_Keycode keycode = key.keysym.sym;
  const Uint16 modifiers = key.keysym.mod;
  if (IsFullscreenToggle(keycode, modifiers)) {
    if (key.repeat == 0) window_.ToggleFullscreen();
    schedule_.Invalidate();
    return;
  }
  // A replay takes only its own keys: Esc ends it and hands the game over at once, at any
  // moment; Left and Right step a placement back and on, Home and End go to the start and
  // to the last one, Space pauses and plays on. A held arrow steps on as it repeats.
  if (clock_.Replaying()) {
    const int from = seeks_.From();
    if (keycode == SDLK_ESCAPE && key.repeat == 0) TakeOver();
    if (keycode == SDLK_LEFT) seeks_.Seek(from - 1);
    if (keycode == SDLK_RIGHT) seeks_.Seek(from + 1);
    if (keycode == SDLK_HOME && key.repeat == 0) seeks_.Seek(0);
    if (keycode == SDLK_END && key.repeat == 0) seeks_.Seek(seeks_.Count());
    if (keycode == SDLK_SPACE && key.repeat == 0) Pause(!seeks_.Paused());
    return;
  }
  const std::optional<Key> typed = TranslateKey(keycode, key.keysym.scancode, modifiers);
  if (!typed || machine_ == nullptr) return;
  // Held keys repeat as the PC's typematic did: every repeat is one more key in the buffer.
  machine_->keyboard.Push(*typed);
  if (recorder_) recorder_->Key(*typed);
}

void SdlHost::HandleButton(const SDL_MouseButtonEvent& button) {
  if (!mouse_ || machine_ == nullptr || clock_.Replaying()) return;
  int index = -1;
  if (button.button == SDL_BUTTON_LEFT) index = 0;
  if (button.button == SDL_BUTTON_RIGHT) index = 1;
  if (index < 0) return;
  // The press counts where the driver's pointer is, which is where the player sees it.
  machine_->mouse.Press(index);
  if (recorder_) {
    const Point at = machine_->mouse.MouseGetPosition();
    recorder_->Click(at.x, at.y, index);
  }
}

void SdlHost::AtWait() {
  seeks_.RestartIfAsked();
  const bool seeking = seeks_.Seeking();
  if (!seeks_.Moment(clock_, Seconds(start_), speed_)) return;
  // The picture was not kept up while the seek ran. It is shown before the title bar says
  // where the replay stands, so that the title never tells of a picture not yet shown.
  if (seeking) {
    schedule_.Invalidate();
    PresentIfChanged();
  }
  if (seeks_.TakeOverDue()) {
    TakeOver();
    return;
  }
  ShowTitle();
}

void SdlHost::Pause(bool paused) {
  seeks_.Pause(paused, clock_, Seconds(start_));
  ShowTitle();
}

void SdlHost::TakeOver() {
  // A seek under way lands first: the game is taken over where it was asked to be.
  if (!seeks_.TakeOverNow()) return;
  clock_.TakeOver(Seconds(start_));
  Ended();
}

void SdlHost::Ended() {
  seeks_.Ended();
  WriteRecording();
  if (seeks_.Sought() && machine_ != nullptr) machine_->files.SetFolder(save_folder_);
  ShowTitle();
}

void SdlHost::ShowTitle() {
  std::string title = "Kelvara";
  if (clock_.Replaying()) {
    title += ": move " + std::to_string(seeks_.Passed()) + " of " + std::to_string(seeks_.Count()) +
             (seeks_.Paused() ? ", paused" : ", playing");
  }
  window_.SetTitle(title);
}

std::optional<Clock::time_point> SdlHost::PresentIfChanged() {
  // A seek shows only where it lands.
  if (machine_ == nullptr || seeks_.Seeking()) return std::nullopt;
  PresentInputs inputs;
  inputs.now = Seconds(start_);
  inputs.screen_version = machine_->screen.Version();
  inputs.pointer_version = machine_->mouse.Version();
  inputs.blinking = HasBlinkingText(*machine_);
  const PresentDecision decision = schedule_.Decide(inputs);
  if (decision.present) Draw(decision.blink_on);
  if (!decision.next) return std::nullopt;
  return start_ +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*decision.next));
}

// A blinking cursor alternates between two pictures: each is drawn once and kept until the
// screen or the pointer changes.
void SdlHost::Draw(bool blink_on) {
  Picture& picture = blink_on ? blink_on_picture_ : blink_off_picture_;
  const uint64_t screen_version = machine_->screen.Version();
  const uint64_t mouse_version = machine_->mouse.Version();
  if (!picture.drawn || picture.screen_version != screen_version ||
      picture.mouse_version != mouse_version) {
    PictureOptions options;
    options.blink_on = blink_on;
    RenderPicture(*machine_, options, picture.pixels);
    picture.drawn = true;
    picture.screen_version = screen_version;
    picture.mouse_version = mouse_version;
  }
  window_.Present(picture.pixels);
}

}  // namespace

std::unique_ptr<Host> MakeSdlHost(const SdlHostOptions& options) {
  return std::make_unique<SdlHost>(options);
}

}  // namespace kelvara
