#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/heap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"
#include "host/pc_keys.h"
#include "host/picture.h"
#include "host/present_schedule.h"
#include "host/replay_clock.h"
#include "host/script_recorder.h"
#include "host/time_of_day.h"
#include "host/tone_plan.h"
#include "host/view.h"
#include "host/web/web_keys.h"

// The page's side (page/kelvara-page.js, under Module.kelvara).
// clang-format off
EM_JS(void, KelvaraSleep, (double milliseconds, int for_input), {
  Asyncify.handleSleep(function(wakeUp) {
    Module.kelvara.sleep(milliseconds, for_input !== 0, wakeUp, for_input === 2);
  });
});
EM_JS(double, KelvaraNow, (), { return performance.now(); });
EM_JS(int, KelvaraLocalTimeOfDay, (), {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
});
EM_JS(void, KelvaraStartClock, (double start_ms, double amplitude), {
  Module.kelvara.startClock(start_ms, amplitude);
});
EM_JS(void, KelvaraPresent, (const uint32_t* pixels), { Module.kelvara.present(pixels); });
EM_JS(void, KelvaraNote, (double start, double sound_end, double end, int frequency_hz), {
  Module.kelvara.note(start, sound_end, end, frequency_hz);
});
EM_JS(void, KelvaraToneStart, (int id, int frequency_hz, int of_new_note, const double* ticks,
                               const double* gains, int count), {
  Module.kelvara.toneStart(id, frequency_hz, of_new_note !== 0,
                           Array.from(HEAPF64.subarray(ticks >> 3, (ticks >> 3) + count)),
                           Array.from(HEAPF64.subarray(gains >> 3, (gains >> 3) + count)));
});
EM_JS(void, KelvaraToneStop, (int id, double at), { Module.kelvara.toneStop(id, at); });
EM_JS(void, KelvaraMode, (int graphics), { Module.kelvara.mode(graphics); });
EM_JS(void, KelvaraRecord, (const char* text), { Module.kelvara.record(UTF8ToString(text)); });
EM_JS(void, KelvaraReplaying, (int replaying), { Module.kelvara.replaying(replaying !== 0); });
EM_JS(void, KelvaraReplayAt, (int passed, int placements, int paused), {
  if (Module.kelvara.replayAt) Module.kelvara.replayAt(passed, placements, paused !== 0);
});
EM_JS(void, KelvaraRecordReset, (const char* text), {
  if (Module.kelvara.recordReset) Module.kelvara.recordReset(UTF8ToString(text));
});
EM_JS(void, KelvaraPrint, (int row, int column, const char* text), {
  Module.kelvara.print(row, column, UTF8ToString(text));
});
// clang-format on

namespace kelvara {
namespace {

constexpr double kMillisecondsPerTick = 1000.0 * kSecondsPerTick;
// Until input: the page's script wakes the game when a key, a pointer move or a tap comes.
constexpr double kUntilInput = -1;
// What a sleep waits for: the clock, the player, or the player while a change of the screen
// waits for its frame (the page's picture is not yet the screen).
constexpr int kForClock = 0;
constexpr int kForInput = 1;
constexpr int kForInputPresenting = 2;
// A replay as fast as it goes still lets the page run this often.
constexpr double kReplayPollSeconds = 0.02;
// A seek lets the page run only this often: it is over long before.
constexpr double kSeekPollSeconds = 0.5;

class WebHost;
WebHost* g_host = nullptr;

class WebHost final : public Host {
 public:
  explicit WebHost(const WebHostOptions& options)
      : mouse_(options.mouse),
        volume_(options.volume),
        start_time_of_day_(options.time_of_day_seconds.value_or(KelvaraLocalTimeOfDay())),
        replay_(options.replay),
        save_folder_(options.save_folder),
        seeks_(options.placements, options.replay.empty() ? std::nullopt : options.open_at) {
    g_host = this;
    if (!replay_.empty()) KelvaraReplaying(1);
  }
  ~WebHost() override { g_host = nullptr; }
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Every run of the game starts here: the first, and each one a seek starts again.
  void Attach(Machine& machine) override {
    machine_ = &machine;
    seeks_.Started();
    // After a seek the page's recording is made again from the start, and handed over whole
    // at the take over (recordReset): until then it waits here.
    if (seeks_.Seeking()) {
      buffering_ = true;
      buffer_.clear();
    }
    recorder_.emplace([this](std::string_view lines) { Record(lines); }, start_time_of_day_,
                      mouse_);
    if (!replay_.empty() && (runs_ == 0 || seeks_.Seeking())) {
      // A seek plays at once, silently and without a picture, to its moment.
      const bool seeking = seeks_.Seeking();
      clock_ = ReplayClock(replay_, mouse_, seeking ? 0 : speed_,
                           seeking ? kSeekPollSeconds : kReplayPollSeconds, &*recorder_);
    }
    ++runs_;
    tones_ = TonePlan();
    bells_ = BellTimeline();
    schedule_ = PresentSchedule();
    start_ms_ = KelvaraNow();
    KelvaraStartClock(start_ms_, VolumeAmplitude(volume_));
  }

  uint32_t TickCount() override { return clock_.TickCount(Real()); }
  double TickTime() override { return clock_.TickTime(Real()); }
  int TimeOfDaySeconds() override { return TimeOfDayAfter(start_time_of_day_, TickCount()); }
  int MouseButtons() override { return mouse_ ? 2 : 0; }

  // Returns only once the tick count has moved on, as the other hosts do.
  void WaitForTick() override {
    AtWait();
    SleepUntil(clock_.WaitEnd(Real()));
    ClockWaitEnded();
  }
  // Returns only once the moment has come (or the tick has passed), as the window does, so
  // that each wait on the clock ends once, as the recording counts them.
  void WaitForTime(double tick_time) override {
    AtWait();
    SleepUntil(clock_.WaitEnd(Real(), tick_time));
    ClockWaitEnded();
  }
  void WaitForInput() override {
    AtWait();
    if (clock_.Replaying()) {
      ReplayInput();
      return;
    }
    const std::optional<double> wake_ms = PresentIfChanged();
    KelvaraSleep(wake_ms ? std::max(0.0, *wake_ms - KelvaraNow()) : kUntilInput,
                 present_waiting_ ? kForInputPresenting : kForInput);
    clock_.InputWaitEnded(Real());
    PresentIfChanged();
    recorder_->InputWaitEnds(TickTime(), machine_->mouse);
  }

  void OnPlacement(bool red, int column, int row, int flips) override {
    seeks_.Placed(red, column, row, flips);
  }

  void OnNote(const Note& note) override { Play(note); }
  void OnBell() override { Play(bells_.Ring(TickTime())); }
  void OnMode(bool graphics) override { KelvaraMode(graphics ? 1 : 0); }
  void OnPrint(int row, int column, std::string_view text) override {
    const std::string line(text);
    KelvaraPrint(row, column, line.c_str());
  }

  // From the page: a key went down. 0: no PC key; 1: a key for the game; 2: the full-screen
  // switch. A replay takes no keys: Esc ends it and hands the game over at once.
  int TypeKey(std::string_view key, std::string_view code, KeyModifiers modifiers) {
    const PressedKey pressed = DomKey(key, code, modifiers);
    if (IsFullscreenToggle(pressed.name, modifiers)) return 2;
    const std::optional<kelvara::Key> typed = TranslatePcKey(pressed);
    if (!typed) return 0;
    if (clock_.Replaying()) {
      if (typed->character == 27) TakeOver();
      return 1;
    }
    // Held keys repeat as the PC's typematic did: every repeat is one more key in the buffer.
    if (machine_ != nullptr) {
      machine_->keyboard.Push(*typed);
      recorder_->Key(*typed);
    }
    return 1;
  }
  // From the page: the pointer at (x, y) of a canvas of css size, drawn at output size.
  void Point(int x, int y, ViewSize css, ViewSize output) {
    if (!mouse_ || machine_ == nullptr || clock_.Replaying()) return;
    const ScreenPixel pixel = WindowPointToPixel(x, y, css, output);
    machine_->mouse.MoveTo(pixel.x, pixel.y);
    const kelvara::Point at = machine_->mouse.MouseGetPosition();
    recorder_->Pointer(at.x, at.y);
  }
  void Press(int button) {
    if (!mouse_ || machine_ == nullptr || button < 0 || button > 1 || clock_.Replaying()) return;
    machine_->mouse.Press(button);
    const kelvara::Point at = machine_->mouse.MouseGetPosition();
    recorder_->Click(at.x, at.y, button);
  }

  // From the page: the replay's speed (0: at once, without sound), from this moment on.
  void SetSpeed(int speed) {
    if (speed >= 0 && speed <= kMaxSpeed) speed_ = speed;
    if (!seeks_.Seeking()) clock_.SetSpeed(speed, Real());
  }
  // The player takes over, at any moment, paused or not: the rest of the recording is
  // dropped, and the clock goes on from the moment on screen at the game's pace.
  void TakeOver() {
    if (!clock_.Replaying()) return;
    // A seek under way lands first: the game is taken over where the page asked to be.
    if (!seeks_.TakeOverNow()) return;
    clock_.TakeOver(Real());
    Ended();
  }

  // The replay's placements: none once it has ended.
  [[nodiscard]] int Placements() const { return clock_.Replaying() ? seeks_.Count() : 0; }
  [[nodiscard]] const Placement* PlacementAt(int k) const {
    return clock_.Replaying() ? seeks_.At(k) : nullptr;
  }
  // From the page: to the moment of placement k (clamped), paused. The game is played again
  // from its start: the page wakes the game, whose wait then starts it again.
  void Seek(int k) {
    if (clock_.Replaying()) seeks_.Seek(k);
  }
  void Pause(bool paused) {
    if (!clock_.Replaying() || seeks_.Seeking()) return;
    seeks_.Pause(paused, clock_, Real());
    ReplayAt();
  }

 private:
  void ReplayAt() const { KelvaraReplayAt(seeks_.Passed(), Placements(), seeks_.Paused() ? 1 : 0); }

  void Record(std::string_view lines) {
    if (buffering_) {
      buffer_ += lines;
    } else {
      // The recording's lines go to the page as they come.
      KelvaraRecord(std::string(lines).c_str());
    }
  }

  // A wait starts: a seek asked for starts the game again; a placement's moment lands a seek
  // there, paused, or is told to the page.
  void AtWait() {
    seeks_.RestartIfAsked();
    if (!seeks_.Moment(clock_, Real(), speed_)) return;
    if (seeks_.TakeOverDue()) {
      TakeOver();
      return;
    }
    if (clock_.Replaying()) ReplayAt();
    // A seek asked for by the page as it was told, before the game sleeps.
    seeks_.RestartIfAsked();
  }

  // The replay has ended (taken over, or used up): the page's recording is whole again, and
  // the player's game keeps its saved game where the player keeps it.
  void Ended() {
    seeks_.Ended();
    if (buffering_) {
      buffering_ = false;
      KelvaraRecordReset(buffer_.c_str());
      buffer_.clear();
      buffer_.shrink_to_fit();
    }
    if (seeks_.Sought() && machine_ != nullptr) machine_->files.SetFolder(save_folder_);
    KelvaraReplaying(0);
  }

  // The real clock: seconds since the game started.
  [[nodiscard]] double Real() const { return (KelvaraNow() - start_ms_) / 1000; }
  [[nodiscard]] double MsOfReal(double real) const { return start_ms_ + real * 1000; }

  // Notes go to the page on its own clock (in ticks since the start): a replay's tones are
  // shorter by its speed, at their own pitch; as fast as it goes it plays none. The page keeps
  // the note for anyone curious, and sounds the stretches of tone the plan works out, as the
  // window's synthesizer would.
  void Play(Note note) {
    if (clock_.Silent()) return;
    note.start_ticks = clock_.RealTicks(note.start_ticks);
    note.sound_end_ticks = clock_.RealTicks(note.sound_end_ticks);
    note.end_ticks = clock_.RealTicks(note.end_ticks);
    KelvaraNote(note.start_ticks, note.sound_end_ticks, note.end_ticks, note.frequency_hz);
    const ToneChanges changes = tones_.Add(note, (KelvaraNow() - start_ms_) / kMillisecondsPerTick);
    for (const ToneStop& stop : changes.stops) KelvaraToneStop(stop.id, stop.at_ticks);
    for (const ToneStart& start : changes.starts) {
      KelvaraToneStart(start.id, start.frequency_hz, start.of_new_note ? 1 : 0, start.ticks.data(),
                       start.gains.data(), static_cast<int>(start.ticks.size()));
    }
  }

  // Sleeps until the game's clock reaches the tick. In a replay the clock stands still
  // between the waits, as the headless host's does, and then stands at the tick.
  void SleepUntil(double tick) {
    while (true) {
      const ReplayClock::Step step = clock_.Toward(tick, Real());
      // However fast a replay plays, the page still runs between the waits.
      if (step.poll) {
        PresentIfChanged();
        KelvaraSleep(0, kForClock);
        seeks_.RestartIfAsked();
      }
      if (step.reached) break;
      double wake_ms = MsOfReal(step.wake);
      if (const std::optional<double> present = PresentIfChanged()) {
        wake_ms = std::min(wake_ms, *present);
      }
      KelvaraSleep(std::max(0.0, wake_ms - KelvaraNow()), kForClock);
      seeks_.RestartIfAsked();
    }
    PresentIfChanged();
  }

  void ClockWaitEnded() {
    clock_.ClockWaitEnded(*machine_, Real());
    recorder_->ClockWaitEnds(static_cast<uint32_t>(clock_.OnTimeTick()), TickCount(),
                             machine_->mouse);
  }

  void ReplayInput() {
    const std::optional<double> when = clock_.InputMoment(Real());
    if (!when) {
      // The recording is used up: the player has the game.
      Ended();
      return;
    }
    SleepUntil(*when);
    // The player may have taken over meanwhile.
    if (!clock_.Replaying()) return;
    clock_.HandOver(*machine_, Real());
    recorder_->InputWaitEnds(TickTime(), machine_->mouse);
  }

  std::optional<double> PresentIfChanged() {
    // A seek shows only where it lands.
    if (machine_ == nullptr || seeks_.Seeking()) return std::nullopt;
    PresentInputs inputs;
    inputs.now = (KelvaraNow() - start_ms_) / 1000;
    inputs.screen_version = machine_->screen.Version();
    inputs.pointer_version = machine_->mouse.Version();
    inputs.blinking = HasBlinkingText(*machine_);
    const PresentDecision decision = schedule_.Decide(inputs);
    present_waiting_ = decision.waiting;
    if (decision.present) {
      PictureOptions options;
      options.blink_on = decision.blink_on;
      RenderPicture(*machine_, options, picture_);
      KelvaraPresent(picture_.data());
    }
    if (!decision.next) return std::nullopt;
    return start_ms_ + *decision.next * 1000;
  }

  bool mouse_;
  int volume_;
  int start_time_of_day_;
  std::string replay_;  // the recording's lines, for every run a seek starts
  std::filesystem::path save_folder_;
  ReplaySeeks seeks_;
  std::optional<ScriptRecorder> recorder_;  // one for each run of the game
  ReplayClock clock_;
  int speed_ = 1;           // the replay's speed, kept across seeks
  int runs_ = 0;            // the runs of the game so far
  bool buffering_ = false;  // the recording waits in buffer_ for the take over
  std::string buffer_;
  BellTimeline bells_;
  TonePlan tones_;
  Machine* machine_ = nullptr;
  double start_ms_ = 0;

  PresentSchedule schedule_;
  bool present_waiting_ = false;  // a change waits for its frame (PresentDecision::waiting)
  std::vector<uint32_t> picture_;
};

// What the page's script writes the key's names into before it calls KelvaraKey.
char g_key_text[2][32];

}  // namespace

std::unique_ptr<Host> MakeWebHost(const WebHostOptions& options) {
  return std::make_unique<WebHost>(options);
}

}  // namespace kelvara

// Called by the page's script, only while the game sleeps in one of its waits.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* KelvaraKeyText(int which) { return kelvara::g_key_text[which & 1]; }

// The names are in KelvaraKeyText(0) (KeyboardEvent.key) and (1) (.code); modifiers has bit 0
// Shift, 1 Ctrl, 2 Alt, 3 Caps Lock, 4 Num Lock.
EMSCRIPTEN_KEEPALIVE int KelvaraKey(int modifiers) {
  if (kelvara::g_host == nullptr) return 0;
  kelvara::KeyModifiers held;
  held.shift = (modifiers & 1) != 0;
  held.ctrl = (modifiers & 2) != 0;
  held.alt = (modifiers & 4) != 0;
  held.caps_lock = (modifiers & 8) != 0;
  held.num_lock = (modifiers & 16) != 0;
  auto& text = kelvara::g_key_text;
  text[0][sizeof text[0] - 1] = '\0';
  text[1][sizeof text[1] - 1] = '\0';
  return kelvara::g_host->TypeKey(text[0], text[1], held);
}

EMSCRIPTEN_KEEPALIVE void KelvaraPoint(int x, int y, int css_width, int css_height,
                                       int output_width, int output_height) {
  if (kelvara::g_host == nullptr) return;
  kelvara::g_host->Point(x, y, {css_width, css_height}, {output_width, output_height});
}

EMSCRIPTEN_KEEPALIVE void KelvaraPress(int button) {
  if (kelvara::g_host != nullptr) kelvara::g_host->Press(button);
}

// The replay's controls: a speed from 1 to 16, 0 for at once; and the player taking over.
EMSCRIPTEN_KEEPALIVE void KelvaraReplaySpeed(int speed) {
  if (kelvara::g_host != nullptr) kelvara::g_host->SetSpeed(speed);
}

EMSCRIPTEN_KEEPALIVE void KelvaraTakeOver() {
  if (kelvara::g_host != nullptr) kelvara::g_host->TakeOver();
}

// Seeking in the replay by its placements (host/seek.h): how many there are (0 when no replay
// runs), one of them as JSON ("" out of range), a seek to the moment of one (0: the start),
// paused, and the pause. The page wakes the game after a seek or a pause, as after a take over.
EMSCRIPTEN_KEEPALIVE int KelvaraReplayPlacements() {
  return kelvara::g_host != nullptr ? kelvara::g_host->Placements() : 0;
}

EMSCRIPTEN_KEEPALIVE const char* KelvaraPlacement(int k) {
  static std::string json;
  const kelvara::Placement* placement =
      kelvara::g_host != nullptr ? kelvara::g_host->PlacementAt(k) : nullptr;
  json = placement != nullptr ? kelvara::PlacementJson(*placement) : std::string();
  return json.c_str();
}

EMSCRIPTEN_KEEPALIVE void KelvaraSeek(int k) {
  if (kelvara::g_host != nullptr) kelvara::g_host->Seek(k);
}

EMSCRIPTEN_KEEPALIVE void KelvaraPause(int paused) {
  if (kelvara::g_host != nullptr) kelvara::g_host->Pause(paused != 0);
}

// How large the game's memory has grown (it never shrinks): what a long replay costs.
EMSCRIPTEN_KEEPALIVE double KelvaraHeapBytes() {
  return static_cast<double>(emscripten_get_heap_size());
}

// Where the picture stands on a canvas of that output size, and the size it is first scaled
// to with whole factors: x, y, width, height, pre-scaled width and height.
EMSCRIPTEN_KEEPALIVE const int* KelvaraLayout(int output_width, int output_height) {
  static int layout[6];
  const kelvara::ViewRect rect = kelvara::PictureRect({output_width, output_height});
  const kelvara::ViewSize pre_scaled = kelvara::PreScaledSize(rect);
  layout[0] = rect.x;
  layout[1] = rect.y;
  layout[2] = rect.width;
  layout[3] = rect.height;
  layout[4] = pre_scaled.width;
  layout[5] = pre_scaled.height;
  return layout;
}

}  // extern "C"
