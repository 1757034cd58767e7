// The kelvara binary's command line: what it accepts, what it refuses, and what a headless run
// writes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/png.h"
#include "host/picture.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class CommandLineTest : public testing::Test {
 protected:
  // Runs the binary in the temporary directory with a shell-quoted argument string.
  Result Run(const std::string& arguments, const std::string& input = "",
             const std::string& environment = "") {
    std::ofstream(Path("stdin")) << input;
    Result result;
    result.status = Shell(environment + " timeout 20 " + KELVARA_BINARY + " " + arguments +
                          " <stdin >stdout 2>stderr");
    result.out = Slurp(Path("stdout"));
    result.err = Slurp(Path("stderr"));
    return result;
  }
  // Runs a shell command in the temporary directory: its exit status, or -1 for a signal.
  [[nodiscard]] int Shell(const std::string& command) const {
    const std::string shell = "cd '" + dir_.path().string() + "' && " + command;
    const int raw = std::system(shell.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // The game with these arguments and KELVARA_BINARY's timeout, for Shell.
  static std::string Game(const std::string& arguments) {
    return std::string("timeout 20 ") + KELVARA_BINARY + " " + arguments;
  }
  std::filesystem::path Path(const std::string& name) const { return dir_.path() / name; }

  test::TempFolder dir_;
};

TEST_F(CommandLineTest, BadOptionsAreOneLineErrorsWithStatusTwo) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--headless --frobnicate", "unknown option \"--frobnicate\""},
      {"--headless extra", "unknown option \"extra\""},
      {"--headless --time 25:00:00", "--time needs HH:MM:SS, not \"25:00:00\""},
      {"--headless --time 12:00", "--time needs HH:MM:SS"},
      {"--headless --time", "--time needs a value"},
      {"--headless --script", "--script needs a value"},
      {"--headless --trace=", "--trace needs a file name"},
      {"--headless --no-mouse=1", "--no-mouse takes no value"},
      {"--headless --script missing.txt", "cannot read missing.txt"},
      {"--headless --script .", "cannot read .: Is a directory"},
      {"--headless --script /dev/zero", "/dev/zero: script line 1: longer than 4096 bytes"},
      {"--headless --trace no/such/dir/trace.txt", "cannot write no/such/dir/trace.txt"},
      // Files written at the end are checked before the run.
      {"--headless --screenshot no/such/dir/end.png", "cannot write no/such/dir/end.png"},
      {"--headless --dump .", "cannot write .: Is a directory"},
      {"--headless --dump /dev/fd/99999999999", "cannot write /dev/fd/99999999999: Bad file"},
      {"--headless --record no/such/dir/input.txt", "cannot write no/such/dir/input.txt"},
      {"--speed 4", "--speed goes with --replay"},
      {"--replay r.txt --speed 17", "--speed needs a whole number from 1 to 16 or max"},
      {"--replay r.txt --speed 0", "--speed needs a whole number from 1 to 16 or max"},
      {"--replay r.txt --headless", "the headless host replays with --script"},
      {"--replay r.txt --time 12:00:00", "takes the time of day and the mouse setting"},
      {"--replay r.txt --no-mouse", "takes the time of day and the mouse setting"},
      {"--headless --volume 50", "--volume is for the window"},
      {"--volume 101", "--volume needs a whole number from 0 to 100, not \"101\""},
      {"--volume -1", "--volume needs a whole number from 0 to 100"},
      {"--volume loud", "--volume needs a whole number from 0 to 100"},
      {"--volume 5x", "--volume needs a whole number from 0 to 100"},
      {"--volume 99999999999", "--volume needs a whole number from 0 to 100"},
      {"--volume=", "--volume needs a whole number from 0 to 100, not \"\""},
      {"--script input.txt", "--script needs --headless"},
      {"--screenshot x.png", "--screenshot needs --headless"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
#ifdef KELVARA_HAVE_SDL
  // Without the window host, --record gets no further than "built without the window host".
  all.push_back({"--record no/such/dir/input.txt", "cannot write no/such/dir/input.txt"});
  all.push_back({"--replay .", "cannot read .: Is a directory"});
#endif
  for (const Case& c : all) {
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_EQ(result.err.rfind("kelvara: ", 0), 0u) << c.arguments << ": " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.out.empty()) << c.arguments << " ran: " << result.out;
  }
}

#ifdef KELVARA_HAVE_SDL
// A recording the window cannot play is refused before a window opens.
TEST_F(CommandLineTest, ARecordingThatCannotBePlayedIsRefusedAtOnce) {
  const std::string header = "# kelvara --time 10:00:00\n# recording format 1\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"key h\n", "r.txt: not a recording"},
      {"# kelvara --time 10:00:00\n# recording format 3\n", "made by a newer version"},
      {header + "at 5 key h\nat x key t\n", "damaged: script line 4: at needs TICK:STEP"},
      {header + std::string(5 << 20, '#'), "too large"},
  };
  for (const auto& c : cases) {
    std::ofstream(Path("r.txt")) << c.text;
    const Result result = Run("--replay r.txt", "", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}
#endif

// A recording given to --headless --script plays at its own time of day and mouse setting, as
// --replay plays it: --time and --no-mouse may only say the same. It is read whole before the
// game starts, so a cut last line is refused with nothing written, from a pipe too.
TEST_F(CommandLineTest, AHeadlessScriptThatIsARecordingPlaysAsRecorded) {
  // At 08:00:00 the toss comes out otherwise than at the default 12:00:00.
  std::ofstream(Path("r.txt")) << "# kelvara --time 08:00:00 --no-mouse\nat 121 key h\n";
  ASSERT_EQ(Run("--headless --time 08:00:00 --no-mouse --script r.txt --dump agreed.bin").status,
            0);
  ASSERT_EQ(Run("--headless --script r.txt --dump header.bin").status, 0);
  EXPECT_EQ(Slurp(Path("header.bin")), Slurp(Path("agreed.bin")));
  ASSERT_EQ(Run("--headless --no-mouse --script - --dump piped.bin", Slurp(Path("r.txt"))).status,
            0);
  EXPECT_EQ(Slurp(Path("piped.bin")), Slurp(Path("agreed.bin")));
  std::ofstream(Path("plain.txt")) << "key h\n";
  ASSERT_EQ(Run("--headless --script plain.txt --dump noon.bin").status, 0);
  EXPECT_NE(Slurp(Path("noon.bin")), Slurp(Path("agreed.bin")));

  std::ofstream(Path("m.txt")) << "# kelvara --time 08:00:00\nat 121 key h\n";
  std::ofstream(Path("cut.txt")) << "# kelvara --time 08:00:00\nat 121 key h\nat 130 key";
  const struct {
    std::string arguments;
    std::string input;
    std::string message;
  } refused[] = {
      {"--time 08:00:01 --script r.txt", "",
       "r.txt was recorded at 08:00:00: --time 08:00:01 would play another game"},
      {"--no-mouse --script m.txt", "", "m.txt was recorded with a mouse: --no-mouse would"},
      {"--script cut.txt", "", "cut.txt: script line 3: key needs a key"},
      {"--script -", Slurp(Path("cut.txt")), "standard input: script line 3: key needs a key"},
      {"--script -", "# kelvara --time 08:00:00\n# recording format 3\n",
       "standard input: made by a newer version of the game (recording format 3)"},
  };
  for (const auto& c : refused) {
    const Result result = Run("--headless --trace t.txt " + c.arguments, c.input);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
    EXPECT_FALSE(std::filesystem::exists(Path("t.txt"))) << c.arguments << ": the game started";
  }
}

// With --headless, --record turns a script into a recording that replays the same run.
TEST_F(CommandLineTest, AHeadlessRunRecordsItsScriptAsStamps) {
  std::ofstream(Path("input.txt")) << "key h\nwait 40\nkey x\nclick 300 100\n";
  ASSERT_EQ(
      Run("--headless --time 08:00:00 --script input.txt --record rec.txt --trace a.txt").status,
      0);
  const std::string recording = Slurp(Path("rec.txt"));
  EXPECT_EQ(recording.rfind("# kelvara --time 08:00:00\n# recording format 2\nat ", 0), 0u)
      << recording;
  ASSERT_EQ(Run("--headless --time 08:00:00 --script rec.txt --trace b.txt").status, 0);
  EXPECT_EQ(Slurp(Path("a.txt")), Slurp(Path("b.txt")));
}

TEST_F(CommandLineTest, AMalformedScriptLineStopsTheRunBeforeItStarts) {
  std::ofstream(Path("input.txt")) << "key h\n\nclick 700 10\n";
  Result result = Run("--headless --script input.txt --trace -");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "kelvara: input.txt: script line 3: X must be a whole number from 0 to "
            "639, not \"700\"\n");
  EXPECT_TRUE(result.out.empty()) << "nothing ran";

  result = Run("--headless --script - --trace -", "key h\nwiat 3\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("standard input: script line 2"), std::string::npos) << result.err;
}

// The script is read as the game takes it: a malformed line past the first block stops the run
// when its block is read, with what ran in the trace, and an endless file of random bytes is
// refused at its first line instead of being read on.
TEST_F(CommandLineTest, AScriptIsReadAsTheGameTakesIt) {
  std::ofstream script(Path("long.txt"));
  script << "key h\n";
  int line = 1;
  for (std::size_t bytes = 0; bytes < 2 * 64 * 1024; bytes += 20, ++line) {
    script << "# twenty bytes long\n";
  }
  script << "bogus\n";
  script.close();
  Result result = Run("--headless --script long.txt --trace -");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "kelvara: long.txt: script line " + std::to_string(line + 1) +
                            ": unknown command \"bogus\"\n");
  EXPECT_EQ(result.out.rfind("0 mode graphics\n", 0), 0u) << "the game ran up to it";
  EXPECT_TRUE(result.out.ends_with(" exit 2\n")) << result.out;

  result = Run("--headless --script /dev/urandom");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("kelvara: /dev/urandom: script line ", 0), 0u) << result.err;
}

TEST_F(CommandLineTest, AScriptLineTooLongIsMalformed) {
  std::ofstream(Path("input.txt"))
      << "key h\n# " << std::string(4094, 'x') << "\n# " << std::string(4095, 'x') << "\n";
  const Result result = Run("--headless --script input.txt");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "kelvara: input.txt: script line 3: longer than 4096 bytes\n");
}

// A file written at the end that cannot be written is a line of its own and status 1; what was
// at its path stays there.
TEST_F(CommandLineTest, OutputsThatFailAreOneLineErrorsAndRemoveNothing) {
  const bool device = mknod(Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  struct Case {
    std::string arguments;
    std::string failing;
  };
  std::vector<Case> cases = {{"--trace /dev/full", "/dev/full"}};
  if (device) {
    cases.push_back({"--screenshot full", "full"});
    cases.push_back({"--dump full", "full"});
    cases.push_back({"--dump screen.bin --screenshot full --trace trace.txt", "full"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = Run("--headless --script - " + c.arguments, "key h\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("kelvara: cannot write " + c.failing + ": ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (device) {
      EXPECT_TRUE(std::filesystem::is_character_file(Path("full")));
    }
  }
  if (!device) GTEST_SKIP() << "cannot make a device node here";
  // The outputs that could be written were.
  EXPECT_EQ(std::filesystem::file_size(Path("screen.bin")), 128000u);
  EXPECT_TRUE(Slurp(Path("trace.txt")).ends_with(" exit 0\n"));
}

// Every file option writes into whatever is at its path as a shell's redirection would: the
// whole output into a pipe or a named pipe whose reader comes late (waiting for it), into
// /dev/stdout when that is a pipe, and into a device.
TEST_F(CommandLineTest, EveryOutputGoesIntoAnyKindOfTarget) {
  struct Target {
    const char* name;
    std::string command;  // runs the game with OUT for the option's file; the bytes end in got
  };
  const std::string game = Game("--headless ");
  const std::string late_reader = "{ sleep 0.2; cat >got; }";
  const Target targets[] = {
      {"a file", game + "OUT got"},
      {"/dev/stdout as a pipe, read late", game + "OUT /dev/stdout | " + late_reader},
      {"a pipe on another descriptor", game + "OUT /dev/fd/3 3>&1 >/dev/null | " + late_reader},
      {"a named pipe whose reader comes late",
       "mkfifo fifo && { { sleep 0.2; timeout 20 cat fifo >got; } & " + game + "OUT fifo; wait; }"},
      {"a device", game + "OUT /dev/null && : >got"},
  };
  for (const char* option : {"--dump", "--text", "--screenshot", "--trace"}) {
    std::string from_a_file;
    for (const Target& target : targets) {
      SCOPED_TRACE(std::string(option) + " into " + target.name);
      std::filesystem::remove(Path("got"));
      std::filesystem::remove(Path("fifo"));
      std::string command = target.command;
      command.replace(command.find("OUT"), 3, option);
      EXPECT_EQ(Shell("(" + command + ") 2>stderr </dev/null"), 0) << Slurp(Path("stderr"));
      EXPECT_EQ(Slurp(Path("stderr")), "");
      const std::string got = Slurp(Path("got"));
      if (from_a_file.empty()) {
        from_a_file = got;
        EXPECT_GT(got.size(), std::string_view(option) == "--dump" ? 127999u : 100u);
      } else if (std::string_view(target.name) != "a device") {
        EXPECT_TRUE(got == from_a_file)
            << "got " << got.size() << " of " << from_a_file.size() << " bytes, or other bytes";
      }
    }
  }
}

// A trace and a dump into one stream: the dump follows the trace there, and neither replaces
// the other. /dev/stdout is the standard output itself, a file as well as a pipe; a name of a
// descriptor with a file behind it is written through the descriptor.
TEST_F(CommandLineTest, OutputsIntoOneStreamFollowOneAnother) {
  struct Case {
    const char* outputs;
    const char* into;
  };
  const Case cases[] = {
      {"--trace - --dump /dev/stdout", ">got"},
      {"--trace - --dump /dev/stdout", "| cat >got"},
      {"--trace /dev/fd/3 --dump /dev/fd/3", "3>got"},
      {"--trace /proc/self/fd/3 --dump /proc/self/fd/3", "3>got"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.outputs) + " " + c.into);
    std::filesystem::remove(Path("got"));
    EXPECT_EQ(
        Shell(Game(std::string("--headless ") + c.outputs) + " 2>stderr </dev/null " + c.into), 0)
        << Slurp(Path("stderr"));
    const std::string got = Slurp(Path("got"));
    ASSERT_GT(got.size(), 128000u);
    const std::string written = got.substr(0, got.size() - 128000);
    EXPECT_EQ(written.rfind("0 mode graphics\n", 0), 0u) << written;
    EXPECT_TRUE(written.ends_with(" exit 0\n")) << written;
  }
}

// Started with a standard stream closed, the game gives it a stand-in that reads nothing or
// takes every write, so what goes there is lost and nothing fails.
TEST_F(CommandLineTest, AClosedStandardStreamReadsNothingAndTakesEveryWrite) {
  struct Case {
    const char* arguments;
    const char* closing;
  };
  const Case cases[] = {
      {"--headless --script -", "<&- >stdout 2>stderr"},
      {"--headless --trace -", "<&- >&- 2>stderr"},
      {"--headless --trace /dev/stderr", "</dev/null >stdout 2>&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arguments) + " " + c.closing);
    std::filesystem::remove(Path("stderr"));
    EXPECT_EQ(Shell(Game(std::string(c.arguments) + " --dump screen.bin ") + c.closing), 0)
        << Slurp(Path("stderr"));
    EXPECT_EQ(Slurp(Path("stderr")), "");
    EXPECT_EQ(std::filesystem::file_size(Path("screen.bin")), 128000u);
  }
}

// The file names in a script are checked as its lines are read, in its first block and in
// every one after it: a path that cannot be written far into a long script is refused too.
TEST_F(CommandLineTest, AScriptsOutputPathsAreCheckedBeyondItsFirstBlock) {
  std::string script = "key h\n";
  while (script.size() < 200 * 1024) script += "# a line of a long script, to fill its blocks\n";
  script += "screenshot no-such-folder/shot.png\nkey t\n";
  std::ofstream(Path("long.txt")) << script;
  const Result result = Run("--headless --script long.txt");
  // Refused as a bad script (2), not found out when the game came to write it (1).
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("no-such-folder/shot.png"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
}

TEST_F(CommandLineTest, HelpListsEveryOptionOfBothHostsAndVersionTheVersion) {
  const Result help = Run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--headless", "--no-mouse", "--time", "--volume", "--record", "--replay", "--speed",
        "--script", "--trace", "--dump", "--text", "--screenshot", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const Result version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kelvara " KELVARA_VERSION "\n");  // CHANGELOG.md's newest release
  // Either into a full disk or a closed standard output is an error, as with other tools.
  for (const char* option : {"--help", "--version"}) {
    for (const auto& [redirection, reason] :
         {std::pair{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}}) {
      EXPECT_EQ(Shell(Game(option) + " " + redirection + " 2>stderr"), 1) << option << redirection;
      EXPECT_EQ(Slurp(Path("stderr")),
                std::string("kelvara: cannot write standard output: ") + reason + "\n")
          << option << redirection;
    }
  }
}

TEST_F(CommandLineTest, AHeadlessRunWritesItsTraceDumpAndScreenshot) {
  const Result result =
      Run("--headless --no-mouse --time 09:30:00 --script - --trace trace.txt --dump screen.bin "
          "--screenshot screen.png",
          "# nothing but a comment\n");
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string trace = Slurp(Path("trace.txt"));
  EXPECT_EQ(trace.rfind("0 mode graphics\n", 0), 0u) << trace;
  EXPECT_NE(trace.find(" end of script\n"), std::string::npos);
  EXPECT_TRUE(trace.ends_with(" exit 0\n")) << trace;
  EXPECT_EQ(std::filesystem::file_size(Path("screen.bin")), 128000u);
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> png = ReadPng(Path("screen.png").string(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 200);
  const std::string dump = Slurp(Path("screen.bin"));
  for (std::size_t i = 0; i < png.size(); i += 997) {
    const int attribute = static_cast<uint8_t>(dump[i]);
    EXPECT_EQ(png[i], attribute == 0 ? 0x0000AAu : PaletteRgb(attribute)) << i;
  }
}

// A whole trace written into a pipe whose reader has gone, or an error with standard error
// closed: the lines are dropped, and the game ends by itself rather than by SIGPIPE.
TEST_F(CommandLineTest, OutputThatCannotBeWrittenIsDroppedWithoutASignal) {
  std::ofstream(Path("game.txt")) << "key h\n";
  for (const bool stdout_to_a_closed_pipe : {true, false}) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_to_a_closed_pipe) {
      posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    } else {
      posix_spawn_file_actions_addclose(&actions, 2);
    }
    const std::string script = Path("game.txt").string();
    const std::string trace = stdout_to_a_closed_pipe ? "-" : "no/such/dir/trace.txt";
    const char* argv[] = {KELVARA_BINARY, "--headless",  "--script", script.c_str(),
                          "--trace",      trace.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, KELVARA_BINARY, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (!stdout_to_a_closed_pipe) {
      EXPECT_EQ(WEXITSTATUS(status), 2) << "the trace cannot be written";
    }
  }
}

// A script piped in by a program that writes it a byte at a time, with pauses: every read
// of the pipe returns a byte, and the run is the same as from the whole file.
TEST_F(CommandLineTest, AScriptFromAPipeWrittenAByteAtATimeIsReadWhole) {
  const std::string script = "key h\nkey s\n# the end\nkey s\n";
  std::ofstream(Path("game.txt")) << script;
  const Result whole = Run("--headless --script game.txt --trace -");
  ASSERT_EQ(whole.status, 0) << whole.err;

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  const std::string trace = Path("trace.txt").string();
  const char* argv[] = {KELVARA_BINARY, "--headless",  "--script", "-",
                        "--trace",      trace.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, KELVARA_BINARY, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[0]);
  // A reader that stopped early must fail the test, not end it by SIGPIPE.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  // Each byte is written once the reader has taken the one before, so each read gets one.
  const auto taken = [&] {
    int waiting = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ioctl(pipe_ends[1], FIONREAD, &waiting) == 0 && waiting > 0 &&
           std::chrono::steady_clock::now() < until) {
      usleep(200);
    }
    return waiting == 0;
  };
  for (const char byte : script) {
    if (!taken() || write(pipe_ends[1], &byte, 1) != 1) break;
  }
  close(pipe_ends[1]);
  std::signal(SIGPIPE, previous);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(Slurp(Path("trace.txt")), whole.out);
}

TEST_F(CommandLineTest, WithoutADisplayTheWindowFailsWithAHint) {
  const Result result =
      Run("--no-mouse", "", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11,wayland");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("kelvara: cannot open a window: ", 0), 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with("; try --headless\n")) << result.err;
}

}  // namespace
}  // namespace kelvara
