// Recordings replay whole games exactly: random whole sessions (every command, mouse and keys,
// passes, several games each) are played on the headless host with the recorder told of their
// input as the window and the page tell it, and the recording, replayed, gives the same trace
// line for line, and recorded again the same recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/script.h"
#include "soak/plan.h"
#include "soak/session_script.h"
#include "support/flow_run.h"

namespace kelvara::soak {
namespace {

// A session that ends with a wait ends in the middle of whatever the game does then; a
// recording ends with its last input, and its replay at the next wait for input: the session
// is played without that last wait.
std::string WithoutEndingWait(std::string script) {
  while (true) {
    const std::size_t start = script.rfind('\n', script.size() - 2);
    const std::size_t line = start == std::string::npos ? 0 : start + 1;
    if (script.compare(line, 5, "wait ") != 0) return script;
    script.resize(line);
  }
}

struct Played {
  std::string recording;
  test::FlowRun run;
};

// The session played with the recorder on, as the window and the page play.
Played PlayRecorded(const Session& session) {
  test::FlowSettings settings;
  settings.mouse = session.mouse;
  settings.time = session.time;
  std::ostringstream recording;
  settings.record = &recording;
  test::FlowRun run = test::RunFlow(WithoutEndingWait(session.script), settings);
  return {recording.str(), std::move(run)};
}

// The recording replayed; recorded again into again, when given.
test::FlowRun Replay(const Session& session, const std::string& script,
                     std::string* again = nullptr) {
  test::FlowSettings settings;
  settings.mouse = session.mouse;
  settings.time = session.time;
  std::ostringstream recording;
  if (again != nullptr) settings.record = &recording;
  test::FlowRun run = test::RunFlow(script, settings);
  if (again != nullptr) *again = recording.str();
  return run;
}

struct Cases {
  int busy_keys = 0;    // typed while the game was busy (some of them dropped)
  int busy_clicks = 0;  // during an animation, the computer's move
  int late_inputs = 0;  // seen inside a tick, after a tone that ended there
};

void Count(const std::string& recording, Cases& cases) {
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("at ", 0) != 0) continue;
    const std::string stamp = line.substr(3, line.find(' ', 3) - 3);
    if (stamp.find(':') != std::string::npos) {
      if (line.find(" key ") != std::string::npos) ++cases.busy_keys;
      if (line.find(" click ") != std::string::npos) ++cases.busy_clicks;
    } else if (stamp.find('.') != std::string::npos) {
      ++cases.late_inputs;
    }
  }
}

TEST(Recording, ReplaysWholeRandomSessionsLineForLine) {
  const Plan& plan = ThePlan();
  Cases cases;
  int sessions = 0;
  int failures = 0;
  for (int index = plan.shard; index < plan.sessions && failures < 3; index += plan.shards) {
    const Session session = PlanSession(plan.first_seed + static_cast<uint64_t>(index));
    const auto [recording, played] = PlayRecorded(session);
    std::string again;
    const test::FlowRun replayed = Replay(session, recording, &again);
    ++sessions;
    Count(recording, cases);
    // Recorded again, the replay gives its recording byte for byte, fractions and all.
    EXPECT_EQ(again, recording) << "session " << session.seed;
    if (played.trace == replayed.trace) continue;
    ++failures;
    std::size_t first = 0;
    while (first < played.trace.size() && first < replayed.trace.size() &&
           played.trace[first] == replayed.trace[first]) {
      ++first;
    }
    const std::string name = "recording-" + std::to_string(session.seed) + ".txt";
    std::ofstream(name) << recording;
    std::ofstream("recorded-session-" + std::to_string(session.seed) + ".script")
        << WithoutEndingWait(session.script);
    ADD_FAILURE() << "session " << session.seed << ": the replay of " << name
                  << " parts at trace line " << first + 1 << ": played \""
                  << (first < played.trace.size() ? played.trace[first] : "(end)")
                  << "\", replayed \""
                  << (first < replayed.trace.size() ? replayed.trace[first] : "(end)") << "\"";
  }
  std::cout << sessions << " sessions replayed: " << cases.busy_keys << " keys and "
            << cases.busy_clicks << " clicks while the game was busy, " << cases.late_inputs
            << " inputs inside a tick\n";
  EXPECT_GT(cases.busy_keys, 0);
  EXPECT_GT(cases.busy_clicks, 0);
  EXPECT_GT(cases.late_inputs, 0);
}

// What the recorder wrote before the stamps, from the same inputs: each with the whole ticks
// since the one before it.
std::string WholeTickRecording(const std::string& recording) {
  std::string script;
  uint32_t last_tick = 0;
  for (const ScriptLine& line : ParseScript(recording)) {
    const std::string text = line.kind == ScriptKind::kKey ? "key " + ScriptKeyName(line.key)
                             : line.kind == ScriptKind::kClick
                                 ? "click " + std::to_string(line.x) + " " +
                                       std::to_string(line.y) + (line.button == 0 ? "" : " right")
                                 : "move " + std::to_string(line.x) + " " + std::to_string(line.y);
    script += "wait " + std::to_string(line.at->tick - last_tick) + "\n" + text + "\n";
    last_tick = line.at->tick;
  }
  return script;
}

// The whole ticks lost what the stamps keep: an input seen inside a tick went back to its
// start, an input of a tick already seen waited for the next one, inputs that came together
// came one by one; most sessions parted from the game they recorded.
TEST(Recording, WholeTicksDidNotReplayTheGame) {
  int parted = 0;
  constexpr int kSessions = 20;
  for (int seed = 1; seed <= kSessions; ++seed) {
    const Session session = PlanSession(static_cast<uint64_t>(seed));
    const auto [recording, played] = PlayRecorded(session);
    if (played.trace != Replay(session, WholeTickRecording(recording)).trace) ++parted;
  }
  EXPECT_GT(parted, kSessions / 2);
}

// A whole game of the test player's, clicking where Red captures the most, to the farewell
// screen: its recording replays it, and is small enough for a link (the README's figure is
// this recording, deflated and in base64; KELVARA_RECORDING_OUT=FILE writes it out).
TEST(Recording, AWholeGameReplaysFromItsRecording) {
  const test::AutoGame game = test::PlayAutoGame(true);
  ASSERT_EQ(game.status, 0);
  ASSERT_GE(game.moves, 100);
  Session session;
  session.time = "12:00:00";
  session.script = game.script;
  const auto [recording, played] = PlayRecorded(session);
  EXPECT_EQ(played.trace, Replay(session, recording).trace);
  EXPECT_LT(recording.size(), 8000U);
  if (const char* out = std::getenv("KELVARA_RECORDING_OUT")) std::ofstream(out) << recording;
}

}  // namespace
}  // namespace kelvara::soak
