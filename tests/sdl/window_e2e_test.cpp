// The game in a real window under Xvfb, driven with xdotool: its picture matches the headless
// host's screenshot of the same session, keys and clicks reach the game, the recorded session
// replays headless to the same picture, closing the window ends the program with status 0, and
// the audio that SDL's file output wrote holds the game's tones at their pitches and lengths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/png.h"
#include "host/tone_synth.h"
#include "host/view.h"
#include "x_window.h"

extern char** environ;

namespace kelvara {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 200;
constexpr int kSampleRate = 48000;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process, ended when it goes out of scope.
class Process {
 public:
  // Standard output and standard error go to output_file, or with close_stderr standard
  // error is closed.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
          const std::string& output_file = "/dev/null", bool close_stderr = false) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT, 0644);
    if (close_stderr) {
      posix_spawn_file_actions_addclose(&actions, 2);
    } else {
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ == 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  [[nodiscard]] pid_t Pid() const { return pid_; }

  // The exit status, or empty if it has not ended in time (or died of a signal).
  std::optional<int> Wait(Clock::duration timeout) {
    const auto until = Clock::now() + timeout;
    while (pid_ != 0 && Clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return std::nullopt;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = 0;
};

// Standard output of a command run through the shell; the tests build the commands from their
// own paths, which hold no quotes.
std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 65536> buffer;
  std::size_t read = 0;
  while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), read);
  pclose(pipe);
  return output;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The inputs (keys and clicks) a recording holds.
int InputsIn(const std::string& recording) {
  int count = 0;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    count += line.find(" key ") != std::string::npos || line.find(" click ") != std::string::npos;
  }
  return count;
}

using Picture = std::vector<uint32_t>;  // 640 x 200, 0xRRGGBB

// The screenshot's pixels; empty when it is missing, unreadable or not 640 x 200.
Picture ReadScreenshot(const fs::path& path) {
  int width = 0;
  int height = 0;
  try {
    Picture picture = ReadPng(path.string(), &width, &height);
    if (width == kWidth && height == kHeight) return picture;
  } catch (const std::runtime_error&) {
  }
  return {};
}

void WritePpm(const fs::path& path, const Picture& picture) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
  for (uint32_t pixel : picture) {
    file.put(static_cast<char>(pixel >> 16))
        .put(static_cast<char>(pixel >> 8))
        .put(static_cast<char>(pixel));
  }
}

struct Capture {
  int width = 0;
  int height = 0;
  std::string rgb;
};

// A binary PPM (P6, 8 bits) as ImageMagick's import writes it.
Capture ParsePpm(const std::string& data) {
  Capture capture;
  std::istringstream in(data);
  std::string magic;
  int maximum = 0;
  in >> magic >> capture.width >> capture.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255) return {};
  capture.rgb = data.substr(static_cast<std::size_t>(in.tellg()));
  if (capture.rgb.size() < static_cast<std::size_t>(capture.width) * capture.height * 3) return {};
  return capture;
}

// The probe pixels of the 23 x 14 cells and what stands on them in a 640 x 200 dump.
enum class Cell { kEmpty, kRed, kWhite, kOther };

struct Grid {
  std::array<std::array<Cell, 15>, 24> cells{};  // [column][row], from 1
  [[nodiscard]] Cell At(int column, int row) const {
    if (column < 1 || column > 23 || row < 1 || row > 14) return Cell::kOther;
    return cells[column][row];
  }
};

int ColumnX(int column) { return 30 + 25 * (column - 1); }
int RowY(int row) { return 25 + 11 * (row - 1); }

Grid ReadGrid(const std::string& dump) {
  Grid grid;
  for (int column = 1; column <= 23; ++column) {
    for (int row = 1; row <= 14; ++row) {
      const auto attribute =
          static_cast<uint8_t>(dump.at((RowY(row) + 1) * kWidth + ColumnX(column) + 1));
      grid.cells[column][row] = attribute == 9    ? Cell::kEmpty
                                : attribute == 4  ? Cell::kRed
                                : attribute == 15 ? Cell::kWhite
                                                  : Cell::kOther;
    }
  }
  return grid;
}

struct CellPosition {
  int column = 0;
  int row = 0;
};

// An Empty cell where Red captures: some direction runs over White pieces to a Red one.
bool RedCaptures(const Grid& grid, int column, int row) {
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      int step = 1;
      while (grid.At(column + step * dx, row + step * dy) == Cell::kWhite) ++step;
      if (step > 1 && grid.At(column + step * dx, row + step * dy) == Cell::kRed) return true;
    }
  }
  return false;
}

// The first empty cell where a red piece captures, or with captures false, captures nothing.
std::optional<CellPosition> RedMove(const Grid& grid, bool captures = true) {
  for (int column = 1; column <= 23; ++column) {
    for (int row = 1; row <= 14; ++row) {
      if (grid.At(column, row) == Cell::kEmpty && RedCaptures(grid, column, row) == captures) {
        return CellPosition{column, row};
      }
    }
  }
  return std::nullopt;
}

std::optional<CellPosition> FindCell(const Grid& grid, Cell wanted) {
  for (int column = 1; column <= 23; ++column) {
    for (int row = 1; row <= 14; ++row) {
      if (grid.At(column, row) == wanted) return CellPosition{column, row};
    }
  }
  return std::nullopt;
}

// A run of sound between stretches of silence in the audio SDL's file output wrote.
struct Burst {
  double start_seconds = 0;  // from the start of the run of audio it is in
  double seconds = 0;        // length
  double frequency_hz = 0;
  int peak = 0;
};

std::vector<Burst> Bursts(const std::vector<int16_t>& samples) {
  constexpr int kGap = kSampleRate / 500;  // 2 ms of silence ends a burst
  std::vector<Burst> bursts;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    std::size_t last = i;
    std::vector<std::size_t> changes;
    int sign = samples[i] > 0 ? 1 : -1;
    int peak = 0;
    for (; i < samples.size() && i - last <= kGap; ++i) {
      if (samples[i] == 0) continue;
      last = i;
      peak = std::max(peak, std::abs(int{samples[i]}));
      const int now = samples[i] > 0 ? 1 : -1;
      if (now != sign) changes.push_back(i);
      sign = now;
    }
    // The wave starts on a rising edge, so its start counts as a change of sign too.
    changes.insert(changes.begin(), first);
    Burst burst;
    burst.start_seconds = static_cast<double>(first) / kSampleRate;
    burst.seconds = static_cast<double>(last - first + 1) / kSampleRate;
    burst.peak = peak;
    if (changes.size() >= 2) {
      const double spacing =
          static_cast<double>(changes.back() - changes.front()) / (changes.size() - 1);
      burst.frequency_hz = kSampleRate / (2 * spacing);
    }
    bursts.push_back(burst);
  }
  return bursts;
}

// Bursts of about this length and, unless hz is 0, this pitch.
int CountBursts(const std::vector<Burst>& bursts, double hz, double ticks) {
  int count = 0;
  for (const Burst& burst : bursts) {
    if ((hz == 0 || std::abs(burst.frequency_hz - hz) <= hz * 0.02) &&
        std::abs(burst.seconds - ticks * kSecondsPerTick) <= 0.002) {
      ++count;
    }
  }
  return count;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    char name[] = "/tmp/kelvara_window_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    work_ = name;
    StartXvfb();
  }

  void TearDown() override {
    game_.reset();
    StopAudioReader();
    xvfb_.reset();
    if (HasFailure() && !audio_.empty()) std::ofstream(work_ / "audio_read.raw") << audio_;
    if (!work_.empty() && !HasFailure()) fs::remove_all(work_);
    if (HasFailure()) std::cerr << "window test files kept in " << work_ << '\n';
  }

  // Xvfb picks a free display itself and writes its number into the pipe.
  void StartXvfb() {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    xvfb_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                                 screen_, "-nolisten", "tcp"},
        std::vector<std::string>{}, (work_ / "xvfb.log").string());
    close(pipe_fds[1]);
    pollfd ready{pipe_fds[0], POLLIN, 0};
    std::string number;
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << ReadFile(work_ / "xvfb.log");
    display_ = ":" + number;
  }

  std::string X(const std::string& command) {
    return Output("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
  }

  void StartGame(const std::string& time, bool mouse, const std::string& volume = "") {
    std::vector<std::string> argv = {KELVARA_BINARY, "--time", time, "--record",
                                     (work_ / "record.txt").string()};
    if (!mouse) argv.emplace_back("--no-mouse");
    if (!volume.empty()) argv.insert(argv.end(), {"--volume", volume});
    StartAudioReader();
    if (HasFatalFailure()) return;
    Launch(time, mouse, argv,
           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (work_ / "audio.raw").string()});
  }

  // Starts the game and waits for its window.
  void Launch(const std::string& time, bool mouse, const std::vector<std::string>& argv,
              std::vector<std::string> env, bool close_stderr = false) {
    time_ = time;
    mouse_ = mouse;
    // The pointer waits outside the window, so that it moves the driver's only when told.
    X("xdotool mousemove 1599 1199");
    env.insert(env.end(), {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11"});
    game_ = std::make_unique<Process>(argv, env, (work_ / "game.log").string(), close_stderr);
    ASSERT_NE(game_->Pid(), 0);
    // xdotool's search can end at once with nothing found, as when a window it looks at goes
    // away under it: it is asked again until it finds the game's window.
    const auto until = Clock::now() + seconds(60);
    window_ = 0;
    while (window_ == 0 && Clock::now() < until) {
      const std::string found =
          X("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(game_->Pid()));
      window_ = std::strtoul(found.c_str(), nullptr, 10);
      if (window_ == 0) std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_NE(window_, 0UL) << "no window: " << ReadFile(work_ / "game.log");
    X("xdotool windowfocus --sync " + std::to_string(window_));
  }

  // The window's picture scaled back to the screen's pixels: the window opens at 1280 x 960 on
  // this desktop, so each screen pixel is 2 x 4.8 window pixels, read at its centre.
  // At another size, the picture's place in it is the window's own rule.
  std::optional<Picture> WindowPicture(ViewSize size = {1280, 960}) {
    const Capture capture =
        ParsePpm(X("import -window " + std::to_string(window_) + " -depth 8 ppm:-"));
    if (capture.width != size.width || capture.height != size.height) return std::nullopt;
    const ViewRect place = PictureRect(size);
    Picture picture(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int window_x = place.x + static_cast<int>((x + 0.5) * place.width / kWidth);
        const int window_y = place.y + static_cast<int>((y + 0.5) * place.height / kHeight);
        const auto* rgb = reinterpret_cast<const uint8_t*>(
            &capture.rgb[(static_cast<std::size_t>(window_y) * size.width + window_x) * 3]);
        picture[y * kWidth + x] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      }
    }
    return picture;
  }

  // What the headless host shows at the next wait for input after the script.
  struct Replay {
    Picture picture;
    std::string dump;
  };

  // Waits until the window shows exactly the expected picture.
  void ExpectWindowShows(const Picture& expected, const std::string& what,
                         ViewSize size = {1280, 960}) {
    ExpectWindowShows([&] { return expected; }, what, size);
  }

  // Waits until the recording holds this many inputs and the window shows what the headless
  // host replays the recording so far to; that replay is returned. The recording is read again
  // at every look, as it grows while the game plays: on a busy machine a wait of the window's
  // game may end late, and the line that says so, which the replay needs to play the same game
  // (the computer's picks and the coin go by the clock's second), comes after the input.
  Replay ExpectWindowFollows(const fs::path& record, const std::string& what, int inputs = 0) {
    (void)Recorded(record, inputs);
    Replay replay;
    ExpectWindowShows(
        [&] {
          replay = Headless(ReadFile(record));
          return replay.picture;
        },
        what);
    return replay;
  }
  // The same for the game's own recording (StartGame's).
  Replay ExpectWindowFollows(const std::string& what, int inputs = 0) {
    return ExpectWindowFollows(work_ / "record.txt", what, inputs);
  }

  // The same with the expected picture asked for again at every look. kOne: the window must
  // show it already, at the first look.
  enum class Looks { kUntilShown, kOne };
  void ExpectWindowShows(const std::function<Picture()>& expecting, const std::string& what,
                         ViewSize size = {1280, 960}, Looks looks = Looks::kUntilShown) {
    Picture expected;
    std::optional<Picture> shown;
    const auto until = Clock::now() + seconds(60);
    while (Clock::now() < until) {
      expected = expecting();
      ASSERT_EQ(expected.size(), static_cast<std::size_t>(kWidth * kHeight)) << what;
      shown = WindowPicture(size);
      if (shown == expected) return;
      if (looks == Looks::kOne) break;
      std::this_thread::sleep_for(milliseconds(200));
    }
    ASSERT_TRUE(shown.has_value())
        << what << ": the window could not be captured at " << size.width << " x " << size.height;
    int differing = 0;
    int first = -1;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      if ((*shown)[i] == expected[i]) continue;
      if (first < 0) first = i;
      ++differing;
    }
    WritePpm(work_ / ("window_" + what + ".ppm"), *shown);
    WritePpm(work_ / ("expected_" + what + ".ppm"), expected);
    FAIL() << what << ": " << differing << " pixels differ, the first at (" << first % kWidth
           << ", " << first / kWidth << ")";
  }

  Replay Headless(const std::string& script) {
    const fs::path script_file = work_ / "replay.txt";
    const fs::path screenshot = work_ / "replay.png";
    const fs::path dump = work_ / "replay.raw";
    // Each replay saves into a folder of its own, found empty: not into the folder the tests
    // run in, where the replays of tests side by side would save over each other's game.
    const fs::path saves = work_ / "replay_saves";
    fs::remove(screenshot);
    fs::remove(dump);
    fs::remove_all(saves);
    fs::create_directory(saves);
    std::ofstream(script_file) << script << "screenshot " << screenshot.string() << "\ndump "
                               << dump.string() << '\n';
    const std::string command = std::string(KELVARA_BINARY) + " --headless --time " + time_ +
                                (mouse_ ? "" : " --no-mouse") + " --save-dir " + saves.string() +
                                " --script " + script_file.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return {ReadScreenshot(screenshot), ReadFile(dump)};
  }

  // The session as the window recorded it, once it holds this many inputs.
  std::string Recorded(int inputs) { return Recorded(work_ / "record.txt", inputs); }
  std::string Recorded(const fs::path& record, int inputs) {
    const auto until = Clock::now() + seconds(60);
    std::string text;
    while (Clock::now() < until) {
      text = ReadFile(record);
      if (InputsIn(text) >= inputs) return text;
      std::this_thread::sleep_for(milliseconds(50));
    }
    ADD_FAILURE() << "the recording lacks input " << inputs << ":\n" << text;
    return text;
  }

  void Keys(const std::string& keys) {
    X("xdotool windowfocus --sync " + std::to_string(window_));
    X("xdotool key --delay 150 " + keys);
  }

  // Clicks the middle of a cell, at the window point of the screen pixel's centre.
  void ClickCell(CellPosition cell) {
    const int x = ColumnX(cell.column) + 12;
    const int y = RowY(cell.row) + 5;
    X("xdotool mousemove --window " + std::to_string(window_) + " " +
      std::to_string(static_cast<int>((x + 0.5) * 2)) + " " +
      std::to_string(static_cast<int>((y + 0.5) * 4.8)) + " click 1");
  }

  // What the window manager's close button does.
  void CloseWindow() { ASSERT_TRUE(AskWindowToClose(display_, window_)); }

  // SDL's file output opens its file afresh (truncating it) whenever the game opens the output
  // again after a silence, and writes it through a buffer that is flushed only when full or
  // closed, so a file read as it grows can lose a run's tail or the next run's start. It is a
  // pipe instead, held open here at both ends: the game's opens never wait, every run of sound
  // comes through whole and in order, and a megabyte of room (ten seconds of sound) keeps the
  // game's writes from waiting on a reader that the machine keeps from running for a while.
  void StartAudioReader() {
    const fs::path fifo = work_ / "audio.raw";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    audio_fd_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(audio_fd_, 0) << std::strerror(errno);
    (void)fcntl(audio_fd_, F_SETPIPE_SZ, 1 << 20);
    audio_thread_ = std::thread([this] {
      while (!stop_audio_) {
        pollfd readable{audio_fd_, POLLIN, 0};
        if (poll(&readable, 1, 50) > 0) ReadAudioOnce();
      }
    });
  }

  // Adds what the pipe holds to the audio read so far.
  void ReadAudioOnce() {
    std::array<char, 65536> buffer;
    ssize_t got = 0;
    while ((got = read(audio_fd_, buffer.data(), buffer.size())) > 0) {
      std::lock_guard lock(audio_mutex_);
      audio_.append(buffer.data(), static_cast<std::size_t>(got));
    }
  }

  // Once the game has ended, all it wrote is in the pipe.
  void StopAudioReader() {
    if (!audio_thread_.joinable()) return;
    stop_audio_ = true;
    audio_thread_.join();
    ReadAudioOnce();
    close(audio_fd_);
  }

  std::vector<int16_t> AudioSoFar() {
    std::lock_guard lock(audio_mutex_);
    std::vector<int16_t> samples(audio_.size() / 2);
    std::memcpy(samples.data(), audio_.data(), samples.size() * 2);
    return samples;
  }

  std::vector<int16_t> Audio() {
    StopAudioReader();
    return AudioSoFar();
  }

  // Waits until the output has played this many whole bells. The game rings a bell and goes
  // on at once, so a click made as soon as the window shows its answer would have the next
  // tone sound over the bell, which one speaker plays as the later tone.
  void WaitForBells(int bells) {
    const auto until = Clock::now() + seconds(60);
    while (CountBursts(Bursts(AudioSoFar()), kBellHz, kBellTicks) < bells) {
      ASSERT_LT(Clock::now(), until) << "the output played no " << bells << " bells in 60 s";
      std::this_thread::sleep_for(milliseconds(50));
    }
  }

  // Every tone stands at the height of the volume it was played at.
  static void ExpectPeak(const std::vector<Burst>& bursts, int volume) {
    ASSERT_FALSE(bursts.empty());
    const double expected = VolumeAmplitude(volume) * 32767;
    for (const Burst& burst : bursts) {
      EXPECT_NEAR(burst.peak, expected, expected * 0.05) << "at " << burst.start_seconds << " s";
    }
  }

  void ExpectClosingEndsTheGame() {
    CloseWindow();
    EXPECT_EQ(game_->Wait(seconds(60)), 0) << ReadFile(work_ / "game.log");
  }

  fs::path work_;
  std::string screen_ = "1600x1200x24";  // Xvfb's screen
  std::string display_;
  std::unique_ptr<Process> xvfb_;
  std::unique_ptr<Process> game_;
  unsigned long window_ = 0;
  std::string time_;
  bool mouse_ = true;
  int audio_fd_ = -1;
  std::thread audio_thread_;
  std::atomic<bool> stop_audio_ = false;
  std::mutex audio_mutex_;
  std::string audio_;
};

TEST_F(WindowTest, PlaysWithTheMouseAndSoundsItsTones) {
  StartGame("09:30:00", true);
  ExpectWindowFollows("coin_prompt");
  if (HasFatalFailure()) return;

  Keys("h");
  Replay turn = ExpectWindowFollows("first_turn", 1);
  if (HasFatalFailure()) return;

  // A click on a piece is refused with the bell; a click on a cell that captures is played.
  const Grid grid = ReadGrid(turn.dump);
  const std::optional<CellPosition> red = FindCell(grid, Cell::kRed);
  const std::optional<CellPosition> legal = RedMove(grid);
  const std::optional<CellPosition> capturing_nothing = RedMove(grid, false);
  ASSERT_TRUE(red && legal && capturing_nothing);
  ClickCell(*red);
  ExpectWindowFollows("refused", 2);
  WaitForBells(1);
  if (HasFatalFailure()) return;
  // A placement that captures nothing is taken back with two bells.
  ClickCell(*capturing_nothing);
  ExpectWindowFollows("taken_back", 3);
  WaitForBells(3);
  if (HasFatalFailure()) return;
  ClickCell(*legal);
  turn = ExpectWindowFollows("after_the_move", 4);
  if (HasFatalFailure()) return;
  EXPECT_NE(ReadGrid(turn.dump).At(legal->column, legal->row), Cell::kEmpty);

  ExpectClosingEndsTheGame();
  const std::string record = ReadFile(work_ / "record.txt");
  EXPECT_EQ(record.substr(0, record.find('\n')), "# kelvara --time 09:30:00");

  // Tone lengths are whole 22nds of a tick.
  const std::vector<Burst> bursts = Bursts(Audio());
  ExpectPeak(bursts, kDefaultVolume);
  EXPECT_GE(CountBursts(bursts, 100, 4 / 22.0), 16) << "the title's and the toss's clicks";
  // The toss's end tone waits for the last click to end, not for the next tick: the two sound
  // as one.
  EXPECT_GE(CountBursts(bursts, 0, (4 + 11) / 22.0), 1) << "the last click and the toss's end";
  // The refused piece's bell, and the taken-back placement's two bells: two beeps, each as long
  // as one, with a short silence between them.
  EXPECT_EQ(CountBursts(bursts, kBellHz, kBellTicks), 3) << "the bells";
  const auto two_bells = std::adjacent_find(bursts.begin(), bursts.end(), [](auto a, auto b) {
    return CountBursts({a, b}, kBellHz, kBellTicks) == 2;
  });
  ASSERT_NE(two_bells, bursts.end()) << "no two bells in a row";
  // The output is put back on the clock in silences, which may take a little off this one.
  const double silence =
      (two_bells + 1)->start_seconds - two_bells->start_seconds - two_bells->seconds;
  EXPECT_GT(silence, kBellGapTicks * kSecondsPerTick / 2);
  EXPECT_LT(silence, kBellGapTicks * kSecondsPerTick * 1.5);
  EXPECT_GE(CountBursts(bursts, 300, 7 / 22.0), 1) << "a flip";
  EXPECT_GE(CountBursts(bursts, 400, 11 / 22.0), 1) << "the placement's end";
}

TEST_F(WindowTest, PlaysWithTheKeyboardCursor) {
  StartGame("21:15:00", false, "100");
  ExpectWindowFollows("coin_prompt");
  if (HasFatalFailure()) return;

  Keys("t");
  const Replay turn = ExpectWindowFollows("first_turn", 1);
  if (HasFatalFailure()) return;

  Keys("Right");
  ExpectWindowFollows("cursor_moved", 2);
  if (HasFatalFailure()) return;

  // The boss screen's cursor blinks, drawn again on its own, and the game comes back whole.
  Keys("b");
  Picture boss = ExpectWindowFollows("boss_screen_cursor_on", 3).picture;
  if (HasFatalFailure()) return;
  for (int y = 8; y < 16; ++y) std::fill_n(&boss[y * kWidth + 3 * 8], 8, 0x000000u);
  ExpectWindowShows(boss, "boss_screen_cursor_off");
  if (HasFatalFailure()) return;
  Keys("Escape");
  ExpectWindowFollows("back_from_the_boss_screen", 4);
  if (HasFatalFailure()) return;

  // From cell (2, 1) to a cell that captures, then the space bar.
  const std::optional<CellPosition> legal = RedMove(ReadGrid(turn.dump));
  ASSERT_TRUE(legal);
  std::string keys;
  int inputs = 4;
  for (int column = 2; column < legal->column; ++column, ++inputs) keys += " Right";
  for (int column = 2; column > legal->column; --column, ++inputs) keys += " Left";
  for (int row = 1; row < legal->row; ++row, ++inputs) keys += " Down";
  Keys(keys + " space");
  const Replay after = ExpectWindowFollows("after_the_move", inputs + 1);
  if (HasFatalFailure()) return;
  EXPECT_NE(ReadGrid(after.dump).At(legal->column, legal->row), Cell::kEmpty);

  ExpectClosingEndsTheGame();
  ExpectPeak(Bursts(Audio()), 100);
}

// A recording of two moves, made headless, plays in the window to the picture the headless
// host replays it to, at the game's pace and as fast as it goes; then the player has the game,
// and --record has it whole: the replay's input as it was recorded, then the player's.
TEST_F(WindowTest, ReplaysARecordingThenHandsOverToThePlayer) {
  time_ = "10:20:30";
  mouse_ = true;
  std::string script = "key h\n";
  for (int move = 0; move < 2; ++move) {
    const std::optional<CellPosition> legal = RedMove(ReadGrid(Headless(script).dump));
    ASSERT_TRUE(legal);
    script += "click " + std::to_string(ColumnX(legal->column) + 12) + " " +
              std::to_string(RowY(legal->row) + 5) + "\n";
  }
  const fs::path plain = work_ / "plain.txt";
  const fs::path recording = work_ / "recording.txt";
  std::ofstream(plain) << script;
  const std::string record = std::string(KELVARA_BINARY) + " --headless --time " + time_ +
                             " --script " + plain.string() + " --record " + recording.string() +
                             " >/dev/null 2>&1";
  ASSERT_EQ(std::system(record.c_str()), 0);
  const Replay end = Headless(ReadFile(recording));
  const Grid grid = ReadGrid(end.dump);
  const std::optional<CellPosition> red = FindCell(grid, Cell::kRed);
  const std::optional<CellPosition> next = RedMove(grid);
  ASSERT_TRUE(red && next);
  const uint32_t red_colour = end.picture[(RowY(red->row) + 1) * kWidth + ColumnX(red->column) + 1];

  for (const char* speed : {"max", "1"}) {
    SCOPED_TRACE(speed);
    const fs::path continued = work_ / (std::string("continued_") + speed + ".txt");
    // SDL's file output makes its file when the output opens: as fast as it goes, the replay
    // opens none (nor connects to a sound server) until the player's first tone.
    const fs::path audio = work_ / (std::string("audio_") + speed + ".raw");
    Launch(time_, mouse_,
           {KELVARA_BINARY, "--replay", recording.string(), "--speed", speed, "--record",
            continued.string()},
           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()});
    if (HasFatalFailure()) return;
    ExpectWindowShows(end.picture, std::string("replayed_at_") + speed);
    if (HasFatalFailure()) return;
    EXPECT_EQ(fs::exists(audio), std::string(speed) != "max") << "an audio output was opened";
    ClickCell(*next);
    const auto until = Clock::now() + seconds(60);
    bool placed = false;
    while (!placed && Clock::now() < until) {
      const std::optional<Picture> shown = WindowPicture();
      placed = shown &&
               (*shown)[(RowY(next->row) + 1) * kWidth + ColumnX(next->column) + 1] == red_colour;
      if (!placed) std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_TRUE(placed) << "the click after the replay places no piece";
    ExpectClosingEndsTheGame();
    const std::string recorded = ReadFile(recording);
    const std::string whole = ReadFile(continued);
    EXPECT_EQ(whole.substr(0, recorded.size()), recorded);
    EXPECT_NE(whole.find(" click ", recorded.size()), std::string::npos) << whole;
  }
}

// A session's logout (SIGTERM) or Ctrl+C (SIGINT) ends the game at any moment, a long replay
// played as fast as it goes among them, the way closing the window does: nothing is saved, and
// the status says which signal it was, as a shell shows it.
TEST_F(WindowTest, AnEndSignalEndsALongReplayAsFastAsItGoesSavingNothing) {
  time_ = "10:20:30";
  mouse_ = true;
  const fs::path plain = work_ / "long.txt";
  const fs::path recording = work_ / "long_recording.txt";
  {
    std::ofstream script(plain);
    script << "key h\n";
    // The sound key prints a line each time: a replay of minutes at the game's top speed.
    for (int key = 0; key < 50'000; ++key) script << "key s\n";
  }
  const std::string record = std::string(KELVARA_BINARY) + " --headless --time " + time_ +
                             " --script " + plain.string() + " --record " + recording.string() +
                             " >/dev/null 2>&1";
  ASSERT_EQ(std::system(record.c_str()), 0);
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path saves = work_ / ("saves_" + std::to_string(signal));
    fs::create_directory(saves);
    Launch(time_, mouse_,
           {KELVARA_BINARY, "--replay", recording.string(), "--speed", "max", "--save-dir",
            saves.string()},
           {"SDL_AUDIODRIVER=dummy"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(kill(game_->Pid(), signal), 0);
    EXPECT_EQ(game_->Wait(seconds(30)), 128 + signal) << ReadFile(work_ / "game.log");
    EXPECT_TRUE(fs::is_empty(saves));
  }
}

// Recordings whose moments reach the last tick a recording can name, by a stamp or by waits
// that add up past it, play to their end as fast as they go, to the picture the headless host
// replays them to; the game's clock goes on past 2^32 ticks, and the player has the game.
TEST_F(WindowTest, RecordingsAtTheLastTickPlayToTheirEnd) {
  time_ = "12:00:00";
  mouse_ = true;
  const std::string header = "# kelvara --time 12:00:00\n# recording format 1\n";
  const std::string waits = "wait 1000000000\n";
  for (const std::string& inputs :
       {std::string("at 4294967294.999 key h\n"), std::string("at 4294967295:0 key h\n"),
        waits + waits + waits + waits + waits + "key h\n"}) {
    SCOPED_TRACE(inputs);
    const fs::path recording = work_ / "last_tick.txt";
    std::ofstream(recording) << header << inputs;
    const Replay end = Headless(header + inputs);
    Launch(time_, mouse_, {KELVARA_BINARY, "--replay", recording.string(), "--speed", "max"},
           {"SDL_AUDIODRIVER=dummy"});
    if (HasFatalFailure()) return;
    ExpectWindowShows(end.picture, "replayed_to_the_last_tick");
    if (HasFatalFailure()) return;
    ExpectClosingEndsTheGame();
  }
}

// The computer's move takes the pointer along its path; the player who then brings it back to
// where the last click put it moved it all the same: the replay shows it there too.
TEST_F(WindowTest, APointerBroughtBackWhereTheGameTookItFromIsReplayedThere) {
  StartGame("09:30:00", true);
  ExpectWindowFollows("coin_prompt");
  if (HasFatalFailure()) return;
  Keys("h");
  const Replay turn = ExpectWindowFollows("first_turn", 1);
  if (HasFatalFailure()) return;
  const std::optional<CellPosition> legal = RedMove(ReadGrid(turn.dump));
  ASSERT_TRUE(legal);
  ClickCell(*legal);
  (void)Recorded(2);
  const fs::path record = work_ / "record.txt";
  ExpectWindowFollows(record, "after_the_computer");
  if (HasFatalFailure()) return;
  const int x = ColumnX(legal->column) + 12;
  const int y = RowY(legal->row) + 5;
  for (const int along : {x + 40, x}) {
    X("xdotool mousemove --window " + std::to_string(window_) + " " +
      std::to_string(static_cast<int>((along + 0.5) * 2)) + " " +
      std::to_string(static_cast<int>((y + 0.5) * 4.8)));
  }
  Keys("s");
  EXPECT_NE(Recorded(3).find("\nand move " + std::to_string(x) + " " + std::to_string(y) + "\n"),
            std::string::npos);
  ExpectWindowFollows(record, "pointer_brought_back");
  if (HasFatalFailure()) return;
  ExpectClosingEndsTheGame();
}

// The process stopped (kill -STOP, as a suspend, a debugger or swapping stop it) for 5 s in the
// title and for 1 s just after the coin call, more than once: the waits that ended inside the
// stop ended late, the recording says so, and the headless replay and the window's replay give
// the live window's picture and saved game; recorded again, the recording is the same file.
TEST_F(WindowTest, AGameStoppedWhileItWasPlayedReplaysToTheSamePictureAndSave) {
  struct Session {
    std::string time;
    double title_stop_seconds;
    std::vector<double> toss_stops_seconds;
  };
  const Session sessions[] = {{"10:20:30", 5.0, {1.0}}, {"18:45:10", 3.5, {1.0, 1.0}}};
  for (const Session& session : sessions) {
    SCOPED_TRACE(session.time);
    const std::string name = session.time.substr(0, 2);
    const fs::path record = work_ / ("stopped_" + name + ".txt");
    const fs::path live_saves = work_ / ("live_saves_" + name);
    fs::create_directory(live_saves);
    Launch(session.time, true,
           {KELVARA_BINARY, "--time", session.time, "--record", record.string(), "--save-dir",
            live_saves.string()},
           {"SDL_AUDIODRIVER=dummy"});
    if (HasFatalFailure()) return;
    const auto stop = [&](double stop_seconds) {
      ASSERT_EQ(kill(game_->Pid(), SIGSTOP), 0);
      std::this_thread::sleep_for(std::chrono::duration<double>(stop_seconds));
      ASSERT_EQ(kill(game_->Pid(), SIGCONT), 0);
    };
    stop(session.title_stop_seconds);
    ExpectWindowFollows(record, "coin_prompt_" + name);
    if (HasFatalFailure()) return;
    Keys("h");
    (void)Recorded(record, 1);
    for (const double stop_seconds : session.toss_stops_seconds) stop(stop_seconds);
    ExpectWindowFollows(record, "after_the_toss_" + name);
    if (HasFatalFailure()) return;
    Keys("v");
    (void)Recorded(record, 2);
    Keys("y");
    const auto until = Clock::now() + seconds(60);
    while (!fs::exists(live_saves / "KELVAR.GM") && Clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    ExpectWindowFollows(record, "saved_" + name);
    if (HasFatalFailure()) return;
    const Picture live = *WindowPicture();
    ExpectClosingEndsTheGame();

    const std::string recording = ReadFile(record);
    const std::string saved = ReadFile(live_saves / "KELVAR.GM");
    ASSERT_FALSE(saved.empty());
    // The stop in the title shows as a wait that ended some 60 ticks or more late, and a stop
    // after the call as one after the key.
    std::size_t longest = 0;
    bool after_the_call = false;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
      unsigned tick = 0;
      unsigned step = 0;
      unsigned end = 0;
      if (std::sscanf(line.c_str(), "late %u:%u %u", &tick, &step, &end) != 3) continue;
      longest = std::max<std::size_t>(longest, end - tick);
      after_the_call = after_the_call || recording.find(" key h\n") < recording.find(line);
    }
    EXPECT_GE(longest, 60U) << recording;
    EXPECT_TRUE(after_the_call) << recording;

    // Headless: the same picture and saved game, and recorded again the same recording.
    const fs::path headless_saves = work_ / ("headless_saves_" + name);
    fs::create_directory(headless_saves);
    const fs::path again = work_ / ("again_" + name + ".txt");
    const fs::path screenshot = work_ / ("headless_" + name + ".png");
    const std::string command = std::string(KELVARA_BINARY) + " --headless --script " +
                                record.string() + " --save-dir " + headless_saves.string() +
                                " --record " + again.string() + " --screenshot " +
                                screenshot.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFile(headless_saves / "KELVAR.GM"), saved);
    EXPECT_EQ(ReadFile(again), recording);
    EXPECT_TRUE(ReadScreenshot(screenshot) == live) << "the headless replay's picture differs";

    // The window's replay, as fast as it goes: the same picture and saved game; its recording
    // starts with the replayed one whole (a wait of the player's after it may end late too).
    const fs::path replay_saves = work_ / ("replay_saves_" + name);
    fs::create_directory(replay_saves);
    const fs::path replayed = work_ / ("replayed_" + name + ".txt");
    Launch(session.time, true,
           {KELVARA_BINARY, "--replay", record.string(), "--speed", "max", "--save-dir",
            replay_saves.string(), "--record", replayed.string()},
           {"SDL_AUDIODRIVER=dummy"});
    if (HasFatalFailure()) return;
    ExpectWindowShows(live, "replayed_" + name);
    if (HasFatalFailure()) return;
    ExpectClosingEndsTheGame();
    EXPECT_EQ(ReadFile(replay_saves / "KELVAR.GM"), saved);
    const std::string whole = ReadFile(replayed);
    EXPECT_EQ(whole.substr(0, recording.size()), recording);
    EXPECT_EQ(whole.find(" key ", recording.size()), std::string::npos) << whole;
  }
}

// Xvfb runs no window manager: nobody acts on the request for full screen, and the window
// covers the display itself; the picture fits what the window really is, and the second
// toggle brings the window back as it was.
TEST_F(WindowTest, FullScreenWithoutAWindowManagerAndBack) {
  StartGame("09:30:00", true);
  const Picture prompt = ExpectWindowFollows("coin_prompt").picture;
  if (HasFatalFailure()) return;
  const std::string before = X("xdotool getwindowgeometry " + std::to_string(window_));
  Keys("F11");
  ExpectWindowShows(prompt, "full_screen", {1600, 1200});
  if (HasFatalFailure()) return;
  Keys("alt+Return");
  ExpectWindowShows(prompt, "back_in_the_window");
  if (HasFatalFailure()) return;
  EXPECT_EQ(X("xdotool getwindowgeometry " + std::to_string(window_)), before)
      << "the window's place and size";
  ExpectClosingEndsTheGame();
}

// With standard error closed, the line that says there is no sound has nowhere to go: it is
// dropped, and neither lands in one of the window's connections nor ends the game.
TEST_F(WindowTest, WithStandardErrorClosedAndNoSoundTheGamePlaysSilently) {
  Launch("09:30:00", true,
         {KELVARA_BINARY, "--time", "09:30:00", "--record", (work_ / "record.txt").string()},
         {"SDL_AUDIODRIVER=no-such-driver"}, /*close_stderr=*/true);
  if (HasFatalFailure()) return;
  ExpectWindowFollows("coin_prompt");
  if (HasFatalFailure()) return;
  // The coin falls by the clock's second at the key, which the recording holds.
  Keys("h");
  ExpectWindowFollows("first_turn", 1);
  if (HasFatalFailure()) return;
  ExpectClosingEndsTheGame();
  EXPECT_EQ(ReadFile(work_ / "game.log"), "");
}

// Ends with the window's game: "Geometry: WIDTHxHEIGHT" of xdotool getwindowgeometry.
ViewSize GeometryOf(const std::string& geometry) {
  ViewSize size;
  const std::size_t at = geometry.find("Geometry: ");
  if (at == std::string::npos) return size;
  std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &size.width, &size.height);
  return size;
}

// A laptop's screen, smaller than the window the game would open on a large one.
// Seeking in a replay, by its keys. The title bar says where the replay stands; the game
// is played again from its start to that moment and shows what the headless game stopped there
// shows.
class SeekWindowTest : public WindowTest {
 protected:
  // The picture of the headless game reading the recording, stopped at placement k.
  Picture HeadlessAt(const fs::path& recording, int k) {
    const fs::path screenshot = work_ / ("at_" + std::to_string(k) + ".png");
    const std::string command = std::string(KELVARA_BINARY) + " --headless --time " + time_ +
                                " --script " + recording.string() + " --stop-at-move " +
                                std::to_string(k) + " --screenshot " + screenshot.string() +
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadScreenshot(screenshot);
  }

  std::string Title() { return X("xdotool getwindowname " + std::to_string(window_)); }

  // Waits until the title says the replay is paused, and returns the move it names.
  int PausedAt() {
    const auto until = Clock::now() + seconds(60);
    std::string title;
    while (Clock::now() < until) {
      title = Title();
      int k = 0;
      int of = 0;
      char paused[7] = {};
      if (std::sscanf(title.c_str(), "Kelvara: move %d of %d, %6s", &k, &of, paused) == 3 &&
          std::string(paused) == "paused") {
        return k;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    ADD_FAILURE() << "the title says \"" << title << "\", not that the replay is paused";
    return -1;
  }

  void ExpectTitle(const std::string& expected) {
    const auto until = Clock::now() + seconds(60);
    std::string title;
    while (Clock::now() < until) {
      title = Title();
      if (!title.empty() && title.back() == '\n') title.pop_back();
      if (title == expected) return;
      std::this_thread::sleep_for(milliseconds(50));
    }
    FAIL() << "the title says \"" << title << "\", not \"" << expected << "\"";
  }

  // One key, then the title and the picture of the moment it goes to. The window shows a
  // seek's picture before its title names the move, so one look at the window must find it.
  void SeekWith(const std::string& keys, int k, const fs::path& recording) {
    Keys(keys);
    ExpectTitle("Kelvara: move " + std::to_string(k) + " of " + std::to_string(placements_) +
                ", paused");
    if (HasFatalFailure()) return;
    const Picture expected = HeadlessAt(recording, k);
    ExpectWindowShows([&] { return expected; }, "at_" + std::to_string(k), {1280, 960},
                      Looks::kOne);
  }

  int placements_ = 235;  // the whole game's, both sides'
};

// A whole game of 235 placements: the keys go to the end, back, to the start and on, each
// seek showing the headless game's picture at that placement. Taken over at placement 20 and
// played on for three moves, the new recording replays headless to the window's picture, and
// it holds the game's first 20 placements as the shared one did.
TEST_F(SeekWindowTest, KeysSeekByPlacementAndTheGameTakenOverAnywhereRecordsWhole) {
  time_ = "12:00:00";
  mouse_ = true;
  const fs::path recording = KELVARA_WHOLE_GAME;
  const fs::path continued = work_ / "record.txt";
  Launch(time_, mouse_,
         {KELVARA_BINARY, "--replay", recording.string(), "--record", continued.string(),
          "--save-dir", (work_ / "saves").string()},
         {"SDL_AUDIODRIVER=dummy"});
  if (HasFatalFailure()) return;
  ExpectTitle("Kelvara: move 0 of 235, playing");
  if (HasFatalFailure()) return;
  for (const auto& [keys, k] : std::vector<std::pair<std::string, int>>{
           {"End", 235}, {"Left", 234}, {"Home", 0}, {"Right", 1}, {"Right", 2}, {"Left", 1}}) {
    SCOPED_TRACE(keys);
    SeekWith(keys, k, recording);
    if (HasFatalFailure()) return;
  }
  // Keys that are not the replay's change nothing; Space plays on and pauses again, at move
  // 3 or, on a machine slow to send the second Space, at a later one.
  Keys("h s Right");
  ExpectTitle("Kelvara: move 2 of 235, paused");
  Keys("space");
  ExpectTitle("Kelvara: move 3 of 235, playing");
  Keys("space");
  const int paused = PausedAt();
  EXPECT_GE(paused, 3);
  ASSERT_LT(paused, 20);
  std::string to_twenty;
  for (int k = paused; k < 20; ++k) to_twenty += " Right";
  SeekWith(to_twenty, 20, recording);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(fs::exists(continued) && fs::file_size(continued) > 0)
      << "the replay's recording is kept back until the take over";

  Keys("Escape");
  ExpectTitle("Kelvara");
  if (HasFatalFailure()) return;
  // Each move is played where the headless game, given the new recording so far, waits for it
  // (the window is there too once the computer has moved).
  int inputs = InputsIn(ReadFile(continued));
  for (int move = 0; move < 3; ++move) {
    SCOPED_TRACE(move);
    const Replay now =
        ExpectWindowFollows(continued, "before_move_" + std::to_string(move), inputs);
    if (HasFatalFailure()) return;
    const std::optional<CellPosition> legal = RedMove(ReadGrid(now.dump));
    ASSERT_TRUE(legal);
    ClickCell(*legal);
    ++inputs;
  }
  const Replay end = ExpectWindowFollows(continued, "taken_over", inputs);
  if (HasFatalFailure()) return;
  ExpectClosingEndsTheGame();
  const std::string text = ReadFile(continued);
  EXPECT_EQ(text.substr(0, text.find('\n')), "# kelvara --time 12:00:00");
  EXPECT_EQ(HeadlessAt(continued, 20), HeadlessAt(recording, 20)) << "the shared beginning";
  EXPECT_EQ(Headless(text).picture, end.picture);
}

// A seek plays the recorded game's save again, into a saved game of the replay's own: the one
// on the disk stays as it was, and the player's save after the take over goes to it.
TEST_F(SeekWindowTest, ASeekLeavesTheSavedGameOnTheDiskAlone) {
  time_ = "12:00:00";
  mouse_ = true;
  const fs::path saves = work_ / "saves";
  const fs::path made = work_ / "made";
  fs::create_directories(saves);
  fs::create_directories(made);
  // A game that saves a minute and a half in (the V key, then Y), then places a piece.
  const std::string headless = std::string(KELVARA_BINARY) + " --headless --time " + time_ +
                               " --save-dir " + made.string() + " --script ";
  const std::string saving = "key h\nwait 1700\nkey v\nkey y\n";
  const fs::path plain = work_ / "plain.txt";
  std::ofstream(plain) << saving << "dump " << (work_ / "saved.raw").string() << '\n';
  ASSERT_EQ(std::system((headless + plain.string() + " >/dev/null 2>&1").c_str()), 0);
  const std::optional<CellPosition> legal = RedMove(ReadGrid(ReadFile(work_ / "saved.raw")));
  ASSERT_TRUE(legal);
  std::ofstream(plain) << saving << "click " << ColumnX(legal->column) + 12 << ' '
                       << RowY(legal->row) + 5 << '\n';
  const fs::path recording = work_ / "saving.txt";
  ASSERT_EQ(std::system(
                (headless + plain.string() + " --record " + recording.string() + " >/dev/null 2>&1")
                    .c_str()),
            0);
  const std::string made_save = ReadFile(made / "KELVAR.GM");
  ASSERT_FALSE(made_save.empty());

  const std::string earlier = "an earlier saved game";
  std::ofstream(saves / "KELVAR.GM") << earlier;
  const fs::path scratch = work_ / "tmp";
  fs::create_directories(scratch);
  Launch(time_, mouse_,
         {KELVARA_BINARY, "--replay", recording.string(), "--save-dir", saves.string(), "--record",
          (work_ / "record.txt").string()},
         {"SDL_AUDIODRIVER=dummy", "TMPDIR=" + scratch.string()});
  if (HasFatalFailure()) return;
  // To its last placement at once, long before the replay itself comes to the save.
  Keys("End");
  const auto paused = Clock::now() + seconds(60);
  while (Title().find(", paused") == std::string::npos && Clock::now() < paused) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_NE(Title().find(", paused"), std::string::npos) << Title();
  EXPECT_EQ(ReadFile(saves / "KELVAR.GM"), earlier);
  Keys("Escape");
  ExpectTitle("Kelvara");
  if (HasFatalFailure()) return;
  EXPECT_EQ(ReadFile(saves / "KELVAR.GM"), earlier);
  // The player's own save, at the player's turn (once the computer has answered the last
  // placement, live), goes to the player's saved game.
  ExpectWindowFollows("taken_over");
  if (HasFatalFailure()) return;
  Keys("v y");
  const auto until = Clock::now() + seconds(60);
  while (ReadFile(saves / "KELVAR.GM") == earlier && Clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_EQ(ReadFile(saves / "KELVAR.GM").size(), made_save.size());
  ExpectClosingEndsTheGame();
  EXPECT_TRUE(fs::is_empty(scratch)) << "the replay's own saved game is left behind";
}

class LaptopScreenWindowTest : public WindowTest {
 protected:
  LaptopScreenWindowTest() { screen_ = "1366x768x24"; }
};

// The window opens within the screen's usable area, and over it the system's pointer is
// hidden: the game draws its own.
TEST_F(LaptopScreenWindowTest, TheWindowFitsTheScreenAndHidesTheSystemsPointer) {
  Launch("09:30:00", true, {KELVARA_BINARY, "--time", "09:30:00"}, {"SDL_AUDIODRIVER=dummy"});
  if (HasFatalFailure()) return;
  const ViewSize size = GeometryOf(X("xdotool getwindowgeometry " + std::to_string(window_)));
  EXPECT_GT(size.height, 0);
  EXPECT_LE(size.width, 1366);
  EXPECT_LE(size.height, 768) << "the window is " << size.width << " x " << size.height;
  // The pointer over the window: the cursor the server shows there has no pixel.
  std::optional<bool> shown;
  const auto until = Clock::now() + seconds(60);
  while (Clock::now() < until) {
    shown = CursorShownOver(display_, window_);
    if (shown == false) break;
    std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_TRUE(shown.has_value()) << "the cursor could not be read";
  EXPECT_FALSE(*shown) << "the system's pointer shows over the window";
  // (The game is ended with the test: closing it this soon after its start is not what this
  // test looks at.)
}

// Whether the process holds the file open.
bool HoldsOpen(pid_t pid, const fs::path& file) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code link_error;
    if (fs::read_symlink(entry.path(), link_error) == file) return true;
  }
  return false;
}

// A replay lets its sound output go in a silence, as a game waiting for a move does: a
// recording whose next input comes long after the title's tones closes the output well
// before it (the output sleeps after 1 s of silence; the input after the silence comes at
// tick 3000, nearly three minutes on).
TEST_F(WindowTest, AReplayLetsItsSoundGoInASilence) {
  const fs::path recording = work_ / "recording.txt";
  std::ofstream(recording) << "# kelvara --time 09:30:00\n# recording format 1\n"
                              "at 250 move 5 5\nat 3000 key h\n";
  const fs::path audio = work_ / "audio.raw";
  Launch("09:30:00", true, {KELVARA_BINARY, "--replay", recording.string(), "--speed", "1"},
         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()});
  if (HasFatalFailure()) return;
  const auto opened_until = Clock::now() + seconds(60);
  while (!HoldsOpen(game_->Pid(), audio) && Clock::now() < opened_until) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_TRUE(HoldsOpen(game_->Pid(), audio)) << "the sound output never opened";
  const auto start = Clock::now();
  const auto closed_until = start + seconds(60);
  while (HoldsOpen(game_->Pid(), audio) && Clock::now() < closed_until) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_FALSE(HoldsOpen(game_->Pid(), audio))
      << "the sound output was still open 60 s into the replay's silence";
  ExpectClosingEndsTheGame();
}

// Without a display SDL would fall back to drawing off the screen: a game nobody can see.
TEST(WindowWithoutDisplayTest, SaysWhyInOneLineAndSuggestsHeadless) {
  for (const char* environment :
       {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR",
        "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9999"}) {
    const std::string output = Output("env " + std::string(environment) + " " +
                                      std::string(KELVARA_BINARY) + " 2>&1; echo status $?");
    EXPECT_NE(output.find("; try --headless\n"), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;
    EXPECT_NE(output.find("status 1"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace kelvara
