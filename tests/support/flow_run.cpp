#include "support/flow_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "device/machine.h"
#include "host/headless/headless_host.h"
#include "shell/state_loop.h"

namespace kelvara::test {
namespace {

// The saved game left by a run; a run may leave a directory or an endless file in its place,
// so only a regular file is read, and no more than a saved game can hold (64 KiB) and a byte.
std::string FileBytes(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string bytes(64 * 1024 + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

}  // namespace

FlowRun RunFlow(std::string_view script, const FlowSettings& settings) {
  FlowRun run;
  HeadlessOptions options;
  options.mouse = settings.mouse;
  const std::optional<int> time = ParseTimeOfDay(settings.time);
  if (!time) {
    ADD_FAILURE() << "flow time \"" << settings.time << "\" is not HH:MM:SS";
    return run;
  }
  options.time_of_day_seconds = *time;
  try {
    options.script = ScriptReader(std::string(script));
  } catch (const ScriptError& error) {
    ADD_FAILURE() << "flow " << error.what();
    return run;
  }

  std::optional<TempFolder> temporary;
  std::filesystem::path directory = settings.directory;
  if (directory.empty()) directory = temporary.emplace().path();

  {
    EnterFolder working(directory);
    HeadlessHost host(std::move(options));
    Machine machine(host);
    Game game(machine);
    if (settings.at_input_wait) {
      host.SetInputWaitHook([&settings, &game] { settings.at_input_wait(game); });
    }
    run.status = RunProgram(game);
    run.trace = host.TakeTrace();
    const uint8_t* pixels = machine.screen.Pixels();
    run.final_attributes.assign(pixels, pixels + kScreenWidth * kScreenHeight);
  }
  run.saved_game.push_back(FileBytes(directory / "KELVAR.GM"));
  return run;
}

}  // namespace kelvara::test
