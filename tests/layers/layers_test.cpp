#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "include_check.h"

namespace kelvara {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The layers of src/, top to bottom. Calls go down only: the shell runs the commands, the
// commands the rules, the rules stand on the shared game state (shell/core), which stands on
// the board, which stands on the device layer. Every host stands on the device layer and the
// code the hosts share (host/); main.cpp picks a host and runs the shell.
const std::vector<Layer> kLayers = {
    {"main.cpp", {"shell", "host/headless", "host/sdl"}},
    {"web_main.cpp", {"shell", "host/web"}},
    {"shell", {"commands"}},
    {"commands", {"rules"}},
    {"rules", {"shell/core"}},
    {"shell/core", {"board"}},
    {"board", {"device"}},
    // The window's recorder writes the headless host's script language.
    {"host/sdl", {"host/headless", "host"}},
    {"host/web", {"host"}},
    {"host/headless", {"host"}},
    {"host", {"device"}},
    {"device", {}},
};

TEST(Layers, SourceTreeIncludesOnlyDownwardsAndWithoutCycles) {
  const std::vector<SourceFile> files = ReadTree(KELVARA_SOURCE_DIR "/src");
  ASSERT_GT(files.size(), 50U);
  EXPECT_THAT(CheckIncludes(kLayers, files), IsEmpty());
}

// The check itself, on a small tree of three layers.
const std::vector<Layer> kFakeLayers = {
    {"top", {"middle"}},
    {"middle", {"bottom"}},
    {"bottom", {}},
};

struct CheckCase {
  const char* name;
  std::vector<SourceFile> files;
  std::vector<std::string> problems;
};

class IncludeCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(IncludeCheck, TellsEveryProblemByFileAndLine) {
  EXPECT_EQ(CheckIncludes(kFakeLayers, GetParam().files), GetParam().problems);
}

const SourceFile kBottom = {"bottom/b.h", "#pragma once\n"};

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

TEST(IncludeCheck, TableOutOfOrderIsRefused) {
  const std::vector<Layer> upside_down = {{"bottom", {}}, {"top", {"bottom"}}};
  EXPECT_THAT(CheckIncludes(upside_down, {}),
              ElementsAre("layer table: top uses bottom, which is not listed below it"));
}

}  // namespace
}  // namespace kelvara
