// The command line: picks the window or the headless host, runs the program and returns its
// exit status.
#include <getopt.h>
#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/saved_game.h"
#include "device/file_names.h"
#include "device/machine.h"
#include "game/game.h"
#include "host/headless/headless_host.h"
#include "host/headless/stop_at_move.h"
#include "host/output_file.h"
#include "host/program_signals.h"
#include "host/script_feed.h"
#include "host/seek.h"
#include "host/standard_streams.h"
#include "host/tone_synth.h"
#include "shell/state_loop.h"
#ifdef _WIN32
#include "host/windows_program.h"
#endif
#ifdef KELVARA_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif

namespace kelvara {
namespace {

constexpr int kUsageError = 2;
constexpr int kRunError = 1;

constexpr std::string_view kHelp =
    R"(Usage: kelvara [--no-mouse] [--time HH:MM:SS] [--volume 0..100]
               [--save-dir DIR] [--record FILE]
       kelvara --replay FILE [--speed 1..16|max] [--volume 0..100]
               [--save-dir DIR] [--record FILE]
       kelvara --headless [--no-mouse] [--time HH:MM:SS] [--save-dir DIR]
               [--script FILE|-] [--trace FILE|-] [--dump FILE]
               [--text FILE] [--screenshot FILE.png] [--record FILE]
               [--stop-at-move N]
       kelvara -h | --help | --version

The KELVARA strategy board game, in a window, or headless in virtual time.
An option's value follows it after a space or an equals sign: --save-dir DIR
or --save-dir=DIR (as the menu entry writes it).

Both:
  --no-mouse            play without a mouse driver (arrow keys and space bar)
  --time HH:MM:SS       time of day at start (window: the real time; headless:
                        12:00:00). It gives the opening again: the layout, the
                        blocked cells and the coin toss. The computer draws
                        again from the clock at every turn, so only a
                        recording gives back a whole game
  --save-dir DIR        keep the saved game (KELVAR.GM) in DIR, made when first
                        needed, instead of the current directory; @data is the
)"
#ifdef _WIN32
    R"(                        user's data folder, %APPDATA%\Kelvara (where the
                        game keeps it when started by a double-click)
)"
#else
    R"(                        user's data folder, $XDG_DATA_HOME/kelvara or
                        ~/.local/share/kelvara (the menu entry's choice)
)"
#endif
    R"(  -h, --help            show this help and exit
  --version             show the version and exit

  --record FILE         write a recording: every key and click with the moment
                        the game saw it, which replays the whole game exactly
                        (headless: the script's input, so stamped)

Window:
  --volume 0..100       loudness of the tones (default 68; 0 is silent, 100
                        the loudest)
  --replay FILE         play a recording in the window at the game's pace, with
                        its time of day and mouse setting, then take over where
                        it ends (Esc takes over at once; other keys wait);
                        with --record, the game is recorded whole
  --speed 1..16|max     play the recording that many times faster (default 1);
                        max: at once, without sound

Headless:
  --headless            run without a window, in virtual time
  --script FILE|-       input script (- reads standard input); one line each:
                          key X | key NAME | key alt+X | key ctrl+X
                          click X Y [left|right] | move X Y | wait TICKS
                          screenshot FILE.png | dump FILE | # comment
                          at TICK:STEP INPUT | at TICKS.FRACTION INPUT
                          and INPUT | late TICK:STEP TICK (a recording: each
                          input at its moment; it plays at its own --time
                          and mouse setting)
                        key names: space enter esc tab backspace up down left
                        right home end pgup pgdn ins del f1..f12
  --trace FILE|-        write every print, tone, bell, key and click with its
                        tick
  --dump FILE           write the 640 x 200 attributes at the end (128,000
                        bytes)
  --text FILE           write the text the screen shows at the end (25 lines
                        of 80)
  --screenshot FILE.png write the picture at the end as a PNG
  --stop-at-move N      end the run at the moment of the script's Nth placement
                        (a piece put down by either side; 0: the game's first
                        wait), as a replay seeking there shows it
)";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool mouse = true;
  std::optional<int> time_of_day_seconds;
  std::filesystem::path save_dir;  // empty: the current directory
  std::optional<int> volume;
  std::string record;
  std::string replay;
  std::optional<int> speed;  // 0: as fast as it goes
  std::string script;
  std::string trace;
  std::string dump;
  std::string text;
  std::string screenshot;
  std::optional<int> stop_at_move;
};

// Option codes for getopt_long, which reports an option by the code it returns.
enum OptionCode : int {
  kHelpOption = 256,
  kVersionOption,
  kHeadlessOption,
  kNoMouseOption,
  kTimeOption,
  kSaveDirOption,
  kVolumeOption,
  kRecordOption,
  kReplayOption,
  kSpeedOption,
  kScriptOption,
  kTraceOption,
  kDumpOption,
  kTextOption,
  kScreenshotOption,
  kStopAtMoveOption,
};

constexpr std::array kOptions{
    option{"help", no_argument, nullptr, kHelpOption},
    option{"version", no_argument, nullptr, kVersionOption},
    option{"headless", no_argument, nullptr, kHeadlessOption},
    option{"no-mouse", no_argument, nullptr, kNoMouseOption},
    option{"time", required_argument, nullptr, kTimeOption},
    option{"save-dir", required_argument, nullptr, kSaveDirOption},
    option{"volume", required_argument, nullptr, kVolumeOption},
    option{"record", required_argument, nullptr, kRecordOption},
    option{"replay", required_argument, nullptr, kReplayOption},
    option{"speed", required_argument, nullptr, kSpeedOption},
    option{"script", required_argument, nullptr, kScriptOption},
    option{"trace", required_argument, nullptr, kTraceOption},
    option{"dump", required_argument, nullptr, kDumpOption},
    option{"text", required_argument, nullptr, kTextOption},
    option{"screenshot", required_argument, nullptr, kScreenshotOption},
    option{"stop-at-move", required_argument, nullptr, kStopAtMoveOption},
    option{nullptr, 0, nullptr, 0},
};

// An error's one line on the standard error; started by a double-click on Windows, where
// nobody sees that stream, in a message box too.
void SayError(const std::string& text) {
  std::cerr << "kelvara: " << text << '\n';
#ifdef _WIN32
  if (StartedFromDesktop()) ShowErrorBox("kelvara: " + text);
#endif
}

// The option word as typed, without any "=value".
std::string OptionWord(const char* word) {
  std::string option(word);
  if (const std::size_t equals = option.find('='); equals != std::string::npos) {
    option.resize(equals);
  }
  return option;
}

// The user's data folder for the game, as the XDG rules place it: $XDG_DATA_HOME/kelvara, or
// ~/.local/share/kelvara where XDG_DATA_HOME is unset or not an absolute path. On Windows,
// %APPDATA%\Kelvara.
std::filesystem::path UserDataFolder() {
#ifdef _WIN32
  return WindowsDataFolder();
#else
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    return std::filesystem::path(data_home) / "kelvara";
  }
  std::string home;
  if (const char* from_environment = std::getenv("HOME");
      from_environment != nullptr && from_environment[0] == '/') {
    home = from_environment;
  } else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;
  }
  if (home.empty() || home[0] != '/') {
    throw std::runtime_error("--save-dir @data: cannot find the home folder");
  }
  return std::filesystem::path(home) / ".local" / "share" / "kelvara";
#endif
}

// The file name of a valued option; an empty one (--trace=) is refused here.
std::string FileName(std::string_view option, const char* value) {
  if (*value == '\0') throw UsageError(std::string(option) + " needs a file name");
  return value;
}

// 1..kMaxSpeed, or max (0).
std::optional<int> ParseSpeed(std::string_view text) {
  if (text == "max") return 0;
  int speed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (speed < 1 || speed > kMaxSpeed) return std::nullopt;
  return speed;
}

void TakeOption(CommandLine& line, int code, const char* value) {
  switch (code) {
    case kHelpOption:
    case 'h':
      line.help = true;
      break;
    case kVersionOption:
      line.version = true;
      break;
    case kHeadlessOption:
      line.headless = true;
      break;
    case kNoMouseOption:
      line.mouse = false;
      break;
    case kTimeOption:
      line.time_of_day_seconds = ParseTimeOfDay(value);
      if (!line.time_of_day_seconds) {
        throw UsageError("--time needs HH:MM:SS, not \"" + std::string(value) + "\"");
      }
      break;
    case kSaveDirOption:
      if (*value == '\0') throw UsageError("--save-dir needs a folder name");
      line.save_dir = std::string_view(value) == "@data" ? UserDataFolder() : PathFromUtf8(value);
      break;
    case kVolumeOption:
      line.volume = ParseVolume(value);
      if (!line.volume) {
        throw UsageError("--volume needs a whole number from " + std::to_string(kMinVolume) +
                         " to " + std::to_string(kMaxVolume) + ", not \"" + std::string(value) +
                         "\"");
      }
      break;
    case kRecordOption:
      line.record = FileName("--record", value);
      break;
    case kReplayOption:
      line.replay = FileName("--replay", value);
      break;
    case kSpeedOption:
      line.speed = ParseSpeed(value);
      if (!line.speed) {
        throw UsageError("--speed needs a whole number from 1 to " + std::to_string(kMaxSpeed) +
                         " or max, not \"" + std::string(value) + "\"");
      }
      break;
    case kScriptOption:
      line.script = FileName("--script", value);
      break;
    case kTraceOption:
      line.trace = FileName("--trace", value);
      break;
    case kDumpOption:
      line.dump = FileName("--dump", value);
      break;
    case kTextOption:
      line.text = FileName("--text", value);
      break;
    case kScreenshotOption:
      line.screenshot = FileName("--screenshot", value);
      break;
    case kStopAtMoveOption: {
      const std::string_view text(value);
      int move = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), move);
      if (error != std::errc() || end != text.data() + text.size() || move < 0) {
        throw UsageError("--stop-at-move needs a whole number from 0, not \"" + std::string(value) +
                         "\"");
      }
      line.stop_at_move = move;
      break;
    }
    default:
      break;
  }
}

// What getopt_long refused: the word it stopped at (argv[optind - 1]) says why.
[[noreturn]] void Refuse(int code, const char* word) {
  const std::string typed = OptionWord(word);
  if (code == ':') throw UsageError(typed + " needs a value");
  const bool known = std::any_of(
      kOptions.begin(), kOptions.end() - 1,
      [&](const option& known_option) { return typed == std::string("--") + known_option.name; });
  if (known) throw UsageError(typed + " takes no value");
  throw UsageError("unknown option \"" + typed + "\"; try --help");
}

void Check(const CommandLine& line) {
  if (line.speed && line.replay.empty()) throw UsageError("--speed goes with --replay");
  if (!line.replay.empty()) {
    if (line.headless) {
      throw UsageError("--replay is for the window; the headless host replays with --script");
    }
    if (line.time_of_day_seconds || !line.mouse) {
      throw UsageError("--replay takes the time of day and the mouse setting from the recording");
    }
  }
  if (line.headless && line.volume) {
    throw UsageError("--volume is for the window; it does not go with --headless");
  }
  if (line.stop_at_move && !line.headless) throw UsageError("--stop-at-move needs --headless");
  if (line.headless) return;
  for (const auto& [option, value] :
       {std::pair{"--script", &line.script}, std::pair{"--trace", &line.trace},
        std::pair{"--dump", &line.dump}, std::pair{"--text", &line.text},
        std::pair{"--screenshot", &line.screenshot}}) {
    if (!value->empty()) throw UsageError(std::string(option) + " needs --headless");
  }
}

// Long options, and -h for --help, in any order, each with "--name value" or "--name=value";
// anything else is refused with one line.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  opterr = 0;  // the game says what went wrong, in its own words
  optind = 0;  // start afresh, so the parse can be run more than once in a process
  for (;;) {
    const int code = getopt_long(argc, argv, "+:h", kOptions.data(), nullptr);
    if (code == -1) break;
    if (code == '?' || code == ':') Refuse(code, argv[optind - 1]);
    TakeOption(line, code, optarg);
  }
  if (optind < argc)
    throw UsageError("unknown option \"" + std::string(argv[optind]) + "\"; try --help");
  Check(line);
#ifdef _WIN32
  // Started from the desktop there is no current folder of the player's choosing: the saved
  // game goes where Windows keeps a program's data.
  // Where Windows names no such folder at all, the game still starts, saving where it stands.
  if (line.save_dir.empty() && StartedFromDesktop()) {
    try {
      line.save_dir = UserDataFolder();
    } catch (const std::runtime_error&) {
    }
  }
#endif
  return line;
}

// The error of a script that cannot be read on, as the command line says it.
[[noreturn]] void RefuseScript(const std::string& name, const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ScriptError& error) {
    throw UsageError((name == "-" ? std::string("standard input") : name) + ": " + error.what());
  } catch (const ScriptReadError& error) {
    throw UsageError(error.what());
  } catch (const OutputError& error) {
    throw UsageError(error.what());
  } catch (const RecordingError& error) {
    throw UsageError((name == "-" ? std::string("standard input") : name) + ": " + error.what());
  }
}

// A recording given as the script is read and checked whole before the game starts, as
// --replay reads it, and plays at the time of day and with the mouse setting of its first
// line: a --time or --no-mouse that says otherwise would play another game, and is refused.
void ReadRecordingScript(const CommandLine& line, ScriptReader& script, RecordingHeader& header) {
  if (!script.ReadToEnd(kMaxRecordingBytes)) {
    throw RecordingError("too large: more than " + std::to_string(kMaxRecordingBytes >> 20) +
                         " MiB");
  }
  header = *script.Header();
  CheckRecordingFormat(header);
  const std::string shown = line.script == "-" ? std::string("standard input") : line.script;
  if (line.time_of_day_seconds && *line.time_of_day_seconds != header.time_of_day_seconds) {
    throw UsageError(shown + " was recorded at " + FormatTimeOfDay(header.time_of_day_seconds) +
                     ": --time " + FormatTimeOfDay(*line.time_of_day_seconds) +
                     " would play another game (leave it out)");
  }
  if (!line.mouse && header.mouse) {
    throw UsageError(shown +
                     " was recorded with a mouse: --no-mouse would play another game (leave "
                     "it out)");
  }
}

// Opens the script and checks its first block. A file the run would write at its end, or when
// the game waits, is checked before it starts (the script's as its lines are checked), so that
// a bad path is said at once and not after the whole game.
ScriptReader OpenScript(const CommandLine& line, std::optional<RecordingHeader>& recording) {
  try {
    ScriptReader script;
    if (!line.script.empty()) {
      script = ScriptReader::Open(line.script, [](const ScriptLine& script_line) {
        if (!script_line.file.empty()) CheckOutputPath(script_line.file);
      });
      if (script.Header()) ReadRecordingScript(line, script, recording.emplace());
    }
    for (const std::string* path : {&line.dump, &line.text, &line.screenshot}) {
      if (!path->empty()) CheckOutputPath(*path);
    }
    return script;
  } catch (const std::runtime_error&) {
    RefuseScript(line.script, std::current_exception());
  }
}

// Opens a file the run writes as it goes ("-": the standard output).
std::unique_ptr<OutputFile> OpenOutput(const std::string& path) {
  if (path.empty()) return nullptr;
  try {
    return std::make_unique<OutputFile>(path);
  } catch (const OutputError& error) {
    throw UsageError(error.what());
  }
}

// Runs the program, then closes the file written as it ran and writes the files asked for at
// its end. Each file that cannot be written is a line of its own, and the status is then 1.
// A replay that seeks runs the program again from its start (ProgramRestart), its saved game
// in a folder of its own (scratch), as it is whenever the run begins sought.
struct PlayRuns {
  SeekScratch* scratch = nullptr;
  bool begins_sought = false;
  // Before the files of the end: may refuse the run's end (UsageError).
  std::function<void()> check_end;
};

int Play(Host& host, const CommandLine& line, OutputFile* running_output,
         const PlayRuns& runs = {}) {
  std::unique_ptr<Machine> machine;
  std::unique_ptr<Game> game;
  int status = 0;
  for (bool sought = runs.begins_sought;; sought = true) {
    game.reset();
    machine.reset();
    machine = std::make_unique<Machine>(host);
    machine->files.SetFolder(sought && runs.scratch != nullptr ? runs.scratch->Reset()
                                                               : line.save_dir);
    game = std::make_unique<Game>(*machine);
    try {
      status = RunProgram(*game);
      break;
    } catch (const ProgramRestart&) {
    }
  }
  const auto write = [&status](const std::function<void()>& output) {
    try {
      output();
    } catch (const std::runtime_error& error) {
      SayError(error.what());
      status = kRunError;
    }
  };
  if (running_output != nullptr) write([running_output] { running_output->Close(); });
  // A game ended by a signal has no end to show.
  if (EndSignal() != 0) return status;
  if (runs.check_end) runs.check_end();
  if (!line.dump.empty()) write([&] { WriteDump(*machine, line.dump); });
  if (!line.text.empty()) write([&] { WriteText(*machine, line.text); });
  if (!line.screenshot.empty()) write([&] { WriteScreenshot(*machine, line.screenshot); });
  return status;
}

int RunHeadless(const CommandLine& line) {
  HeadlessOptions options;
  std::optional<RecordingHeader> recording;
  options.script = OpenScript(line, recording);
  options.mouse = recording ? recording->mouse : line.mouse;
  options.time_of_day_seconds = recording ? recording->time_of_day_seconds
                                          : line.time_of_day_seconds.value_or(kDefaultTimeOfDay);
  options.keep_trace = false;
  const std::unique_ptr<OutputFile> trace_file = OpenOutput(line.trace);
  std::ostream trace(trace_file.get());
  if (trace_file) options.trace = &trace;
  const std::unique_ptr<OutputFile> record_file = OpenOutput(line.record);
  std::ostream record(record_file.get());
  std::optional<ScriptRecorder> recorder;
  if (record_file) {
    recorder.emplace(record, options.time_of_day_seconds, options.mouse);
    options.recorder = &*recorder;
  }
  std::unique_ptr<HeadlessHost> host;
  PlayRuns runs;
  if (line.stop_at_move) {
    auto stopping = std::make_unique<StopAtMoveHost>(std::move(options), *line.stop_at_move);
    // A move the game never came to is said, and nothing of the end is written.
    runs.check_end = [&line, stopping = stopping.get()] {
      if (stopping->Stopped() || stopping->ScriptFailure()) return;
      throw UsageError("--stop-at-move " + std::to_string(*line.stop_at_move) + ": the game made " +
                       std::to_string(stopping->Placements()) + " placements");
    };
    host = std::move(stopping);
  } else {
    host = std::make_unique<HeadlessHost>(std::move(options));
  }
  int status = Play(*host, line, trace_file.get(), runs);
  if (record_file) {
    try {
      record_file->Close();
    } catch (const std::runtime_error& error) {
      SayError(error.what());
      status = kRunError;
    }
  }
  if (host->ScriptFailure()) RefuseScript(line.script, host->ScriptFailure());
  return status;
}

// The recording --replay names, read whole: it is refused before a window opens when it is
// no recording, from a newer version, too large or damaged.
Recording LoadRecording(const std::string& name) {
  const std::string shown = name == "-" ? std::string("standard input") : name;
  std::ifstream named;
  if (name != "-") named.open(name, std::ios::binary);
  std::istream& file = name == "-" ? std::cin : named;
  if (!file) throw UsageError("cannot read " + shown + ": " + std::strerror(errno));
  // A folder opens as a stream on some systems and only its read fails.
  std::error_code not_known;
  if (name != "-" && std::filesystem::is_directory(PathFromUtf8(name), not_known)) {
    throw UsageError("cannot read " + shown + ": " + std::strerror(EISDIR));
  }
  std::string text(kMaxRecordingBytes + 1, '\0');
  errno = 0;
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) {
    throw UsageError("cannot read " + shown + ": " + std::strerror(errno != 0 ? errno : EIO));
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  try {
    return ReadRecording(text);
  } catch (const RecordingError& error) {
    throw UsageError(shown + ": " + error.what());
  }
}

int RunWindow(const CommandLine& line) {
#ifdef KELVARA_HAVE_SDL
  SdlHostOptions options;
  options.mouse = line.mouse;
  options.time_of_day_seconds = line.time_of_day_seconds;
  options.volume = line.volume.value_or(kDefaultVolume);
  // A replay's placements, for its seeks: the game played once at once, beside its own copy
  // of the saved game, as every seek plays it.
  std::optional<SeekScratch> scratch;
  if (!line.replay.empty()) {
    const Recording recording = LoadRecording(line.replay);
    scratch.emplace(std::string(kSavedGameName), SavedGameBytes(line.save_dir));
    PlacementIndex index =
        IndexPlacements(recording, &RunProgramOnce, scratch->Reset(), kIndexBudgetSeconds);
    if (!index.whole) {
      SayError(line.replay + ": the keys step through its first " +
               std::to_string(index.placements.size()) +
               " placements only: the rest takes too long to play again at once");
    }
    options.placements = std::move(index.placements);
    options.replay = recording.lines;
    options.time_of_day_seconds = recording.header.time_of_day_seconds;
    options.mouse = recording.header.mouse;
    options.speed = line.speed.value_or(1);
    options.save_folder = line.save_dir;
  }
  const std::unique_ptr<OutputFile> record_file = OpenOutput(line.record);
  std::ostream record(record_file.get());
  if (record_file) options.record = &record;
  std::unique_ptr<Host> host;
  try {
    host = MakeSdlHost(options);
  } catch (const std::runtime_error& error) {
    SayError(std::string("cannot open a window: ") + error.what() + "; try --headless");
    return kRunError;
  }
  PlayRuns runs;
  if (scratch) runs.scratch = &*scratch;
  return Play(*host, line, record_file.get(), runs);
#else
  (void)line;
  SayError("cannot open a window: built without the window host; try --headless");
  return kRunError;
#endif
}

// The help or the version on the standard output; as with other tools, a write that fails
// (a full disk, /dev/full, a standard output the caller closed) is an error.
int PrintOut(std::string_view text, bool output_closed) {
  if (output_closed) throw OutputError("-", EBADF);
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw OutputError("-", errno != 0 ? errno : EIO);
  }
  return 0;
}

int Main(int argc, char** argv) {
#ifndef _WIN32
  // Known before the closed descriptor is given /dev/null.
  const bool output_closed = fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
#else
  const bool output_closed = false;
#endif
  KeepStandardStreamsSafe();
  TakeProgramSignals();
  try {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.help) return PrintOut(kHelp, output_closed);
    if (line.version) return PrintOut("kelvara " KELVARA_VERSION "\n", output_closed);
    return line.headless ? RunHeadless(line) : RunWindow(line);
  } catch (const UsageError& error) {
    SayError(error.what());
    return kUsageError;
  } catch (const std::exception& error) {
    SayError(error.what());
    return kRunError;
  }
}

}  // namespace
}  // namespace kelvara

#ifdef _WIN32
// The C runtime's arguments are in the old code page; the program takes Windows' own, in UTF-8.
int main() {
  std::vector<std::string> arguments = kelvara::Utf8Arguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return kelvara::Main(static_cast<int>(arguments.size()), argv.data());
}
#else
int main(int argc, char** argv) { return kelvara::Main(argc, argv); }
#endif
