// The command line: picks the window or the headless host, runs the program and returns its
// exit status.
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/machine.h"
#include "host/headless/headless_host.h"
#include "shell/core/game.h"
#include "shell/state_loop.h"
#ifdef KELVARA_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif

namespace kelvara {
namespace {

constexpr int kUsageError = 2;
constexpr int kRunError = 1;

constexpr std::string_view kHelp = R"(Usage: kelvara [--no-mouse] [--time HH:MM:SS] [--record FILE]
       kelvara --headless [--no-mouse] [--time HH:MM:SS] [--script FILE|-]
                          [--trace FILE|-] [--dump FILE] [--screenshot FILE.png]

The KELVARA strategy board game, in a window, or headless in virtual time.

Both:
  --no-mouse            play without a mouse driver (arrow keys and space bar)
  --time HH:MM:SS       time of day at start, which seeds every random draw
                        (window: the real time; headless: 12:00:00)
  --help                show this help and exit
  --version             show the version and exit

Window:
  --record FILE         write what is typed and clicked as a headless script

Headless:
  --headless            run without a window, in virtual time
  --script FILE|-       input script (from standard input for -); one line each:
                          key X | key NAME | key alt+X | key ctrl+X
                          click X Y [left|right] | move X Y | wait TICKS
                          screenshot FILE.png | dump FILE | # comment
                        key names: space enter esc tab backspace up down left right
                        home end pgup pgdn ins del f1..f12
  --trace FILE|-        write every print, tone, bell, key and click with its tick
  --dump FILE           write the 640 x 200 attributes at the end (128,000 bytes)
  --screenshot FILE.png write the picture at the end as a PNG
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
  std::string record;
  std::string script;
  std::string trace;
  std::string dump;
  std::string screenshot;
};

class Arguments {
 public:
  Arguments(int argc, char** argv) : words_(argv + 1, argv + argc) {}

  CommandLine Parse() {
    CommandLine line;
    while (at_ < words_.size()) Take(line);
    Check(line);
    return line;
  }

 private:
  void Take(CommandLine& line) {
    std::string option = words_[at_++];
    std::optional<std::string> inline_value;
    if (const std::size_t equals = option.find('=');
        option.starts_with("--") && equals != std::string::npos) {
      inline_value = option.substr(equals + 1);
      option.resize(equals);
    }
    if (bool* flag = Flag(line, option)) {
      if (inline_value) throw UsageError(option + " takes no value");
      *flag = option != "--no-mouse";
      return;
    }
    std::string* target = Valued(line, option);
    if (target == nullptr && option != "--time") {
      throw UsageError("unknown option \"" + option + "\"; try --help");
    }
    const std::string value = inline_value ? *inline_value : Value(option);
    if (option == "--time") {
      line.time_of_day_seconds = ParseTimeOfDay(value);
      if (!line.time_of_day_seconds) {
        throw UsageError("--time needs HH:MM:SS, not \"" + value + "\"");
      }
      return;
    }
    if (value.empty()) throw UsageError(option + " needs a file name");
    *target = value;
  }

  // The switch an option turns on (or, for --no-mouse, off).
  static bool* Flag(CommandLine& line, std::string_view option) {
    if (option == "--help") return &line.help;
    if (option == "--version") return &line.version;
    if (option == "--headless") return &line.headless;
    if (option == "--no-mouse") return &line.mouse;
    return nullptr;
  }

  static std::string* Valued(CommandLine& line, std::string_view option) {
    if (option == "--record") return &line.record;
    if (option == "--script") return &line.script;
    if (option == "--trace") return &line.trace;
    if (option == "--dump") return &line.dump;
    if (option == "--screenshot") return &line.screenshot;
    return nullptr;
  }

  std::string Value(const std::string& option) {
    if (at_ == words_.size()) throw UsageError(option + " needs a value");
    return words_[at_++];
  }

  static void Check(const CommandLine& line) {
    if (line.headless && !line.record.empty()) {
      throw UsageError("--record is for the window; it does not go with --headless");
    }
    if (line.headless) return;
    for (const auto& [option, value] :
         {std::pair{"--script", &line.script}, std::pair{"--trace", &line.trace},
          std::pair{"--dump", &line.dump}, std::pair{"--screenshot", &line.screenshot}}) {
      if (!value->empty()) throw UsageError(std::string(option) + " needs --headless");
    }
  }

  std::vector<std::string> words_;
  std::size_t at_ = 0;
};

std::string ReadScript(const std::string& name) {
  if (name == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) throw UsageError("cannot read " + name + ": " + std::strerror(errno));
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<ScriptLine> LoadScript(const std::string& name) {
  if (name.empty()) return {};
  try {
    return ParseScript(ReadScript(name));
  } catch (const ScriptError& error) {
    throw UsageError((name == "-" ? std::string("standard input") : name) + ": " + error.what());
  }
}

int Play(Host& host, const CommandLine& line) {
  Machine machine(host);
  Game game(machine);
  const int status = RunProgram(game);
  if (!line.dump.empty()) WriteDump(machine, line.dump);
  if (!line.screenshot.empty()) WriteScreenshot(machine, line.screenshot);
  return status;
}

int RunHeadless(const CommandLine& line) {
  HeadlessOptions options;
  options.mouse = line.mouse;
  options.time_of_day_seconds = line.time_of_day_seconds.value_or(kDefaultTimeOfDay);
  options.script = LoadScript(line.script);
  std::ofstream trace_file;
  if (line.trace == "-") {
    options.trace = &std::cout;
  } else if (!line.trace.empty()) {
    trace_file.open(line.trace, std::ios::trunc);
    if (!trace_file) throw UsageError("cannot write " + line.trace + ": " + std::strerror(errno));
    options.trace = &trace_file;
  }
  HeadlessHost host(std::move(options));
  return Play(host, line);
}

int RunWindow(const CommandLine& line) {
#ifdef KELVARA_HAVE_SDL
  std::unique_ptr<Host> host;
  try {
    host = MakeSdlHost({line.mouse, line.time_of_day_seconds, line.record});
  } catch (const RecordFileError& error) {
    std::cerr << "kelvara: " << error.what() << '\n';
    return kUsageError;
  } catch (const std::runtime_error& error) {
    std::cerr << "kelvara: cannot open a window: " << error.what() << "; try --headless\n";
    return kRunError;
  }
  return Play(*host, line);
#else
  (void)line;
  std::cerr << "kelvara: cannot open a window: built without the window host; try --headless\n";
  return kRunError;
#endif
}

int Main(int argc, char** argv) {
  try {
    const CommandLine line = Arguments(argc, argv).Parse();
    if (line.help) {
      std::cout << kHelp;
      return 0;
    }
    if (line.version) {
      std::cout << "kelvara " << KELVARA_VERSION << '\n';
      return 0;
    }
    return line.headless ? RunHeadless(line) : RunWindow(line);
  } catch (const UsageError& error) {
    std::cerr << "kelvara: " << error.what() << '\n';
    return kUsageError;
  } catch (const std::exception& error) {
    std::cerr << "kelvara: " << error.what() << '\n';
    return kRunError;
  }
}

}  // namespace
}  // namespace kelvara

int main(int argc, char** argv) { return kelvara::Main(argc, argv); }
