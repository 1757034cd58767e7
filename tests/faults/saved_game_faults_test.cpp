// What a broken disk, a damaged or vanishing file and a program cut off in mid-move do to the
// player's one saved game, played through the whole program on the headless host: the earlier
// saved game is there, whole, every time, and the game goes on.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/saved_game.h"
#include "device/files.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 23;
constexpr int kRows = 14;
constexpr int kEmpty = 9;
constexpr int kRed = 4;
constexpr int kWhite = 15;

// The cell's probe pixel and its middle, as a player measures them on the screen.
constexpr int ProbeX(int column) { return 30 + 25 * (column - 1) + 1; }
constexpr int ProbeY(int row) { return 25 + 11 * (row - 1) + 1; }

int Probe(const Game& game, int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return -1;
  return game.machine.screen.ReadPixel(ProbeX(column), ProbeY(row));
}

// The board as the player sees it, one letter per probe colour.
std::string Board(const Game& game) {
  std::string board;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row)
      board.push_back("0123456789abcdef"[Probe(game, column, row) & 15]);
  }
  return board;
}

// A cell where a red piece closes in a white run, found by looking, as a player would.
std::optional<std::pair<int, int>> CapturingCell(const Game& game) {
  constexpr std::array<std::pair<int, int>, 8> kSteps = {
      {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      if (Probe(game, column, row) != kEmpty) continue;
      for (const auto& [dx, dy] : kSteps) {
        int steps = 1;
        while (Probe(game, column + dx * steps, row + dy * steps) == kWhite) ++steps;
        if (steps > 1 && Probe(game, column + dx * steps, row + dy * steps) == kRed) {
          return std::make_pair(column, row);
        }
      }
    }
  }
  return std::nullopt;
}

std::string FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Everything in these tests starts from the same coin toss at the same time of day.
constexpr const char* kToss = "key h\n";

class SavedGameFaults : public testing::Test {
 protected:
  test::FlowRun Play(const std::string& script,
                     const std::function<void(Game&)>& at_input_wait = nullptr) {
    test::FlowSettings settings;
    settings.directory = directory_.path();
    settings.at_input_wait = at_input_wait;
    return test::RunFlow(script, settings);
  }

  // The harness reads KELVAR.GM back as a plain file once a run is over, and cannot read a
  // directory or an endless file: what a test put there is moved aside at the last input wait,
  // when the game is done with it, and put back after the run.
  test::FlowRun PlaySettingAside(const std::string& script,
                                 const std::function<void(Game&)>& at_input_wait) {
    const fs::path aside = directory_.path() / "aside";
    int inputs = 0;
    for (std::size_t at = 0; (at = script.find("key ", at)) != std::string::npos; ++at) ++inputs;
    int waits = 0;
    test::FlowRun run = Play(script, [&](Game& game) {
      at_input_wait(game);
      if (++waits == inputs + 1) fs::rename(SavedGame(), aside);
    });
    if (fs::exists(fs::symlink_status(aside))) fs::rename(aside, SavedGame());
    return run;
  }

  // The script line that makes the player's first move: a click on a cell that captures.
  std::string FirstMove() {
    std::optional<std::pair<int, int>> cell;
    Play(kToss, [&cell](Game& game) { cell = CapturingCell(game); });
    if (!cell) {
      ADD_FAILURE() << "no capturing cell after the toss";
      return {};
    }
    return "click " + std::to_string(ProbeX(cell->first) + 10) + " " +
           std::to_string(ProbeY(cell->second) + 4) + "\n";
  }

  // Saves the position after the toss and returns the saved file.
  std::string SaveEarlierGame() {
    const test::FlowRun run = Play(std::string(kToss) + "key v\nkey y\n");
    EXPECT_TRUE(run.Has("print 2 46 \"GAME SAVED...\""));
    const std::string bytes = FileBytes(SavedGame());
    EXPECT_EQ(bytes.size(), 373u);
    return bytes;
  }

  [[nodiscard]] fs::path SavedGame() const { return directory_.path() / kSavedGameName; }
  [[nodiscard]] const fs::path& Directory() const { return directory_.path(); }
  // What else is in the folder (the names, one space apart): no save leaves anything.
  [[nodiscard]] std::string Beside() const {
    std::string names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Directory())) {
      if (entry.path() != SavedGame()) names += entry.path().filename().string() + " ";
    }
    return names;
  }

 private:
  test::TempFolder directory_;
};

#ifndef _WIN32  // a directory's permissions, its attributes and the file size limit are POSIX's
// Makes a directory refuse new entries, the way this machine allows: its permissions for an
// ordinary user, the immutable attribute for root (who writes into any directory otherwise).
// Returns how, or nothing when neither works here.
class UnwritableDirectory {
 public:
  explicit UnwritableDirectory(const fs::path& directory) : directory_(directory) {
    if (geteuid() != 0) {
      fs::permissions(directory_,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      how_ = "its permissions";
    } else if (SetImmutable(true)) {
      how_ = "the immutable attribute";
    }
    if (!how_.empty() && CanCreateFile()) how_.clear();
  }
  ~UnwritableDirectory() {
    if (geteuid() != 0) {
      fs::permissions(directory_, fs::perms::owner_write, fs::perm_options::add);
    } else {
      SetImmutable(false);
    }
  }
  UnwritableDirectory(const UnwritableDirectory&) = delete;
  UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;

  [[nodiscard]] const std::string& How() const { return how_; }

 private:
  bool SetImmutable(bool immutable) {
    const int file = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0) return false;
    int flags = 0;
    bool done = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    close(file);
    return done;
  }
  bool CanCreateFile() {
    const fs::path probe = directory_ / "probe";
    const int file = open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0) return false;
    close(file);
    fs::remove(probe);
    return true;
  }

  fs::path directory_;
  std::string how_;
};

// A disk that takes 100 bytes of the file and no more, for as long as it lives.
class FullDisk {
 public:
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = 100;
    works_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  [[nodiscard]] bool Works() const { return works_; }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
  bool works_ = false;
};

#endif

// After a move, V and Y fail; S shows that the game goes on; a later load finds the earlier game.
void ExpectRefusedSaveKeepsEarlierGame(const test::FlowRun& run) {
  EXPECT_TRUE(run.Has("print 2 46 \"CANNOT SAVE GAME TO DISK\""));
  EXPECT_FALSE(run.Has("GAME SAVED..."));
  EXPECT_TRUE(run.Has("print 2 40 \"SOUND IS OFF\""));
  EXPECT_EQ(run.status, 0);
}

#ifndef _WIN32  // a read-only directory, as POSIX makes one
// A folder that takes no new file: a saved game that may be written is overwritten in place, and
// without one there is nothing to write into.
TEST_F(SavedGameFaults, ASaveIntoAReadOnlyDirectoryGoesIntoTheSavedGameOrIsRefused) {
  const std::string earlier = SaveEarlierGame();
  const std::string move = FirstMove();
  {
    const UnwritableDirectory read_only(Directory());
    if (read_only.How().empty()) GTEST_SKIP() << "no way to make a directory read-only here";
    SCOPED_TRACE("read-only through " + read_only.How());
    const test::FlowRun run = Play(kToss + move + "key v\nkey y\nkey s\n");
    EXPECT_TRUE(run.Has("print 2 46 \"GAME SAVED...\""));
    EXPECT_FALSE(run.Has("CANNOT SAVE"));
    EXPECT_EQ(FileBytes(SavedGame()).size(), 373u);
    EXPECT_NE(FileBytes(SavedGame()), earlier);
    EXPECT_EQ(Beside(), "");
  }
  fs::remove(SavedGame());
  {
    const UnwritableDirectory read_only(Directory());
    ExpectRefusedSaveKeepsEarlierGame(Play(kToss + move + "key v\nkey y\nkey s\n"));
  }
  EXPECT_FALSE(fs::exists(SavedGame()));
  EXPECT_EQ(Beside(), "");
}
#endif

#ifndef _WIN32  // POSIX's permission bits
// A saved game the player has write-protected stays as it is, and so do its permissions; one
// that may be written is replaced by a file with the same permissions.
TEST_F(SavedGameFaults, ASaveKeepsTheSavedGamesPermissions) {
  const std::string move = FirstMove();
  struct Case {
    fs::perms permissions;
    bool saved;
  };
  using fs::perms;
  const Case kCases[] = {
      {perms::owner_read | perms::group_read | perms::others_read, false},
      {perms::owner_read, false},
      {perms::owner_read | perms::owner_write, true},
      {perms::owner_read | perms::owner_write | perms::group_read | perms::group_write, true},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(static_cast<int>(test.permissions));
    const std::string earlier = SaveEarlierGame();
    fs::permissions(SavedGame(), test.permissions);
    const test::FlowRun run = Play(kToss + move + "key v\nkey y\nkey s\n");
    if (test.saved) {
      EXPECT_TRUE(run.Has("GAME SAVED..."));
      EXPECT_NE(FileBytes(SavedGame()), earlier);
    } else {
      ExpectRefusedSaveKeepsEarlierGame(run);
      EXPECT_EQ(FileBytes(SavedGame()), earlier);
    }
    EXPECT_EQ(fs::status(SavedGame()).permissions(), test.permissions);
    EXPECT_EQ(Beside(), "");
    fs::permissions(SavedGame(), perms::owner_all);
  }
}
#endif

#ifndef _WIN32  // symbolic links need rights of their own on Windows
// A symbolic link in the saved game's place leads to the file the player keeps it in: the save
// replaces that file, and the link stays a link.
TEST_F(SavedGameFaults, ASaveThroughASymbolicLinkReplacesItsTarget) {
  const std::string move = FirstMove();
  const fs::path elsewhere = Directory() / "elsewhere";
  fs::create_directory(elsewhere);
  // Relative, absolute, and longer than a first read of the link takes.
  std::string long_way = "elsewhere/";
  for (int step = 0; step < 150; ++step) long_way += "./";
  for (const fs::path& link :
       {fs::path("elsewhere/game.txt"), elsewhere / "game.txt", fs::path(long_way + "game.txt")}) {
    SCOPED_TRACE(link.string());
    const std::string earlier = SaveEarlierGame();
    fs::rename(SavedGame(), elsewhere / "game.txt");
    fs::create_symlink(link, SavedGame());
    const test::FlowRun run = Play(kToss + move + "key v\nkey y\n");
    EXPECT_TRUE(run.Has("GAME SAVED..."));
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(SavedGame())));
    EXPECT_EQ(fs::read_symlink(SavedGame()), link);
    EXPECT_EQ(FileBytes(elsewhere / "game.txt").size(), 373u);
    EXPECT_NE(FileBytes(elsewhere / "game.txt"), earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    fs::remove(SavedGame());
    fs::remove(elsewhere / "game.txt");
  }
}
#endif

// The disk failing at each step of a save, as the file service's faults make it: the flush, the
// move over the old file, a disk that fills up after 100 bytes. Nothing is saved, the earlier
// game is there byte for byte, and nothing is left beside it.
class DiskFault : public FileFaults {
 public:
  enum class Step { kFlush, kMove, kFullDisk };
  explicit DiskFault(Step step) : step_(step) {}
  bool SyncFails() override { return step_ == Step::kFlush; }
  bool MoveFails() override { return step_ == Step::kMove; }
  std::optional<std::size_t> DiskRoom() override {
    return step_ == Step::kFullDisk ? std::optional<std::size_t>(100) : std::nullopt;
  }

 private:
  Step step_;
};

TEST_F(SavedGameFaults, ASaveThatTheDiskFailsKeepsTheEarlierGame) {
  const std::string move = FirstMove();
  const std::pair<const char*, DiskFault::Step> kCases[] = {
      {"the flush fails", DiskFault::Step::kFlush},
      {"the move fails", DiskFault::Step::kMove},
      {"the disk is full", DiskFault::Step::kFullDisk},
  };
  for (const auto& [name, step] : kCases) {
    SCOPED_TRACE(name);
    const std::string earlier = SaveEarlierGame();
    DiskFault fault(step);
    const test::FlowRun run = Play(kToss + move + "key v\nkey y\nkey s\n",
                                   [&](Game& game) { game.machine.files.SetFaults(&fault); });
    ExpectRefusedSaveKeepsEarlierGame(run);
    EXPECT_EQ(FileBytes(SavedGame()), earlier);
    EXPECT_EQ(Beside(), "");
  }
}

// A saved game the player has made read-only is never replaced, on any system.
TEST_F(SavedGameFaults, AReadOnlySavedGameIsNeverReplaced) {
  const std::string earlier = SaveEarlierGame();
  const fs::perms writable =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(SavedGame(), writable, fs::perm_options::remove);
  const test::FlowRun run = Play(kToss + FirstMove() + "key v\nkey y\nkey s\n");
  ExpectRefusedSaveKeepsEarlierGame(run);
  EXPECT_EQ(FileBytes(SavedGame()), earlier);
  EXPECT_EQ(fs::status(SavedGame()).permissions() & writable, fs::perms::none);
  EXPECT_EQ(Beside(), "");
  fs::permissions(SavedGame(), fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32  // a read-only directory, as POSIX makes one
// A folder that takes no new file, so the save overwrites the saved game in place: when the
// flush or the write fails there, the earlier game is put back before the save is refused.
TEST_F(SavedGameFaults, AFailedSaveInPlacePutsTheEarlierGameBack) {
  struct FailingSync : FileFaults {
    bool SyncFails() override { return true; }
  } failing_sync;
  const std::string move = FirstMove();
  for (const bool full_disk : {false, true}) {
    SCOPED_TRACE(full_disk ? "a full disk" : "a failing flush");
    const std::string earlier = SaveEarlierGame();
    const UnwritableDirectory read_only(Directory());
    if (read_only.How().empty()) GTEST_SKIP() << "no way to make a directory read-only here";
    std::optional<FullDisk> full;
    if (full_disk) full.emplace();
    if (full && !full->Works()) GTEST_SKIP() << "cannot limit the file size here";
    const test::FlowRun run = Play(kToss + move + "key v\nkey y\nkey s\n", [&](Game& game) {
      if (!full_disk) game.machine.files.SetFaults(&failing_sync);
    });
    full.reset();
    ExpectRefusedSaveKeepsEarlierGame(run);
    EXPECT_EQ(FileBytes(SavedGame()), earlier);
    EXPECT_EQ(Beside(), "");
  }
}
#endif

#ifndef _WIN32  // the file size limit, fork(2) and exec(2)
// What the game as a player starts it prints and returns.
struct ProgramRun {
  std::string trace;
  int wait_status = -1;
};

// Runs the game's program headless on the script, keeping its saved game in `folder`, under a
// file size limit of `limit` bytes set the way `ulimit -f` and `prlimit --fsize` set it, with
// SIGXFSZ as a shell leaves it (its default: the end of the program). Its trace comes through
// a pipe, which no file size limit touches.
ProgramRun RunUnderFileSizeLimit(const fs::path& script, const fs::path& folder, rlim_t limit) {
  std::array<int, 2> pipe_ends{};
  if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
    execl(KELVARA_BINARY, KELVARA_BINARY, "--headless", "--script", script.c_str(), "--save-dir",
          folder.c_str(), "--trace", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  ProgramRun run;
  std::array<char, 4096> block{};
  for (ssize_t got = 0; (got = read(pipe_ends[0], block.data(), block.size())) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.trace.append(block.data(), static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  if (child > 0) waitpid(child, &run.wait_status, 0);
  return run;
}

// A save past the file size limit fails as one onto a full disk does, whether it goes through a
// new file (a writable folder) or into the saved game itself (a read-only one): the program goes
// on, says so, and the earlier game is there byte for byte.
TEST_F(SavedGameFaults, ASaveOverTheFileSizeLimitKeepsTheEarlierGame) {
  const std::string move = FirstMove();
  const test::TempFolder scripts;
  const fs::path script = scripts.path() / "save.script";
  std::ofstream(script) << kToss << move << "key v\nkey y\nkey s\n";
  for (const bool read_only_folder : {true, false}) {
    for (const rlim_t limit : {rlim_t{0}, rlim_t{200}}) {
      SCOPED_TRACE((read_only_folder ? "a read-only folder, " : "a writable folder, ") +
                   std::string("a limit of ") + std::to_string(limit) + " bytes");
      const std::string earlier = SaveEarlierGame();
      std::optional<UnwritableDirectory> read_only;
      if (read_only_folder) {
        read_only.emplace(Directory());
        if (read_only->How().empty()) GTEST_SKIP() << "no way to make a directory read-only here";
      }
      const ProgramRun run = RunUnderFileSizeLimit(script, Directory(), limit);
      read_only.reset();
      ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by signal " << WTERMSIG(run.wait_status);
      EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);
      EXPECT_NE(run.trace.find("print 2 46 \"CANNOT SAVE GAME TO DISK\""), std::string::npos);
      EXPECT_EQ(run.trace.find("GAME SAVED..."), std::string::npos);
      EXPECT_NE(run.trace.find("print 2 40 \"SOUND IS OFF\""), std::string::npos);
      EXPECT_EQ(FileBytes(SavedGame()), earlier);
      EXPECT_EQ(Beside(), "");
    }
  }
}
#endif

// Where no new file can be made beside the saved game, a save goes into it where it is; when
// that fails half-way (a flush the disk refuses, a disk that fills up), the earlier game is put
// back byte for byte, on each system's own files.
TEST_F(SavedGameFaults, AFailedSaveIntoTheSavedGameItselfPutsTheEarlierGameBack) {
  struct InPlace : FileFaults {
    bool sync_fails = false;
    std::optional<std::size_t> room;
    bool NewFileFails() override { return true; }
    bool SyncFails() override { return sync_fails; }
    std::optional<std::size_t> DiskRoom() override { return room; }
  };
  const std::string move = FirstMove();
  const std::string earlier = SaveEarlierGame();
  for (const auto& [what, sync_fails, room] :
       {std::tuple{"a failing flush", true, std::optional<std::size_t>()},
        std::tuple{"a full disk", false, std::optional<std::size_t>(100)}}) {
    SCOPED_TRACE(what);
    InPlace in_place;
    in_place.sync_fails = sync_fails;
    in_place.room = room;
    const test::FlowRun run = Play(kToss + move + "key v\nkey y\nkey s\n",
                                   [&](Game& game) { game.machine.files.SetFaults(&in_place); });
    ExpectRefusedSaveKeepsEarlierGame(run);
    EXPECT_EQ(FileBytes(SavedGame()), earlier);
    EXPECT_EQ(Beside(), "");
  }
  InPlace in_place;
  const test::FlowRun run = Play(kToss + move + "key v\nkey y\n",
                                 [&](Game& game) { game.machine.files.SetFaults(&in_place); });
  EXPECT_TRUE(run.Has("print 2 46 \"GAME SAVED...\""));
  EXPECT_EQ(FileBytes(SavedGame()).size(), 373u);
  EXPECT_NE(FileBytes(SavedGame()), earlier);
  EXPECT_EQ(Beside(), "");
}

#ifndef _WIN32  // signals, fork(2) and exec(2)
// Whether the process has a handler of its own for the signal now (/proc's SigCgt).
bool Catches(pid_t process, int signal) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }
  }
  return false;
}

// SIGTERM (a logout) and SIGINT end a headless run at any moment, saving nothing: in the middle
// of a long script, and while it waits for its script on a pipe nobody writes to. The status
// says which signal it was, as a shell shows one.
TEST_F(SavedGameFaults, AnEndSignalEndsAHeadlessRunAndSavesNothing) {
  const std::string earlier = SaveEarlierGame();
  const test::TempFolder scripts;
  const fs::path long_script = scripts.path() / "long.script";
  {
    std::ofstream script(long_script);
    script << kToss;
    // Each save question, answered no: a run of minutes, with no save among it.
    for (int question = 0; question < 2'000'000; ++question) script << "key v\nkey n\n";
  }
  for (const bool from_a_pipe : {false, true}) {
    for (const int signal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(from_a_pipe ? "waiting on a pipe, " : "in a long script, ") +
                   strsignal(signal));
      std::array<int, 2> input{};
      ASSERT_EQ(pipe2(input.data(), O_CLOEXEC), 0);
      const std::string script = from_a_pipe ? "-" : long_script.string();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(KELVARA_BINARY, KELVARA_BINARY, "--headless", "--script", script.c_str(),
              "--save-dir", Directory().c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      close(input[0]);
      const std::string toss = kToss;
      ASSERT_EQ(write(input[1], toss.data(), toss.size()), static_cast<ssize_t>(toss.size()));
      // The signal goes once the game has taken it over, as it does before it reads anything
      // (with a deadline only a game that never does reaches).
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!Catches(child, signal) && std::chrono::steady_clock::now() < until) {
      }
      if (!Catches(child, signal)) kill(child, SIGKILL);
      ASSERT_EQ(kill(child, signal), 0);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      close(input[1]);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_EQ(FileBytes(SavedGame()), earlier);
      EXPECT_EQ(Beside(), "");
    }
  }
}
#endif

#ifndef _WIN32  // fork(2) and flock(2)
// A save killed on its way leaves nothing where the file system has unnamed files (O_TMPFILE);
// elsewhere the next save removes what a killed one left, but never a file another copy of the
// game is writing (it holds a lock on it).
TEST_F(SavedGameFaults, ASaveKilledOnItsWayLeavesNothingBehindForLong) {
  struct KilledInTheFlush : FileFaults {
    bool SyncFails() override {
      raise(SIGKILL);
      return true;
    }
  } killed;
  const std::string earlier = SaveEarlierGame();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Files files;
    files.SetFolder(Directory());
    files.SetFaults(&killed);
    (void)files.ReplaceFile(kSavedGameName, "a save that never ends\r\n");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(FileBytes(SavedGame()), earlier);
  const int unnamed = open(Directory().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    close(unnamed);
    EXPECT_EQ(Beside(), "") << "O_TMPFILE works here";
  }
  // What an earlier copy left, what a running one is writing, and a file of the player's.
  const std::string left = std::string(kSavedGameName) + ".saving-Left01";
  const std::string running = std::string(kSavedGameName) + ".saving-Runs02";
  const std::string players = std::string(kSavedGameName) + ".backup";
  std::ofstream(Directory() / left) << "left";
  std::ofstream(Directory() / players) << "kept";
  const int held = open((Directory() / running).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_TRUE(Play(kToss + FirstMove() + "key v\nkey y\n").Has("GAME SAVED..."));
  close(held);
  const std::string beside = Beside();
  EXPECT_EQ(beside.find(left), std::string::npos) << beside;
  EXPECT_NE(beside.find(running), std::string::npos) << beside;
  EXPECT_NE(beside.find(players), std::string::npos) << beside;
  EXPECT_EQ(std::count(beside.begin(), beside.end(), ' '), 2) << beside;
}
#endif

#ifdef _WIN32
// What a save killed on its way left is removed by the next save; a file another copy of the
// game is writing (open with no sharing) and a file of the player's stay.
TEST_F(SavedGameFaults, ASaveRemovesWhatAKilledSaveLeftButNoFileInUse) {
  const std::string earlier = SaveEarlierGame();
  const std::string left = std::string(kSavedGameName) + ".saving-Left01";
  const std::string running = std::string(kSavedGameName) + ".saving-Runs02";
  const std::string players = std::string(kSavedGameName) + ".backup";
  std::ofstream(Directory() / left) << "left";
  std::ofstream(Directory() / players) << "kept";
  const HANDLE held = CreateFileW((Directory() / running).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Play(kToss + FirstMove() + "key v\nkey y\n").Has("GAME SAVED..."));
  CloseHandle(held);
  EXPECT_NE(FileBytes(SavedGame()), earlier);
  const std::string beside = Beside();
  EXPECT_EQ(beside.find(left), std::string::npos) << beside;
  EXPECT_NE(beside.find(running), std::string::npos) << beside;
  EXPECT_NE(beside.find(players), std::string::npos) << beside;
  EXPECT_EQ(std::count(beside.begin(), beside.end(), ' '), 2) << beside;
}

// The new saved game keeps the old one's attributes: one the player has hidden stays hidden.
TEST_F(SavedGameFaults, ASaveKeepsTheSavedGamesAttributes) {
  const std::string earlier = SaveEarlierGame();
  ASSERT_NE(SetFileAttributesW(SavedGame().c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  EXPECT_TRUE(Play(kToss + FirstMove() + "key v\nkey y\n").Has("GAME SAVED..."));
  EXPECT_NE(FileBytes(SavedGame()), earlier);
  EXPECT_EQ(GetFileAttributesW(SavedGame().c_str()) & FILE_ATTRIBUTE_HIDDEN,
            DWORD{FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Beside(), "");
}

// Two copies of the game saving into one folder at once, as two programs: every save of each
// goes through, and a reader finds either no file yet or a whole saved game every time it
// looks, though its reads hold the file open against the moves over it for a moment.
TEST_F(SavedGameFaults, TwoProgramsSavingAtOnceNeverSpoilEachOthersSaves) {
  constexpr int kSaves = 60;
  constexpr int kLooksPerOpen = 10;
  std::string script = kToss;
  for (int save = 0; save < kSaves; ++save) script += "key v\nkey y\n";
  std::ofstream(Directory() / "saves.script") << script;
  std::vector<PROCESS_INFORMATION> copies;
  for (int copy = 0; copy < 2; ++copy) {
    const fs::path trace = Directory() / ("trace" + std::to_string(copy) + ".txt");
    std::wstring command = L"\"" + fs::absolute(KELVARA_BINARY).wstring() +
                           L"\" --headless --script saves.script --trace \"" + trace.wstring() +
                           L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_NE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             Directory().c_str(), &startup, &process),
              0);
    CloseHandle(process.hThread);
    copies.push_back(process);
  }
  int torn_reads = 0;
  int reads = 0;
  for (;;) {
    // A slow reader, as a virus scanner is: it reads the file over and over before it lets go,
    // and the moves over it meanwhile are refused.
    std::ifstream file(SavedGame(), std::ios::binary);
    for (int look = 0; look < kLooksPerOpen && file.is_open(); ++look) {
      file.clear();
      file.seekg(0);
      const std::string bytes{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
      if (bytes.size() != 373u) ++torn_reads;
    }
    ++reads;
    std::vector<HANDLE> handles;
    for (const PROCESS_INFORMATION& copy : copies) handles.push_back(copy.hProcess);
    if (WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, 0) ==
        WAIT_OBJECT_0) {
      break;
    }
  }
  for (int copy = 0; copy < 2; ++copy) {
    DWORD status = 1;
    GetExitCodeProcess(copies[copy].hProcess, &status);
    CloseHandle(copies[copy].hProcess);
    EXPECT_EQ(status, 0u);
    const std::string trace = FileBytes(Directory() / ("trace" + std::to_string(copy) + ".txt"));
    int saved = 0;
    for (std::size_t at = 0; (at = trace.find("GAME SAVED...", at)) != std::string::npos; ++at) {
      ++saved;
    }
    EXPECT_EQ(saved, kSaves) << "copy " << copy;
    EXPECT_EQ(trace.find("CANNOT SAVE"), std::string::npos) << "copy " << copy;
    fs::remove(Directory() / ("trace" + std::to_string(copy) + ".txt"));
  }
  fs::remove(Directory() / "saves.script");
  EXPECT_GT(reads, 1);
  EXPECT_EQ(torn_reads, 0);
  EXPECT_EQ(Beside(), "");
}
#endif

#ifdef _WIN32
// Runs the game's program with these arguments in the folder and returns its exit status.
DWORD RunProgram(const std::wstring& arguments, const fs::path& folder) {
  std::wstring command = L"\"" + fs::absolute(KELVARA_BINARY).wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                     &startup, &process) == 0) {
    return ~DWORD{0};
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = ~DWORD{0};
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return status;
}

// Without a Roaming folder (a new profile, a cleaned one) the game starts all the same, and its
// first save into the user's data folder makes it: the folder matters only then.
TEST_F(SavedGameFaults, WithoutARoamingFolderTheFirstSaveMakesIt) {
  wchar_t* named = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &named)));
  const fs::path roaming(named);
  CoTaskMemFree(named);
  const fs::path aside = roaming.parent_path() / L"Roaming.kept-aside-by-a-test";
  ASSERT_NE(MoveFileW(roaming.c_str(), aside.c_str()), 0);
  struct PutBack {
    const fs::path& roaming;
    const fs::path& aside;
    ~PutBack() {
      std::error_code ignored;
      fs::remove_all(roaming, ignored);
      MoveFileW(aside.c_str(), roaming.c_str());
    }
  } put_back{roaming, aside};
  std::ofstream(Directory() / "save.script") << kToss << "key v\nkey y\n";
  const DWORD status = RunProgram(
      L"--headless --save-dir @data --script save.script --trace trace.txt", Directory());
  EXPECT_EQ(status, 0u);
  EXPECT_NE(FileBytes(Directory() / "trace.txt").find("GAME SAVED..."), std::string::npos);
  EXPECT_EQ(FileBytes(roaming / L"Kelvara" / kSavedGameName).size(), 373u);
  fs::remove(Directory() / "save.script");
  fs::remove(Directory() / "trace.txt");
}
#endif

#ifndef _WIN32  // POSIX's owners and groups
// Root saving in a player's folder: the saved game stays the player's, so that their next
// save still goes through.
TEST_F(SavedGameFaults, ASaveKeepsTheSavedGamesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kPlayer = 4321;
  constexpr gid_t kGroup = 4322;
  const std::string earlier = SaveEarlierGame();
  ASSERT_EQ(chown(SavedGame().c_str(), kPlayer, kGroup), 0);
  EXPECT_TRUE(Play(kToss + FirstMove() + "key v\nkey y\n").Has("GAME SAVED..."));
  EXPECT_NE(FileBytes(SavedGame()), earlier);
  struct stat status {};
  ASSERT_EQ(stat(SavedGame().c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kPlayer);
  EXPECT_EQ(status.st_gid, kGroup);
}
#endif

#ifndef _WIN32  // POSIX's permission bits
// A new saved game is the player's like any new file: read and written by all, less what the
// umask takes away.
TEST_F(SavedGameFaults, ANewSavedGameHasThePermissionsTheUmaskLeaves) {
  for (const mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE(mask);
    const mode_t before = umask(mask);
    SaveEarlierGame();
    umask(before);
    EXPECT_EQ(fs::status(SavedGame()).permissions(), static_cast<fs::perms>(0666 & ~mask));
    fs::remove(SavedGame());
  }
}
#endif

#ifndef _WIN32  // fork(2) and flock(2)
// Two copies of the game saving into one folder at once: every save of each goes through, and a
// reader finds either no file yet or a whole saved game, every time it looks.
TEST_F(SavedGameFaults, TwoCopiesSavingAtOnceNeverSpoilEachOthersSaves) {
  constexpr int kSaves = 150;
  std::string script = kToss;
  for (int save = 0; save < kSaves; ++save) script += "key v\nkey y\n";
  std::vector<pid_t> copies;
  for (int copy = 0; copy < 2; ++copy) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const test::FlowRun run = Play(script);
      _exit(run.Count("GAME SAVED...") == kSaves && !run.Has("CANNOT SAVE") ? 0 : 1);
    }
    copies.push_back(child);
  }
  int torn_reads = 0;
  for (std::size_t running = copies.size(); running > 0;) {
    std::ifstream file(SavedGame(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.is_open() && bytes.size() != 373u) ++torn_reads;
    int status = 0;
    for (pid_t& copy : copies) {
      if (copy > 0 && waitpid(copy, &status, WNOHANG) == copy) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
        copy = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(torn_reads, 0);
  EXPECT_EQ(Beside(), "");
}
#endif

#ifndef _WIN32  // the file size limit is POSIX's
TEST_F(SavedGameFaults, ASaveOntoAFullDiskKeepsTheEarlierGame) {
  const std::string earlier = SaveEarlierGame();
  const std::string move = FirstMove();
  {
    const FullDisk full;
    if (!full.Works()) GTEST_SKIP() << "cannot limit the file size here";
    ExpectRefusedSaveKeepsEarlierGame(Play(kToss + move + "key v\nkey y\nkey s\n"));
  }
  EXPECT_EQ(FileBytes(SavedGame()), earlier);
  EXPECT_EQ(Beside(), "");
  // Once the disk has room again, the next save goes through.
  EXPECT_TRUE(Play(kToss + move + "key v\nkey y\n").Has("GAME SAVED..."));
  EXPECT_NE(FileBytes(SavedGame()), earlier);
}
#endif

TEST_F(SavedGameFaults, ADirectoryInThePlaceOfTheSavedGameStaysAsItIs) {
  fs::create_directory(SavedGame());
  std::ofstream(SavedGame() / "letter") << "keep me";
  const test::FlowRun run =
      PlaySettingAside(std::string(kToss) + "key v\nkey y\nkey s\nkey l\nkey y\n", [](Game&) {});
  ExpectRefusedSaveKeepsEarlierGame(run);
  EXPECT_TRUE(run.Has("print 2 46 \"NO GAME SAVED ON DISK\""));
  EXPECT_TRUE(fs::is_directory(SavedGame()));
  EXPECT_EQ(FileBytes(SavedGame() / "letter"), "keep me");
}

// The load's check and its read are two steps; what happens to the file between them is done
// by the file service's faults, which run right before the read.
class ChangeBeforeRead : public FileFaults {
 public:
  explicit ChangeBeforeRead(std::function<void()> change) : change_(std::move(change)) {}
  void BeforeRead(const fs::path& /*path*/) override { change_(); }

 private:
  std::function<void()> change_;
};

TEST_F(SavedGameFaults, AFileThatVanishesOrShrinksBeforeTheReadLoadsNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    const char* message;
  };
  const Case kCases[] = {
      {"vanishes", [](const fs::path& file) { fs::remove(file); }, "NO GAME SAVED ON DISK"},
      {"shrinks", [](const fs::path& file) { fs::resize_file(file, 200); },
       "SAVED GAME IS DAMAGED"},
      {"becomes empty", [](const fs::path& file) { fs::resize_file(file, 0); },
       "SAVED GAME IS DAMAGED"},
  };
  const std::string move = FirstMove();
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    SaveEarlierGame();
    const fs::path file = SavedGame();
    int changes = 0;
    ChangeBeforeRead race([&] {
      ++changes;
      test.change(file);
    });
    std::vector<std::string> boards;
    const test::FlowRun run = Play(kToss + move + "key l\nkey y\n", [&](Game& game) {
      game.machine.files.SetFaults(&race);
      boards.push_back(Board(game));
    });
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(run.Has("print 2 46 \"" + std::string(test.message) + "\""));
    EXPECT_FALSE(run.Has("GAME RESTORED..."));
    ASSERT_GE(boards.size(), 4u);
    // Waits: the coin, the move, the load question, the turn after the message.
    EXPECT_EQ(boards.back(), boards[boards.size() - 3]) << "the board changed";
  }
}

#ifndef _WIN32  // /dev/zero, /proc and named pipes are POSIX's
TEST_F(SavedGameFaults, AFileThatCannotBeReadWholeIsRefused) {
  struct Case {
    const char* name;
    const char* target;
  };
  // Endless, failing on its first read, and waiting for a writer that never comes.
  const std::string pipe = (SavedGame().parent_path() / "pipe").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const Case kCases[] = {{"/dev/zero", "/dev/zero"},
                         {"a failing read", "/proc/self/mem"},
                         {"a named pipe", pipe.c_str()}};
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    fs::remove(SavedGame());
    fs::create_symlink(test.target, SavedGame());
    std::vector<std::string> boards;
    const test::FlowRun run =
        PlaySettingAside(std::string(kToss) + "key l\nkey y\n",
                         [&boards](Game& game) { boards.push_back(Board(game)); });
    EXPECT_TRUE(run.Has("print 2 46 \"SAVED GAME IS DAMAGED\""));
    ASSERT_GE(boards.size(), 3u);
    EXPECT_EQ(boards.back(), boards[boards.size() - 3]) << "the board changed";
  }
}
#endif

// A read may return fewer bytes than asked, as from a slow disk: the load reads on to the end.
TEST_F(SavedGameFaults, AReadThatReturnsFewerBytesThanAskedReadsOnToTheEnd) {
  struct ShortReads : FileFaults {
    std::size_t ReadSize(std::size_t asked) override {
      ++reads;
      return std::min<std::size_t>(asked, 7);
    }
    int reads = 0;
  } short_reads;
  SaveEarlierGame();
  std::vector<std::string> boards;
  const test::FlowRun run = Play(kToss + FirstMove() + "key l\nkey y\n", [&](Game& game) {
    game.machine.files.SetFaults(&short_reads);
    boards.push_back(Board(game));
  });
  EXPECT_TRUE(run.Has("print 2 46 \"GAME RESTORED...\""));
  EXPECT_FALSE(run.Has("DAMAGED"));
  EXPECT_GT(short_reads.reads, 373 / 7);
  // Waits: the coin, the move, L, its Y, the turn after the load: the board saved after the
  // toss is back.
  ASSERT_EQ(boards.size(), 5u);
  EXPECT_NE(boards[2], boards[1]);
  EXPECT_EQ(boards[4], boards[1]);
}

// A window closed in the middle of something: the headless script ends a number of ticks after
// the last key or click, whatever the game is doing then.
TEST_F(SavedGameFaults, AProgramCutOffInMidAnimationKeepsTheSavedGame) {
  const std::string move = FirstMove();
  struct Case {
    const char* name;
    std::string script;
    const char* last_event;  // what the game was doing when it was cut off
  };
  const Case kCases[] = {
      {"flipping a piece", move + "wait 8\n", "tone 300 0.3"},
      {"showing GAME SAVED...", move + "key v\nkey y\nwait 10\n", "tone 800 0.7"},
      {"redrawing a loaded game", move + "key l\nkey y\nwait 5\n", "tone 100 0.2"},
      {"taking the move back", move + "key t\nwait 6\n", "tone 100 0.2"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    const std::string earlier = SaveEarlierGame();
    const test::FlowRun run = Play(kToss + test.script);
    const std::vector<std::string> events = run.Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 2], "end of script");
    EXPECT_EQ(events[events.size() - 3], test.last_event);
    EXPECT_EQ(run.status, 0);
    if (run.Has("GAME SAVED...")) {
      // Cut off after the save: the new game is there, whole.
      EXPECT_EQ(FileBytes(SavedGame()).size(), 373u);
      EXPECT_NE(FileBytes(SavedGame()), earlier);
    } else {
      EXPECT_EQ(FileBytes(SavedGame()), earlier);
    }
    EXPECT_EQ(Beside(), "");
  }
}

}  // namespace
}  // namespace kelvara
