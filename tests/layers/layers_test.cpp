/*
 * Holds the project's own source tree to its layer table, and tests the checker behind that on
 * made-up trees. The first test reads the real table and the real files and expects no problem.
 * The others pass small tables and in-memory files straight to CheckIncludes or ParseLayers, so
 * they need no disk, and compare the complete list of problems, wording and order included.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "include_check.h"

namespace kelvara {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The layers of src/ are listed once, in tests/layers/layers.txt, which the build also links
// by.
std::vector<Layer> ProjectLayers() {
  // The macro must be a string literal, as it is joined to the path at compile time.
  std::ifstream in(KELVARA_SOURCE_DIR "/tests/layers/layers.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseLayers(text.str());
}

TEST(Layers, SourceTreeIncludesOnlyDownwardsAndWithoutCycles) {
  const std::vector<Layer> layers = ProjectLayers();
  // A table that could not be opened parses to no layers and fails here; the file count below
  // likewise keeps an almost empty tree from passing for lack of includes.
  ASSERT_GT(layers.size(), 10U);
  const std::vector<SourceFile> files = ReadTree(KELVARA_SOURCE_DIR "/src");
  ASSERT_GT(files.size(), 50U);
  EXPECT_THAT(CheckIncludes(layers, files), IsEmpty());
}

// The check itself, on a small tree of three layers.
const std::vector<Layer> kFakeLayers = {
    {"top", {"middle"}},
    {"middle", {"bottom"}},
    {"bottom", {}},
};

// Files that make every use of the table, so that each case shows only its own problem.
const SourceFile kBottom = {"bottom/b.h", "#pragma once\n"};
const SourceFile kMiddle = {"middle/m0.h", "#include \"bottom/b.h\"\n"};
const SourceFile kTop = {"top/t0.cpp", "#include \"middle/m0.h\"\n"};

// Adds top to middle and middle to bottom, but not kBottom: a case must bring that itself, or the
// include of bottom/b.h has no target in the tree and the use counts as unmade. The 0 in the added
// names keeps them apart from the modules middle/m and top/t of the cases.
std::vector<SourceFile> WithUses(std::vector<SourceFile> files) {
  files.push_back(kMiddle);
  files.push_back(kTop);
  return files;
}

struct CheckCase {
  const char* name;
  std::vector<SourceFile> files;
  std::vector<std::string> problems;
};

// The instances below register as FakeTree/IncludeCheck, so the plain tests named IncludeCheck
// form a separate suite.
class IncludeCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(IncludeCheck, TellsEveryProblemByFileAndLine) {
  EXPECT_EQ(CheckIncludes(kFakeLayers, WithUses(GetParam().files)), GetParam().problems);
}

INSTANTIATE_TEST_SUITE_P(
    FakeTree, IncludeCheck,
    ::testing::Values(
        CheckCase{"DownwardsTwoLayersIsFine",
                  {kBottom,
                   {"middle/m.h", "#include \"bottom/b.h\"\n"},
                   {"top/t.cpp",
                    "#include <vector>\n#include \"middle/m.h\"\n"
                    "  #  include \"bottom/b.h\"\n"}},
                  {}},
        CheckCase{"ReachUp",
                  {kBottom,
                   {"top/t.h", ""},
                   {"middle/m.cpp", "#include \"middle/m.h\"\n\n#include \"top/t.h\"\n"},
                   {"middle/m.h", ""}},
                  {"middle/m.cpp:3: includes top/t.h, but middle does not reach top"}},
        CheckCase{"CycleOfModulesInOneLayer",
                  {kBottom,
                   {"middle/a.cpp", "#include \"middle/a.h\"\n#include \"middle/b.h\"\n"},
                   {"middle/a.h", ""},
                   {"middle/b.cpp", "#include \"middle/b.h\"\n#include \"middle/a.h\"\n"},
                   {"middle/b.h", ""}},
                  {"include cycle: middle/a.cpp:2 includes middle/b.h; "
                   "middle/b.cpp:2 includes middle/a.h"}},
        CheckCase{"FileOutsideTheTable",
                  {kBottom, {"side/s.cpp", "#include \"bottom/b.h\"\n"}},
                  {"side/s.cpp: in no layer of the table"}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// An unmade use is told both when the layer is reached only indirectly, as top reaches bottom
// through middle, and when the using layer has no files, as when kTop is left out.
TEST(IncludeCheck, ListedUseThatNoIncludeMakes) {
  const std::vector<Layer> layers = {
      {"top", {"middle", "bottom"}}, {"middle", {"bottom"}}, {"bottom", {}}};
  EXPECT_THAT(
      CheckIncludes(layers, WithUses({kBottom})),
      ElementsAre("layer table: top uses bottom, but no file of top includes one of bottom"));
  EXPECT_THAT(
      CheckIncludes(kFakeLayers, {kBottom, kMiddle}),
      ElementsAre("layer table: top uses middle, but no file of top includes one of middle"));
}

TEST(IncludeCheck, TableIsReadFromItsText) {
  const std::vector<Layer> layers = ParseLayers("# comment\n\ntop: middle bottom\nbottom:\n");
  ASSERT_EQ(layers.size(), 2U);
  EXPECT_EQ(layers[0].folder, "top");
  EXPECT_THAT(layers[0].uses, ElementsAre("middle", "bottom"));
  EXPECT_THAT(layers[1].uses, IsEmpty());
  EXPECT_THROW((void)ParseLayers("top middle\n"), std::runtime_error);
}

// The use points from position 1 back to 0. Reaching goes by name rather than position, so the
// include itself draws no second problem.
TEST(IncludeCheck, TableOutOfOrderIsRefused) {
  const std::vector<Layer> upside_down = {{"bottom", {}}, {"top", {"bottom"}}};
  EXPECT_THAT(CheckIncludes(upside_down, {{"top/t.cpp", "#include \"bottom/b.h\"\n"}, kBottom}),
              ElementsAre("layer table: top uses bottom, which is not listed below it"));
}

}  // namespace
}  // namespace kelvara
