// Replays every seed of the fuzzers' corpora through the same checks as the fuzzers, built with
// the normal compiler, and pins what the saved-game seeds at the edges of the format must do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands/saved_game.h"
#include "fuzz/recording_check.h"
#include "fuzz/replay_check.h"
#include "fuzz/saved_game_check.h"
#include "fuzz/script_check.h"
#include "fuzz/session_check.h"
#include "support/flow_run.h"

namespace kelvara::fuzz {
namespace {

// Taken from the source tree, not the current directory, because the fixture below changes the
// current directory while a test runs.
const std::filesystem::path kFuzzFolder = std::filesystem::path(KELVARA_SOURCE_DIR) / "tests/fuzz";

// Binary mode and the stream buffer iterators keep each byte as stored, line ends and spaces
// included. A file that can't be opened gives an empty string and no error, so a caller that cares
// must check for that.
std::string ReadSeed(const std::string& corpus, const std::string& name) {
  std::ifstream file(kFuzzFolder / corpus / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ReadSeed(const std::string& name) { return ReadSeed("corpus", name); }

// Directory order is unspecified, so the names are sorted to keep the test order the same from run
// to run.
std::vector<std::string> SeedNames(const std::string& corpus) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kFuzzFolder / corpus)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Loads and sessions write KELVAR.GM into the current directory.
class CorpusReplay : public testing::TestWithParam<std::string> {
 protected:
  // Each test gets its own fixture object, and so its own folder to write in.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_.path());
  }
  // Runs before the fixture's members are destroyed, so the process has left directory_ by the
  // time it goes away.
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  test::TempFolder directory_;
  std::filesystem::path previous_;
};

// GoogleTest takes only letters, digits and underscores in a name, so good_layout3.gm becomes
// good_layout3_gm. Names must also be unique: two seeds of one corpus that differ only in
// punctuation would clash.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
  return name;
}

TEST_P(CorpusReplay, BehavesAsTheTextAllows) {
  const std::string bytes = ReadSeed(GetParam());
  // EXPECT rather than ASSERT, so a seed that fails CheckParse still goes through CheckLoad.
  EXPECT_EQ(CheckParse(bytes), "");
  EXPECT_EQ(CheckLoad(bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, CorpusReplay, testing::ValuesIn(SeedNames("corpus")), TestName);

using ScriptReplay = CorpusReplay;

// The alias gives these tests a suite name of their own. Under the name CorpusReplay they would
// also run on the seeds of "corpus", and its test on the scripts.
TEST_P(ScriptReplay, ReadsAsTheLanguageSays) {
  EXPECT_EQ(CheckScript(ReadSeed("script_corpus", GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScriptReplay, testing::ValuesIn(SeedNames("script_corpus")),
                         TestName);

using SessionReplay = CorpusReplay;

TEST_P(SessionReplay, EndsWellWithinItsBudget) {
  EXPECT_EQ(CheckSession(ReadSeed("session_corpus", GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, SessionReplay, testing::ValuesIn(SeedNames("session_corpus")),
                         TestName);

using RecordingReplay = CorpusReplay;

TEST_P(RecordingReplay, IsTakenOrRefusedForWhatItIs) {
  EXPECT_EQ(CheckRecording(ReadSeed("recording_corpus", GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecordingReplay, testing::ValuesIn(SeedNames("recording_corpus")),
                         TestName);

using ReplayOnTheClock = CorpusReplay;

TEST_P(ReplayOnTheClock, PlaysToItsEndAndHandsOver) {
  EXPECT_EQ(CheckReplay(ReadSeed("replay_corpus", GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplayOnTheClock, testing::ValuesIn(SeedNames("replay_corpus")),
                         TestName);

struct Edge {
  const char* seed;
  std::optional<int16_t> board_number;  // nullopt: refused as damaged
};

TEST(CorpusEdges, LoadOrRefuse) {
  // The size limit is inclusive: exactly_64k.gm loads and over_64k.gm is refused. 32767 is the
  // largest value board_number can hold, and layout_outside.gm still loads, with board 0.
  const Edge kEdges[] = {
      {"good_layout3.gm", 3},           {"lower_case.gm", 3},
      {"lf_line_ends.gm", 3},           {"short_lines.gm", 3},
      {"commas_quotes.gm", 3},          {"largest_number.gm", 32767},
      {"layout_outside.gm", 0},         {"exactly_64k.gm", 3},
      {"huge_number.gm", std::nullopt}, {"truncated.gm", std::nullopt},
      {"no_number.gm", std::nullopt},   {"over_64k.gm", std::nullopt},
      {"empty.gm", std::nullopt},
  };
  for (const Edge& edge : kEdges) {
    SCOPED_TRACE(edge.seed);
    const std::string bytes = ReadSeed(edge.seed);
    // A missing seed reads as empty, and a row that expects a refusal, such as truncated.gm, could
    // then pass without its file.
    ASSERT_FALSE(bytes.empty() && std::string_view(edge.seed) != "empty.gm") << "seed missing";
    const std::optional<SavedGame> saved = ParseSavedGame(bytes);
    // Stops the test on a mismatch, so below this line a loaded game means the row has a number to
    // dereference.
    ASSERT_EQ(saved.has_value(), edge.board_number.has_value());
    if (saved) {
      EXPECT_EQ(saved->board_number, *edge.board_number);
    }
  }
}

}  // namespace
}  // namespace kelvara::fuzz
