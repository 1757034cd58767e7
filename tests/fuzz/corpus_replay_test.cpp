// Replays every seed of the fuzzer's corpus through the same checks as the fuzzer, built with
// the normal compiler, and pins what the seeds at the edges of the format must do.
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
#include "fuzz/saved_game_check.h"
#include "support/flow_run.h"

namespace kelvara::fuzz {
namespace {

const std::filesystem::path kCorpus =
    std::filesystem::path(KELVARA_SOURCE_DIR) / "tests/fuzz/corpus";

std::string ReadSeed(const std::string& name) {
  std::ifstream file(kCorpus / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SeedNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Loads write KELVAR.GM into the current directory.
class CorpusReplay : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  test::TempFolder directory_;
  std::filesystem::path previous_;
};

TEST_P(CorpusReplay, BehavesAsTheTextAllows) {
  const std::string bytes = ReadSeed(GetParam());
  EXPECT_EQ(CheckParse(bytes), "");
  EXPECT_EQ(CheckLoad(bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, CorpusReplay, testing::ValuesIn(SeedNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); },
                               '_');
                           return name;
                         });

struct Edge {
  const char* seed;
  std::optional<int16_t> board_number;  // nullopt: refused as damaged
};

TEST(CorpusEdges, LoadOrRefuse) {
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
    ASSERT_FALSE(bytes.empty() && std::string_view(edge.seed) != "empty.gm") << "seed missing";
    const std::optional<SavedGame> saved = ParseSavedGame(bytes);
    ASSERT_EQ(saved.has_value(), edge.board_number.has_value());
    if (saved) {
      EXPECT_EQ(saved->board_number, *edge.board_number);
    }
  }
}

}  // namespace
}  // namespace kelvara::fuzz
