// The window's sound through a sound server of the test's own: PulseAudio with a pipe sink
// that writes what it plays into a FIFO in real time, read here as it comes, each read marked
// with the host's clock. The tests wait for the samples (or the server's word) they look at,
// and measure any lateness against the host's clock. Without PulseAudio they are skipped,
// unless KELVARA_SOUND_SERVER_REQUIRED is set (./check sets it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/audio_out.h"
#include "host/tone_synth.h"
#include "sound_samples.h"

extern char** environ;

namespace kelvara {
namespace {

using Clock = AudioOut::Clock;
constexpr int kSampleRate = 48000;
constexpr double kTicksPerMs = kTicksPerSecond / 1000;
// The deadline of every wait: only a hang reaches it.
constexpr auto kHang = std::chrono::seconds(30);

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t from = 0; from <= dirs.size();) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    if (::access((dirs.substr(from, to - from) + "/" + tool).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// The pipe sink's channels: it writes a pipe's atomic block (4 KiB) at a time, which at 8
// channels of 16 bits is 5.3 ms, fine enough to time the tones by.
constexpr int kChannels = 8;
constexpr std::size_t kFrameBytes = kChannels * sizeof(int16_t);

// What the pipe sink wrote, as it came (its first channel, into which the game's sounds).
class Capture {
 public:
  // The samples so far, and the host's time of sample 0: the earliest that is consistent
  // with every read (each read's samples were written by the time it returned).
  struct Taken {
    std::vector<int16_t> samples;
    Clock::time_point first;
  };

  explicit Capture(const std::filesystem::path& fifo) {
    // Open for reading and writing, so that the open does not wait for the sink.
    fd_ = ::open(fifo.c_str(), O_RDWR);
    reader_ = std::thread([this] { Read(); });
  }
  ~Capture() {
    stop_ = true;
    // The reader wakes at the sink's next write; a byte of our own wakes it if the sink has
    // gone.
    const char nothing[2] = {0, 0};
    if (::write(fd_, nothing, sizeof nothing) < 0) std::perror("the capture's wake-up");
    reader_.join();
    ::close(fd_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  [[nodiscard]] Taken Take() {
    std::lock_guard lock(mutex_);
    return {samples_, first_};
  }
  [[nodiscard]] std::size_t Size() {
    std::lock_guard lock(mutex_);
    return samples_.size();
  }
  // Waits for the capture to hold count samples.
  [[nodiscard]] bool WaitFor(std::size_t count) {
    const auto until = Clock::now() + kHang;
    while (Size() < count) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  void Read() {
    std::array<int16_t, 4096> buffer{};
    std::size_t left = 0;  // the bytes of a frame read without the rest of it
    while (!stop_) {
      char* bytes = reinterpret_cast<char*>(buffer.data());
      std::size_t have = left;
      const ssize_t got = ::read(fd_, bytes + have, sizeof buffer - have);
      if (got <= 0) break;
      const auto now = Clock::now();
      have += static_cast<std::size_t>(got);
      const std::size_t whole = have / kFrameBytes * kFrameBytes;
      std::lock_guard lock(mutex_);
      // The sink writes each of its blocks as its time comes: the first sample of a read
      // left the server by the time the read returned.
      const auto first =
          now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                    static_cast<double>(samples_.size()) / kSampleRate));
      if (samples_.empty() || first < first_) first_ = first;
      for (std::size_t at = 0; at < whole; at += kFrameBytes)
        samples_.push_back(buffer[at / sizeof(int16_t)]);
      left = have - whole;
      std::memmove(bytes, bytes + whole, left);
    }
  }

  int fd_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int16_t> samples_;
  Clock::time_point first_;
};

// A stretch of sound in the capture: from its first sample that is not silent to its last.
struct Sounded {
  std::size_t from = 0;
  std::size_t to = 0;
};
std::vector<Sounded> Stretches(const std::vector<int16_t>& samples, std::size_t from = 0,
                               std::size_t gap = kSampleRate / 500) {
  std::vector<Sounded> found;
  for (std::size_t i = from; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (!found.empty() && i - found.back().to <= gap) {
      found.back().to = i;
    } else {
      found.push_back({i, i});
    }
  }
  return found;
}

std::size_t SampleAt(double ms) { return static_cast<std::size_t>(ms * kSampleRate / 1000); }

class AudioOutServerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("pulseaudio") || !OnPath("pactl")) {
      if (std::getenv("KELVARA_SOUND_SERVER_REQUIRED") != nullptr)
        FAIL() << "pulseaudio or pactl is missing (packages pulseaudio, pulseaudio-utils)";
      GTEST_SKIP() << "pulseaudio or pactl is not installed";
    }
    char folder[] = "/tmp/kelvara_server_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    std::filesystem::create_directories(folder_ / "home");
    const auto fifo = folder_ / "sink";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    capture_.emplace(fifo);
    StartServer();
    ASSERT_TRUE(HasFatalFailure() == false);
    // The game's side: SDL left to choose (so the server is used), and pointed at this one.
    ::unsetenv("SDL_AUDIODRIVER");
    ::setenv("PULSE_SERVER", ("unix:" + Socket().string()).c_str(), 1);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
  }

  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGCONT);
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
    capture_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  [[nodiscard]] std::filesystem::path Socket() const { return folder_ / "run" / "native"; }

  void StartServer() {
    const std::string sink = "module-pipe-sink sink_name=pipe file=" + (folder_ / "sink").string() +
                             " use_system_clock_for_timing=yes format=s16le rate=48000 channels=" +
                             std::to_string(kChannels);
    const std::string protocol =
        "module-native-protocol-unix auth-anonymous=1 socket=" + Socket().string();
    std::vector<std::string> args{"pulseaudio",
                                  "-n",
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "--realtime=no",
                                  "--high-priority=no",
                                  "--log-target=stderr",
                                  "--log-level=0",
                                  "-L",
                                  sink,
                                  "-L",
                                  protocol};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string entry_text(*entry);
      if (entry_text.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry_text.rfind("HOME=", 0) == 0)
        continue;
      env_strings.push_back(entry_text);
    }
    std::filesystem::create_directories(folder_ / "run");
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    env_strings.push_back("XDG_RUNTIME_DIR=" + (folder_ / "run").string());
    env_strings.push_back("HOME=" + (folder_ / "home").string());
    std::vector<char*> envp;
    for (auto& entry : env_strings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    ASSERT_EQ(::posix_spawnp(&server_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()),
              0);
    const auto until = Clock::now() + kHang;
    while (!std::filesystem::exists(Socket())) {
      ASSERT_LT(Clock::now(), until) << "PulseAudio made no socket";
      ASSERT_EQ(::waitpid(server_, nullptr, WNOHANG), 0) << "PulseAudio ended";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The sink's first samples: it writes from then on.
    ASSERT_TRUE(capture_->WaitFor(1)) << "the pipe sink wrote nothing";
  }

  // What pactl says of the game's stream.
  std::string SinkInputs() {
    const std::string command =
        "PULSE_SERVER=unix:" + Socket().string() + " pactl list sink-inputs 2>&1";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      std::array<char, 512> line{};
      while (std::fgets(line.data(), line.size(), pipe) != nullptr) text += line.data();
      ::pclose(pipe);
    }
    return text;
  }

  double TicksSince(Clock::time_point start) const {
    return std::chrono::duration<double>(Clock::now() - start).count() * kTicksPerSecond;
  }

  std::filesystem::path folder_;
  std::optional<Capture> capture_;
  pid_t server_ = 0;
};

// The samples of the capture from the host's time `at` on, as sample indices.
std::size_t IndexOf(const Capture::Taken& taken, Clock::time_point at) {
  const double ms = Milliseconds(at - taken.first);
  return ms <= 0 ? 0 : SampleAt(ms);
}

TEST_F(AudioOutServerTest, TonesStartAtTheirTicksSoonAfterTheGameSoundsThem) {
  const auto start = Clock::now();
  AudioOut audio(start, VolumeAmplitude(kDefaultVolume));
  // Each row: when the game sounds the note (ms after the first), how far ahead it starts,
  // how long it lasts, its pitch. A note is placed as the game places it: from the tick the
  // clock stands at when it is sounded.
  struct Row {
    double sent_ms, ahead_ms, length_ms;
    int hz;
  };
  const std::vector<Row> rows{
      {0, 0, 40, 500},    // a stretch's first tone
      {0, 300, 40, 700},  // one queued ahead (as a bell after a bell), in the same stretch
      {100, 0, 5, 900},   // a click sent while the stretch plays, between the two
      {420, 0, 40, 600},  // one sent in the silence after them, before the stream is corked
      {800, 0, 40, 400},  // the next stretch, after the stream was corked
  };
  std::vector<Clock::time_point> sent;
  std::vector<double> starts_ms;  // each note's start, from the first's
  const auto origin = Clock::now();
  double origin_ticks = 0;
  for (const Row& row : rows) {
    const auto when = origin + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(row.sent_ms));
    // The game's own pace between its notes, with the output's housekeeping as the window's
    // event loop does it.
    while (Clock::now() < when) {
      const auto sleep = audio.SleepTick();
      if (sleep && *sleep <= TicksSince(start)) audio.Idle(TicksSince(start));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sent.push_back(Clock::now());
    const double now = TicksSince(start);
    if (starts_ms.empty()) origin_ticks = now;
    const double from = now + row.ahead_ms * kTicksPerMs;
    const double to = from + row.length_ms * kTicksPerMs;
    starts_ms.push_back((from - origin_ticks) / kTicksPerMs);
    audio.Add(Note{from, to, to, row.hz});
  }
  ASSERT_TRUE(capture_->WaitFor(IndexOf(capture_->Take(), Clock::now()) + SampleAt(300)));
  const Capture::Taken taken = capture_->Take();
  const std::vector<Sounded> heard = Stretches(taken.samples, IndexOf(taken, origin));
  ASSERT_EQ(heard.size(), rows.size()) << "tones heard";
  // The rows in the order they sound.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return starts_ms[a] < starts_ms[b]; });
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t i = order[k];
    SCOPED_TRACE("tone " + std::to_string(i));
    const Sounded& tone = heard[k];
    // Where it starts against the first, to the millisecond, in the first stretch (a new
    // stretch starts where the server reads when it comes).
    const double at_ms = 1000.0 * static_cast<double>(tone.from - heard[0].from) / kSampleRate;
    if (i < 4) {
      EXPECT_NEAR(at_ms, starts_ms[i], 1.0);
    }
    // Its lead: from the moment the game sounded it to its first sample in the sink's output.
    const double lead_ms = Milliseconds(taken.first - sent[i]) +
                           1000.0 * static_cast<double>(tone.from) / kSampleRate - rows[i].ahead_ms;
    EXPECT_LT(lead_ms, 25) << "the tone's lead";
    EXPECT_GT(lead_ms, -1) << "the tone came before the game sounded it";
    const double length_ms = 1000.0 * static_cast<double>(tone.to - tone.from) / kSampleRate;
    EXPECT_NEAR(length_ms, rows[i].length_ms, 1.0);
    EXPECT_NEAR(SignChanges(taken.samples, tone.from, tone.to + 1),
                2 * rows[i].hz * length_ms / 1000, 2);
  }
}

// One speaker: a tone that starts while another sounds takes its place, and the one before
// sounds on after it, whether it was queued with it or sent as it played.
TEST_F(AudioOutServerTest, OverlappingTonesShareTheSpeaker) {
  const auto start = Clock::now();
  AudioOut audio(start, VolumeAmplitude(kDefaultVolume));
  const auto origin = Clock::now();
  const double t = TicksSince(start);
  audio.Add(Note{t, t + 200 * kTicksPerMs, t + 200 * kTicksPerMs, 300});
  audio.Add(Note{t + 40 * kTicksPerMs, t + 60 * kTicksPerMs, t + 60 * kTicksPerMs, 2000});
  while (Clock::now() < origin + std::chrono::milliseconds(100))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double late = TicksSince(start);
  audio.Add(Note{late + 20 * kTicksPerMs, late + 40 * kTicksPerMs, late + 40 * kTicksPerMs, 2000});
  const double late_ms = (late - t) / kTicksPerMs;
  ASSERT_TRUE(capture_->WaitFor(IndexOf(capture_->Take(), Clock::now()) + SampleAt(300)));
  const Capture::Taken taken = capture_->Take();
  const std::vector<Sounded> heard = Stretches(taken.samples, IndexOf(taken, origin));
  ASSERT_EQ(heard.size(), 1U) << "one stretch of sound";
  const std::size_t from = heard[0].from;
  struct Piece {
    double from_ms, to_ms;
    int hz;
  };
  for (const Piece& piece :
       {Piece{0, 40, 300}, Piece{40, 60, 2000}, Piece{60, late_ms + 20, 300},
        Piece{late_ms + 20, late_ms + 40, 2000}, Piece{late_ms + 40, 200, 300}}) {
    SCOPED_TRACE(std::to_string(piece.from_ms) + " ms to " + std::to_string(piece.to_ms));
    // Inside the piece, away from its edges.
    const std::size_t a = from + SampleAt(piece.from_ms + 1);
    const std::size_t b = from + SampleAt(piece.to_ms - 1);
    EXPECT_NEAR(SignChanges(taken.samples, a, b),
                2 * piece.hz * (piece.to_ms - piece.from_ms - 2) / 1000, 3);
  }
  EXPECT_NEAR(1000.0 * static_cast<double>(heard[0].to - from) / kSampleRate, 200, 1.0);
}

// A seek starts the game again: what the run before had queued is not heard, the new run's
// tone is; and between stretches the stream is corked, so the server plays nothing for it.
TEST_F(AudioOutServerTest, RestartDropsTheRunBeforeAndSilenceCorksTheStream) {
  auto start = Clock::now();
  AudioOut audio(start, VolumeAmplitude(kDefaultVolume));
  double t = TicksSince(start);
  audio.Add(Note{t + 100 * kTicksPerMs, t + 300 * kTicksPerMs, t + 300 * kTicksPerMs, 300});
  const auto origin = Clock::now();
  start = Clock::now();
  audio.Restart(start);
  t = TicksSince(start);
  audio.Add(Note{t, t + 20 * kTicksPerMs, t + 20 * kTicksPerMs, 1000});
  const std::optional<double> cork = audio.SleepTick();
  ASSERT_TRUE(cork.has_value()) << "the stream plays";
  while (TicksSince(start) < *cork) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  audio.Idle(TicksSince(start));
  EXPECT_FALSE(audio.SleepTick().has_value()) << "the window's loop is woken again";
  ASSERT_TRUE(capture_->WaitFor(IndexOf(capture_->Take(), Clock::now()) + SampleAt(400)));
  const Capture::Taken taken = capture_->Take();
  const std::vector<Sounded> heard = Stretches(taken.samples, IndexOf(taken, origin));
  ASSERT_EQ(heard.size(), 1U) << "the new run's tone alone";
  EXPECT_NEAR(SignChanges(taken.samples, heard[0].from, heard[0].to + 1), 40, 2);

  // The server's word for it: the game's stream is corked.
  const auto until = Clock::now() + kHang;
  std::string inputs;
  while ((inputs = SinkInputs()).find("Corked: yes") == std::string::npos) {
    ASSERT_LT(Clock::now(), until) << inputs;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(inputs.find("application.name = \"Kelvara\""), std::string::npos) << inputs;
}

// A server that stops answering, or goes away, costs the game nothing: each tone is handed
// over at once, and the output is let go at the end within its bounded wait.
TEST_F(AudioOutServerTest, AServerThatHangsOrDiesDoesNotHoldTheGame) {
  const auto start = Clock::now();
  std::optional<AudioOut> audio(std::in_place, start, VolumeAmplitude(kDefaultVolume));
  double t = TicksSince(start);
  audio->Add(Note{t, t + 50 * kTicksPerMs, t + 50 * kTicksPerMs, 440});
  ASSERT_EQ(::kill(server_, SIGSTOP), 0);
  auto longest = Clock::duration::zero();
  for (int i = 0; i < 50; ++i) {
    t = TicksSince(start);
    const auto before = Clock::now();
    audio->Add(Note{t, t + 20 * kTicksPerMs, t + 20 * kTicksPerMs, 440 + i});
    if (const auto sleep = audio->SleepTick()) audio->Idle(*sleep);
    longest = std::max(longest, Clock::now() - before);
  }
  ASSERT_EQ(::kill(server_, SIGKILL), 0);
  ::waitpid(server_, nullptr, 0);
  server_ = 0;
  for (int i = 0; i < 5; ++i) {
    t = TicksSince(start);
    const auto before = Clock::now();
    audio->Add(Note{t, t + 20 * kTicksPerMs, t + 20 * kTicksPerMs, 440});
    longest = std::max(longest, Clock::now() - before);
  }
  const auto before = Clock::now();
  audio.reset();
  // Far below what a player would take for a hang, far above what a busy machine adds.
  EXPECT_LT(Milliseconds(longest), 1000) << "a tone held the game";
  EXPECT_LT(Milliseconds(Clock::now() - before), 2000) << "the output held the game at its end";
}

}  // namespace
}  // namespace kelvara
