// Save and load through the commands V and L, on a board drawn from a picture, in a directory of
// the test's own.
#include "commands/saved_game.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <filesystem>
#include <functional>
#include <string>

#include "board/layouts.h"
#include "board/snapshot.h"
#include "game/turn_change.h"
#include "support/command_fixture.h"

namespace kelvara {
namespace {

using test::CommandFixture;
using test::InTempFolder;
using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// Column 1 holds the example of a column line: White on 7, Red on 8, Blocked on 13.
constexpr std::string_view kKnownPosition = R"(
  ......................R
  .......................
  .......................
  .......................
  ...........#...........
  .......................
  W......................
  R......................
  .......................
  .......................
  .......................
  .......................
  #......................
  ......................W
)";

constexpr std::string_view kOtherPosition = R"(
  RRRRRRRRRRRRRRRRRRRRRRR
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  WWWWWWWWWWWWWWWWWWWWWWW
)";

std::string Repeat(int count, std::string_view line) {
  std::string bytes;
  for (int i = 0; i < count; ++i) (bytes += line) += "\r\n";
  return bytes;
}

const std::string kEmptyColumns = Repeat(23, "BBBBBBBBBBBBBB");

// What else is in the test's directory besides the saved game (names, one space apart).
std::string FilesBeside() {
  std::string names;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != "KELVAR.GM") names += name + " ";
  }
  return names;
}

State Save(CommandFixture& f) {
  f.host.Type("y");
  return SaveGame(f.game).value();
}

State Load(CommandFixture& f) {
  f.host.Type("Y");
  return LoadGame(f.game).value();
}

TEST(SaveGameTest, WritesTheKnownPositionByteForByte) {
  InTempFolder directory;
  CommandFixture f;
  f.Draw(kKnownPosition);
  f.game.BoardNumber = 3;
  EXPECT_EQ(Save(f), State::kPlayerTurn);

  const std::string expected = "BBBBBBWRBBBBLB\r\n" + Repeat(10, "BBBBBBBBBBBBBB") +
                               "BBBBLBBBBBBBBB\r\n" + Repeat(10, "BBBBBBBBBBBBBB") +
                               "RBBBBBBBBBBBBW\r\n" + std::string{32, 51, 32, 13, 10};
  EXPECT_EQ(ReadFile("KELVAR.GM"), expected);
  EXPECT_EQ(expected.size(), 373u);
  EXPECT_EQ(FilesBeside(), "");
  EXPECT_TRUE(f.host.Has("print 2 46 \"GAME SAVED...\""));
  EXPECT_TRUE(f.host.Has("tone 800 0.7"));
  EXPECT_EQ(f.host.Output().back(), "print 2 46 \"" + std::string(34, ' ') + "\"");
}

TEST(SaveGameTest, SavingTwiceWithoutAMoveGivesIdenticalFiles) {
  InTempFolder directory;
  CommandFixture f;
  f.Draw(kKnownPosition);
  Save(f);
  const std::string first = ReadFile("KELVAR.GM");
  Save(f);
  EXPECT_EQ(ReadFile("KELVAR.GM"), first);
}

TEST(SaveGameTest, AnswerNLeavesTheFileAndTheSnapshotAlone) {
  InTempFolder directory;
  CommandFixture f;
  WriteFile("KELVAR.GM", "earlier");
  f.host.Type("xn");  // x is swallowed
  EXPECT_EQ(SaveGame(f.game), State::kPlayerTurn);
  EXPECT_EQ(ReadFile("KELVAR.GM"), "earlier");
  EXPECT_TRUE(f.game.snapshot.slots[1].empty());
  EXPECT_EQ(f.host.Output().back(), "print 2 40 \"" + std::string(30, ' ') + "\"");
}

// Another copy of the game may be saving beside this one: its file in flight is not this
// save's to touch.
TEST(SaveGameTest, OtherFilesBesideTheSavedGameAreLeftAlone) {
  InTempFolder directory;
  WriteFile("KELVAR.GM.tmp", "another copy's save in flight");
  CommandFixture f;
  Save(f);
  EXPECT_EQ(ReadFile("KELVAR.GM"), kEmptyColumns + " 5 \r\n");
  EXPECT_EQ(ReadFile("KELVAR.GM.tmp"), "another copy's save in flight");
  EXPECT_EQ(FilesBeside(), "KELVAR.GM.tmp ");
}

TEST(LoadGameTest, LoadRightAfterSaveGivesBackTheBoardTheCountsAndTheCursor) {
  InTempFolder directory;
  CommandFixture f(2);
  f.Draw(kKnownPosition);
  Save(f);
  const std::string saved_picture = f.Picture();
  f.Draw(kOtherPosition);
  f.game.key_cursor = {7, 9, true, 9};
  f.game.BoardNumber = 1;
  f.host.trace.clear();

  EXPECT_EQ(Load(f), State::kPlayerTurn);
  EXPECT_EQ(f.Picture(), saved_picture);
  EXPECT_EQ(f.game.BoardNumber, 5);
  EXPECT_TRUE(f.host.Has("print 2 5 \" YOU: 2     COMPUTER: 2 \""));
  EXPECT_TRUE(f.host.Has("print 2 46 \"GAME RESTORED...\""));
  EXPECT_EQ(f.host.Count("tone 100 0.2"), 23);
  EXPECT_EQ(f.host.Output().back(), "tone 200 0.5");
  // A tick per column from the first, 8 before the message, and the message's 2 seconds.
  const uint32_t first_column = f.host.TickOf("tone 100 0.2");
  EXPECT_EQ(f.host.TickOf("print 2 46 \"GAME RESTORED...\"") - first_column, 23u + 8u);
  EXPECT_EQ(f.host.ticks - first_column, 23u + 8u + 36u);
  EXPECT_EQ(f.game.key_cursor.column, 1);
  EXPECT_EQ(f.game.key_cursor.row, 1);
  EXPECT_FALSE(f.game.key_cursor.box_drawn);
  // The pointer is back on the board, shown once, confined to it, on the top-left cell.
  const Mouse& mouse = f.machine.mouse;
  EXPECT_TRUE(mouse.Visible());
  EXPECT_EQ(mouse.MouseGetPosition().x, 31);
  EXPECT_EQ(mouse.MouseGetPosition().y, 25);
  EXPECT_EQ(mouse.XMin(), 29);
  EXPECT_EQ(mouse.XMax(), 600);
  EXPECT_EQ(mouse.YMin(), 25);
  EXPECT_EQ(mouse.YMax(), 188);
}

TEST(LoadGameTest, TakeBackAfterALoadDrawsTheLoadedBoard) {
  InTempFolder directory;
  CommandFixture f;
  f.Draw(kKnownPosition);
  Save(f);
  const std::string loaded = f.Picture();
  f.Draw(kOtherPosition);
  TakeSnapshot(f.game.board, f.game.snapshot);
  f.game.TakeBackAllowed = 1;
  Load(f);
  EXPECT_EQ(f.game.TakeBackAllowed, 1);
  f.Draw(kOtherPosition);
  TakeBack(f.game);
  EXPECT_EQ(f.Picture(), loaded);
}

// The screen after a load of an empty board of layout 5, which has no black areas.
std::vector<uint8_t> LoadedWithoutAreas() {
  InTempFolder directory;
  WriteFile("KELVAR.GM", kEmptyColumns + " 5 \r\n");
  CommandFixture f;
  Load(f);
  return f.Pixels();
}

// Each layout's two boxes, pixel for pixel, over an empty board: exactly these pixels turn
// black, and the board's lines around them stay.
TEST(LoadGameTest, EachLayoutsBlackAreasCoverExactlyTheirBoxes) {
  struct Box {
    int left, top, right, bottom;
  };
  struct Case {
    int16_t layout;
    Box boxes[2];
  };
  const Case kCases[] = {
      {1, {{281, 26, 353, 79}, {281, 125, 353, 178}}},
      {2, {{281, 37, 353, 90}, {281, 103, 353, 167}}},
      {3, {{31, 26, 278, 79}, {356, 125, 603, 178}}},
      {4, {{206, 26, 228, 178}, {406, 26, 428, 178}}},
  };
  const std::vector<uint8_t> without_areas = LoadedWithoutAreas();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout);
    std::vector<uint8_t> expected = without_areas;
    for (const Box& box : c.boxes) {
      for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) expected[y * kScreenWidth + x] = 0;
      }
    }
    InTempFolder directory;
    WriteFile("KELVAR.GM", kEmptyColumns + " " + std::to_string(c.layout) + " \r\n");
    CommandFixture f;
    Load(f);
    EXPECT_EQ(f.game.BoardNumber, c.layout);
    EXPECT_EQ(test::FirstDifference(f.Pixels(), expected), "");
  }
}

// The screen with everything outside the board's outer lines set to 0.
std::vector<uint8_t> InsideTheLines(const CommandFixture& f) {
  const Board& board = f.game.board;
  std::vector<uint8_t> pixels = f.Pixels();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = y >= board.RowY[1] && y <= board.RowY[kRows + 1] &&
                          x >= board.ColumnX[1] - 1 && x <= board.ColumnX[kColumns + 1];
      if (!inside) pixels[y * kScreenWidth + x] = 0;
    }
  }
  return pixels;
}

// A game of each layout, its random blocked cells among its areas, saved and loaded into a
// game of another layout: inside the board's lines the loaded game looks exactly as the one
// drawn. (Layout 2's band, which a new game draws over the board's top and bottom lines, is
// not drawn again by a load.)
TEST(LoadGameTest, AGameOfEveryLayoutComesBackAsItWasDrawn) {
  for (int16_t layout = 1; layout <= kLayoutCount; ++layout) {
    SCOPED_TRACE(layout);
    InTempFolder directory;
    CommandFixture drawn;
    drawn.machine.random.SetState(0x5EED00u + static_cast<uint32_t>(layout));
    ScatterBlockedCells(drawn.game.board, drawn.machine.random);
    DrawLayout(drawn.game.board, drawn.machine.random, layout, drawn.game.SidePairCount);
    TakeSnapshot(drawn.game.board, drawn.game.snapshot);
    WriteFile("KELVAR.GM", FormatSavedGame(drawn.game.snapshot, layout));

    CommandFixture loaded;
    loaded.game.BoardNumber = layout == kLayoutCount ? 1 : kLayoutCount;
    DrawLayout(loaded.game.board, loaded.machine.random, loaded.game.BoardNumber,
               loaded.game.SidePairCount);
    Load(loaded);
    EXPECT_EQ(loaded.game.BoardNumber, layout);
    EXPECT_EQ(loaded.Picture(), drawn.Picture());
    EXPECT_EQ(test::FirstDifference(InsideTheLines(loaded), InsideTheLines(drawn)), "");
  }
}

TEST(LoadGameTest, AGameOfLayoutThreeShowsItsBlackAreasAndIsSavedAsThree) {
  InTempFolder directory;
  // Blocked cells under layout 3's areas, as the game itself would have saved them.
  std::string bytes;
  for (int column = 1; column <= 23; ++column) {
    std::string line(14, 'B');
    if (column <= 10) line.replace(0, 5, "LLLLL");
    if (column >= 14) line.replace(9, 5, "LLLLL");
    (bytes += line) += "\r\n";
  }
  WriteFile("KELVAR.GM", bytes + " 3 \r\n");
  CommandFixture f;  // a game on layout 5, which has no black areas
  Load(f);
  EXPECT_EQ(f.game.BoardNumber, 3);

  const Board& board = f.game.board;
  const Screen& screen = f.machine.screen;
  // The grid lines between the blocked cells are black, so each area is one solid block ...
  EXPECT_EQ(screen.ReadPixel(board.ColumnX[2], board.RowY[1] + 5), 0);
  EXPECT_EQ(screen.ReadPixel(board.ColumnX[5] + 8, board.RowY[5]), 0);
  EXPECT_EQ(screen.ReadPixel(board.ColumnX[20], board.RowY[12]), 0);
  EXPECT_EQ(screen.ReadPixel(603, 178), 0);
  // ... while the outline around it and the grid elsewhere stay.
  EXPECT_EQ(screen.ReadPixel(board.ColumnX[11] - 1, board.RowY[3]), kOutlineColour);
  EXPECT_EQ(screen.ReadPixel(board.ColumnX[2], board.RowY[8]), kOutlineColour);

  f.host.trace.clear();
  Save(f);
  EXPECT_EQ(ReadFile("KELVAR.GM").substr(368), " 3 \r\n");
}

TEST(LoadGameTest, LayoutsOutsideOneToFourDrawNoBlackAreas) {
  InTempFolder directory;
  for (const char* number : {" 5 ", " 0 ", "-1 ", " 700 "}) {
    SCOPED_TRACE(number);
    WriteFile("KELVAR.GM", kEmptyColumns + number + "\r\n");
    CommandFixture f;
    // Below the status line, where the board is.
    const std::vector<uint8_t> empty_board = f.Pixels(24);
    Load(f);
    EXPECT_EQ(test::FirstDifference(f.Pixels(24), empty_board), "");
  }
}

TEST(LoadGameTest, LowerCaseShortAndForeignCharactersLeaveTheirCellsEmpty) {
  InTempFolder directory;
  WriteFile("KELVAR.GM",
            "wwwwwwwwwwwwww\r\nWR\nNx,\"R\"W\r\n" + Repeat(20, "RRRRRRRRRRRRRR") + " 5 \r\n");
  CommandFixture f;
  f.Draw(kOtherPosition);
  Load(f);
  const std::string picture = f.Picture();
  for (int row = 0; row < 14; ++row) {
    SCOPED_TRACE(row + 1);
    EXPECT_EQ(picture[row * 24 + 0], '.');
    EXPECT_EQ(picture[row * 24 + 1], row == 0 ? 'W' : row == 1 ? 'R' : '.');
    EXPECT_EQ(picture[row * 24 + 2], row == 4 ? 'R' : row == 6 ? 'W' : '.');
    EXPECT_EQ(picture[row * 24 + 3], 'R');
  }
}

// What must hold whenever a load does not happen: the board, the score and the snapshot.
void ExpectNothingLoaded(CommandFixture& f, const std::vector<uint8_t>& pixels,
                         const BoardSnapshot& snapshot, std::string_view message) {
  EXPECT_EQ(test::FirstDifference(f.Pixels(), pixels), "");
  EXPECT_EQ(f.game.snapshot.slots, snapshot.slots);
  EXPECT_EQ(f.game.BoardNumber, 5);
  EXPECT_EQ(f.host.Count("bell"), 2);
  EXPECT_FALSE(f.host.Has("print 2 5 "));
  EXPECT_FALSE(f.host.Has("GAME RESTORED"));
  const int shown = f.host.IndexOf("print 2 46 \"" + std::string(message) + "\"");
  ASSERT_GE(shown, 0);
  EXPECT_EQ(f.host.Output()[shown - 1], "print 2 40 \"" + std::string(40, ' ') + "\"");
  EXPECT_EQ(f.host.Output().back(), "print 2 46 \"" + std::string(34, ' ') + "\"");
}

TEST(LoadGameTest, NoFileSaysSoAndChangesNothing) {
  InTempFolder directory;
  CommandFixture f;
  f.Draw(kKnownPosition);
  TakeSnapshot(f.game.board, f.game.snapshot);
  f.Draw(kOtherPosition);
  const std::vector<uint8_t> pixels = f.Pixels();
  const BoardSnapshot snapshot = f.game.snapshot;
  const uint32_t start = f.host.ticks;
  EXPECT_EQ(Load(f), State::kPlayerTurn);
  ExpectNothingLoaded(f, pixels, snapshot, "NO GAME SAVED ON DISK");
  EXPECT_GE(f.host.ticks - start, 71u);  // four seconds
}

TEST(LoadGameTest, ADamagedFileSaysSoAndChangesNothing) {
  InTempFolder directory;
  std::string too_large = kEmptyColumns + " 3 \r\n";
  too_large.resize(64 * 1024 + 1, ' ');
  const std::pair<const char*, std::string> cases[] = {
      {"ends inside the columns", Repeat(22, "BBBBBBBBBBBBBB")},
      {"no number", kEmptyColumns},
      {"a number beyond 16 bits", kEmptyColumns + " 40000 \r\n"},
      {"not a number", kEmptyColumns + " three \r\n"},
      {"larger than 64 KiB", too_large},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    WriteFile("KELVAR.GM", bytes);
    CommandFixture f(2);
    f.Draw(kKnownPosition);
    TakeSnapshot(f.game.board, f.game.snapshot);
    f.Draw(kOtherPosition);
    const std::vector<uint8_t> pixels = f.Pixels();
    const BoardSnapshot snapshot = f.game.snapshot;
    EXPECT_EQ(Load(f), State::kPlayerTurn);
    ExpectNothingLoaded(f, pixels, snapshot, "SAVED GAME IS DAMAGED");
    EXPECT_TRUE(f.machine.mouse.Visible());
    EXPECT_EQ(ReadFile("KELVAR.GM"), bytes);
  }
}

TEST(LoadGameTest, AnswerNChangesNothing) {
  InTempFolder directory;
  WriteFile("KELVAR.GM", kEmptyColumns + " 3 \r\n");
  CommandFixture f;
  f.Draw(kOtherPosition);
  const std::vector<uint8_t> pixels = f.Pixels();
  f.host.Type("n");
  EXPECT_EQ(LoadGame(f.game), State::kPlayerTurn);
  EXPECT_EQ(test::FirstDifference(f.Pixels(), pixels), "");
  EXPECT_EQ(f.host.Output().back(), "print 2 40 \"" + std::string(40, ' ') + "\"");
}

#ifndef _WIN32  // fork, setuid and the file size limit are POSIX's
// The save runs in a child process, so that it can lose rights the test itself keeps.
// Returns 0 when the save said it failed, as the player must be told, and kCannotRestrict
// when the child could not be put in the situation the test needs.
constexpr int kCannotRestrict = 3;

int SaveInChild(const std::function<void()>& restrict_child) {
  const pid_t child = fork();
  if (child == 0) {
    restrict_child();
    CommandFixture f;
    f.Draw(kKnownPosition);
    f.host.Type("y");
    const bool refused = SaveGame(f.game) == State::kPlayerTurn &&
                         f.host.Has("print 2 46 \"CANNOT SAVE GAME TO DISK\"") &&
                         !f.host.Has("GAME SAVED") && f.host.Count("bell") == 2 &&
                         f.host.Output().back() == "print 2 46 \"" + std::string(34, ' ') + "\"";
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kEarlierGame = kEmptyColumns + " 2 \r\n";

TEST(SaveGameFailureTest, AReadOnlyDirectoryKeepsTheEarlierGame) {
  InTempFolder directory;
  WriteFile("KELVAR.GM", kEarlierGame);
  fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root writes into any directory, so the child saves as an ordinary user.
  const int result = SaveInChild([] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kCannotRestrict);
  });
  if (result == kCannotRestrict) GTEST_SKIP() << "cannot save as an ordinary user here";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile("KELVAR.GM"), kEarlierGame);
  EXPECT_EQ(FilesBeside(), "");
}

TEST(SaveGameFailureTest, ADiskThatFillsUpHalfWayKeepsTheEarlierGame) {
  InTempFolder directory;
  WriteFile("KELVAR.GM", kEarlierGame);
  // The file size limit stops the write after 100 bytes, as a full disk would.
  const int result = SaveInChild([] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kCannotRestrict);
  });
  if (result == kCannotRestrict) GTEST_SKIP() << "cannot limit the file size here";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile("KELVAR.GM"), kEarlierGame);
  EXPECT_EQ(FilesBeside(), "");
}

TEST(SaveGameFailureTest, ADirectoryInThePlaceOfTheFileIsLeftAlone) {
  InTempFolder directory;
  fs::create_directory("KELVAR.GM");
  WriteFile("KELVAR.GM/keep", "x");
  EXPECT_EQ(SaveInChild([] {}), 0);
  EXPECT_TRUE(fs::is_directory("KELVAR.GM"));
  EXPECT_EQ(ReadFile("KELVAR.GM/keep"), "x");
  EXPECT_EQ(FilesBeside(), "");
}

#endif

}  // namespace
}  // namespace kelvara
