// Plays many whole random sessions on the headless host and checks, at every input wait and
// at the end, what must hold whatever the player does.
//
//   soak_tests [--soak N] [--seed S] [--shard K/M] [--session S]
//
// --soak N (or KELVARA_SOAK=N) plays N sessions, seeds S .. S + N - 1 (--seed or
// KELVARA_SOAK_SEED, default 1); --shard K/M plays every M-th of them from the K-th on, so that
// the test command can spread the sessions over its cores; --session S replays one. A failing
// session prints its seed and leaves its script beside the test for the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "soak/plan.h"
#include "soak/session_script.h"
#include "soak/session_watch.h"
#include "support/flow_run.h"

namespace kelvara::soak {

Plan& ThePlan() {
  static Plan plan;
  return plan;
}

namespace {

struct Tally {
  int sessions = 0;
  int games_over = 0;
  int coin_tosses = 0;
  int saves = 0;
  int loads = 0;
  int farewells = 0;
  long waits = 0;
  long scores_checked = 0;
  std::ptrdiff_t stack_spread = 0;
};

std::string SaveScript(const Session& session) {
  const std::string name = "soak-session-" + std::to_string(session.seed) + ".script";
  std::ofstream file(name);
  file << "# " << ReplayCommand(session, name) << "\n" << session.script;
  return name;
}

// Plays one session; false when it went wrong.
bool Play(const Session& session, Tally& tally) {
  SessionWatch watch;
  test::FlowSettings settings;
  settings.mouse = session.mouse;
  settings.time = session.time;
  settings.at_input_wait = [&watch](Game& game) { watch.AtInputWait(game); };
  settings.name = "soak session " + std::to_string(session.seed) +
                  " (replay it: soak_tests --session " + std::to_string(session.seed) + ")";
  const test::FlowRun run = test::RunFlow(session.script, settings);
  const std::vector<std::string> events = run.Events();

  std::string fault = watch.Fault();
  if (fault.empty() && run.status == test::kOverBudgetStatus) fault = run.trace.back();
  if (fault.empty()) fault = CheckEnding(run.status, events);
  if (fault.empty()) fault = CheckSavedGame(run.saved_game.empty() ? "" : run.saved_game[0]);

  ++tally.sessions;
  tally.games_over += run.Count("print 12 36 \"GAME OVER\"");
  tally.coin_tosses += run.Count("FLIP COIN?");
  tally.saves += run.Count("\"GAME SAVED...\"");
  tally.loads += run.Count("\"GAME RESTORED...\"");
  tally.farewells += run.Count("Thanks for playing Kelvara...");
  tally.waits += watch.Waits();
  tally.scores_checked += watch.ScoresChecked();
  tally.stack_spread = std::max(tally.stack_spread, watch.StackSpread());
  if (fault.empty()) return true;

  const std::string script_file = SaveScript(session);
  ADD_FAILURE() << "soak session " << session.seed << " (" << (session.mouse ? "mouse" : "no mouse")
                << ", --time " << session.time << ", " << session.lines << " lines): " << fault
                << "\n  replay it: soak_tests --session " << session.seed
                << "\n  or from its script: " << ReplayCommand(session, script_file);
  return false;
}

TEST(Soak, WholeSessionsKeepTheirInvariants) {
  const Plan& plan = ThePlan();
  Tally tally;
  int failures = 0;
  for (int index = plan.shard; index < plan.sessions && failures < 3; index += plan.shards) {
    const Session session = PlanSession(plan.first_seed + static_cast<uint64_t>(index));
    if (!Play(session, tally)) ++failures;
  }
  std::cout << tally.sessions << " sessions: " << tally.coin_tosses << " coin tosses, "
            << tally.games_over << " games to their end, " << tally.saves << " saves, "
            << tally.loads << " loads, " << tally.farewells << " farewells; " << tally.waits
            << " input waits, " << tally.scores_checked << " of them with the score line checked; "
            << "stack within " << tally.stack_spread << " bytes\n";
}

bool Number(std::string_view text, long long& value) {
  char* end = nullptr;
  const std::string copy(text);
  value = std::strtoll(copy.c_str(), &end, 10);
  return !copy.empty() && *end == '\0' && value >= 0;
}

// Reads the plan from the environment and the arguments that GoogleTest left.
bool ReadPlan(int argc, char** argv) {
  Plan& plan = ThePlan();
  long long value = 0;
  if (const char* sessions = std::getenv("KELVARA_SOAK"); sessions && Number(sessions, value)) {
    plan.sessions = static_cast<int>(value);
  }
  if (const char* seed = std::getenv("KELVARA_SOAK_SEED"); seed && Number(seed, value)) {
    plan.first_seed = static_cast<uint64_t>(value);
  }
  for (int at = 1; at < argc; ++at) {
    const std::string_view option = argv[at];
    const std::string_view argument = at + 1 < argc ? argv[at + 1] : "";
    if (option == "--soak" && Number(argument, value)) {
      plan.sessions = static_cast<int>(value);
    } else if (option == "--seed" && Number(argument, value)) {
      plan.first_seed = static_cast<uint64_t>(value);
    } else if (option == "--session" && Number(argument, value)) {
      plan.first_seed = static_cast<uint64_t>(value);
      plan.sessions = 1;
    } else if (option == "--shard" && argument.find('/') != std::string_view::npos) {
      long long shard = 0;
      long long shards = 0;
      const std::size_t slash = argument.find('/');
      if (!Number(argument.substr(0, slash), shard) ||
          !Number(argument.substr(slash + 1), shards) || shards < 1 || shard >= shards) {
        return false;
      }
      plan.shard = static_cast<int>(shard);
      plan.shards = static_cast<int>(shards);
    } else {
      return false;
    }
    ++at;
  }
  return true;
}

}  // namespace
}  // namespace kelvara::soak

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!kelvara::soak::ReadPlan(argc, argv)) {
    std::cerr << "usage: soak_tests [--soak N] [--seed S] [--shard K/M] [--session S]\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
