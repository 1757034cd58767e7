#include "host/sdl/pulse_out.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/sdl/bounded_call.h"
#include "host/tone_synth.h"

namespace kelvara {
namespace {

constexpr int kSampleRate = 48000;
constexpr double kTicksPerSample = kTicksPerSecond / kSampleRate;
// The stream's sample format (kind, rate, channels), as the stream's constructor takes it.
template <typename Make>
struct FormatOf;
template <typename Result, typename Context, typename Name, typename Format, typename... Rest>
struct FormatOf<Result (*)(Context, Name, const Format*, Rest...)> {
  using Type = Format;
};
using SampleFormat = FormatOf<decltype(&pa_stream_new_with_proplist)>::Type;
// What the stream asks of the server: as much as it allows (2 s), as desktop programs' event
// sounds do, so that the server's pace (a sound card's buffer, a null sink's block) is as slow
// as the other programs let it be, corked or not (a corked stream's request still sets it).
// A tone is heard at once even so: PulseAudio takes back what it has mixed ahead (a rewind)
// when a stream starts or is written where it has already read, and PipeWire keeps its own
// short cycle. Asking for 20 ms while a stretch plays and 2 s in silence was measured too:
// the tones' lead was the same, and the server woke a third more for the two requests.
constexpr double kLatencySeconds = 2.0;
// Every tick is played this much later, so that a tone added as another plays still comes
// before a server that cannot take back what it has mixed (a pipe's sink) has read up to its
// start.
constexpr double kDelayTicks = 0.010 * kTicksPerSecond;
// Silence written after each stretch: the stream is corked when the clock reaches its end,
// by which time the server has played the last tone out. A tone that comes before then goes
// on the same stretch, at its sample, so the game's tones in a row (its clicks and flips, 50
// and 100 ms apart) play as one stretch, each at its tick from the first. Every stretch
// costs the server its start and its end, and every moment of silence within one its
// rounds: at 150 ms PulseAudio woke about a third less than at 30 ms, PipeWire about two
// thirds less, and more than 150 ms only added silence to play.
constexpr double kTailTicks = 0.150 * kTicksPerSecond;
// Drift beyond which a late tone starts a stretch late rather than cut short.
constexpr double kJumpTicks = 0.050 * kTicksPerSecond;
// How long the game waits for a server to answer before it turns to another output.
constexpr auto kConnectTimeout = std::chrono::milliseconds(500);

// The server's reply to an operation is not waited for.
void Forget(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}

// No prebuffering: a stretch plays as soon as it is uncorked, and the server asks for nothing
// more than it holds (the stream is fed only by the game's tones).
pa_buffer_attr Attributes(double latency_seconds) {
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength =
      static_cast<uint32_t>(std::lround(latency_seconds * kSampleRate)) * sizeof(int16_t);
  attributes.prebuf = 0;
  attributes.minreq = static_cast<uint32_t>(-1);
  attributes.fragsize = static_cast<uint32_t>(-1);
  return attributes;
}

class PulseStream final : public PulseOut {
 public:
  PulseStream(Clock::time_point start, double amplitude)
      : start_(start), amplitude_(amplitude), synth_(kSampleRate, amplitude) {}
  // Close() must have been called, and have returned true.
  ~PulseStream() override = default;
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  // False when the server did not take the stream within the timeout.
  bool Start();

  void Restart(Clock::time_point start) override {
    start_ = start;
    synth_ = ToneSynth(kSampleRate, amplitude_);
    // What the stream still holds is of the run before.
    Locked([this] {
      if (playing_) Cork();
      Forget(pa_stream_flush(stream_, nullptr, nullptr));
    });
  }
  void Add(const Note& note) override;
  [[nodiscard]] std::optional<double> CorkTick() const override {
    if (!playing_) return std::nullopt;
    return end_tick_;
  }
  void Idle(double now_ticks) override {
    if (playing_ && now_ticks >= end_tick_) Locked([this] { Cork(); });
  }
  [[nodiscard]] bool Failed() const override { return failed_; }
  bool Close(std::chrono::milliseconds timeout) override;

 private:
  [[nodiscard]] double Now() const {
    return std::chrono::duration<double>(Clock::now() - start_).count() * kTicksPerSecond;
  }
  // Writes the samples of the stretch from its sample from to where its notes end, and
  // the silence after them.
  void Write(int64_t from);
  // Under the loop's lock (the server's calls are made only so).
  void Cork();
  template <typename Call>
  void Locked(Call call) {
    pa_threaded_mainloop_lock(loop_);
    call();
    pa_threaded_mainloop_unlock(loop_);
  }

  static void OnContext(pa_context* context, void* self);
  static void OnStream(pa_stream* stream, void* self);
  static void OnTimeout(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);

  Clock::time_point start_;
  double amplitude_;
  // The notes of the stretch that plays (they are dropped when a new one starts).
  ToneSynth synth_;
  double synth_end_ticks_ = 0;
  bool playing_ = false;   // the stream uncorked, playing a stretch
  double first_tick_ = 0;  // the tick of the stretch's first sample
  int64_t written_ = 0;    // the stretch's samples written so far
  double end_tick_ = 0;    // the tick where they end
  std::vector<int16_t> samples_;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool timed_out_ = false;  // under the loop's lock
  std::atomic<bool> failed_{false};
  bool closed_ = false;
};

void PulseStream::OnContext(pa_context* context, void* self) {
  auto* out = static_cast<PulseStream*>(self);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) out->failed_ = true;
  pa_threaded_mainloop_signal(out->loop_, 0);
}

void PulseStream::OnStream(pa_stream* stream, void* self) {
  auto* out = static_cast<PulseStream*>(self);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) out->failed_ = true;
  pa_threaded_mainloop_signal(out->loop_, 0);
}

void PulseStream::OnTimeout(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                            const struct timeval* /*tv*/, void* self) {
  auto* out = static_cast<PulseStream*>(self);
  out->timed_out_ = true;
  pa_threaded_mainloop_signal(out->loop_, 0);
}

bool PulseStream::Start() {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) return false;
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Kelvara");
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, KELVARA_APP_ID);
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, KELVARA_APP_ID);
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
  context_ =
      pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Kelvara", properties);
  pa_proplist_free(properties);
  if (context_ == nullptr) return false;
  pa_context_set_state_callback(context_, &OnContext, this);

  pa_threaded_mainloop_lock(loop_);
  bool ready = false;
  // The connection and the stream are each waited for, both within the one timeout: the
  // timer is the loop's own, so that the wait is the loop's condition and nothing polls.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
      pa_threaded_mainloop_start(loop_) >= 0) {
    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(kConnectTimeout);
    pa_time_event* timer =
        pa_context_rttime_new(context_, pa_rtclock_now() + usec.count(), &OnTimeout, this);
    while (!timed_out_ && !failed_ && pa_context_get_state(context_) != PA_CONTEXT_READY)
      pa_threaded_mainloop_wait(loop_);
    if (!timed_out_ && !failed_) {
      const SampleFormat format{PA_SAMPLE_S16NE, kSampleRate, 1};
      pa_proplist* stream_properties = pa_proplist_new();
      pa_proplist_sets(stream_properties, PA_PROP_MEDIA_ROLE, "game");
      stream_ = pa_stream_new_with_proplist(context_, "Tones", &format, nullptr, stream_properties);
      pa_proplist_free(stream_properties);
    }
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, &OnStream, this);
      const pa_buffer_attr attributes = Attributes(kLatencySeconds);
      const auto flags =
          static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
      if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) >= 0) {
        while (!timed_out_ && !failed_ && pa_stream_get_state(stream_) != PA_STREAM_READY)
          pa_threaded_mainloop_wait(loop_);
        ready = !timed_out_ && !failed_;
      }
    }
    if (timer != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  }
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

void PulseStream::Add(const Note& note) {
  if (failed_ || note.frequency_hz <= 0 || note.sound_end_ticks <= note.start_ticks) return;
  const double now = Now();
  pa_threaded_mainloop_lock(loop_);
  if (playing_ && now < end_tick_) {
    // The stretch goes on: the note is written from its start, over what was written there
    // before (the server drops what of it it has already played).
    synth_.Add(note);
    synth_end_ticks_ = std::max(synth_end_ticks_, note.sound_end_ticks);
    const auto at =
        static_cast<int64_t>(std::ceil((note.start_ticks - first_tick_) / kTicksPerSample));
    Write(std::clamp<int64_t>(at, 0, written_));
  } else {
    if (playing_) Cork();
    // A new stretch, from the note's start (or, for a note sent a little late, from now).
    synth_ = ToneSynth(kSampleRate, amplitude_);
    synth_.Add(note);
    synth_end_ticks_ = note.sound_end_ticks;
    const double target = now - kDelayTicks;
    first_tick_ = std::max(std::min(target, note.start_ticks), target - kJumpTicks);
    written_ = 0;
    Write(0);
    Forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
    playing_ = true;
  }
  pa_threaded_mainloop_unlock(loop_);
}

void PulseStream::Write(int64_t from) {
  const double end = synth_end_ticks_ + kTailTicks;
  const auto count = std::max<int64_t>(
      0, static_cast<int64_t>(std::ceil((end - first_tick_) / kTicksPerSample)) - from);
  if (count == 0) return;
  samples_.resize(static_cast<std::size_t>(count));
  // A copy renders, so that the notes stay whole for a later note that starts earlier.
  ToneSynth synth = synth_;
  synth.Render(samples_.data(), static_cast<int>(count), first_tick_ + from * kTicksPerSample,
               kTicksPerSample);
  const int64_t offset = (from - written_) * static_cast<int64_t>(sizeof(int16_t));
  // The first write of a stretch goes where the server reads, over what the stream may still
  // hold of the silence after the stretch before (less than the new one's); the others are
  // placed against the stretch's own samples.
  pa_stream_write(stream_, samples_.data(), samples_.size() * sizeof(int16_t), nullptr,
                  written_ == 0 ? 0 : offset,
                  written_ == 0 ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE);
  written_ = from + count;
  end_tick_ = first_tick_ + static_cast<double>(written_) * kTicksPerSample;
}

void PulseStream::Cork() {
  Forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
  playing_ = false;
}

bool PulseStream::Close(std::chrono::milliseconds timeout) {
  if (closed_) return true;
  closed_ = true;
  if (loop_ == nullptr) return true;
  // The loop's thread ends at once (nothing it does waits for the server), but a server
  // that hangs must not hang the game even so: the teardown runs on a thread of its own.
  return FinishesWithin(timeout, [this] {
    pa_threaded_mainloop_stop(loop_);
    if (stream_ != nullptr) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
  });
}

}  // namespace

bool PulseOut::Wanted() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || *driver == '\0') return true;
  const std::string_view name(driver);
  const std::string_view first = name.substr(0, name.find(','));
  return first == "pulseaudio" || first == "pipewire";
}

std::unique_ptr<PulseOut> PulseOut::Connect(Clock::time_point start, double amplitude) {
  auto out = std::make_unique<PulseStream>(start, amplitude);
  if (!out->Start()) {
    // A server that did not answer in time may hold the loop's thread: let it go.
    if (!out->Close(kConnectTimeout)) (void)out.release();
    return nullptr;
  }
  return out;
}

}  // namespace kelvara
