// The commands inside the real program, played from a script on the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "rules/capture_scan.h"
#include "support/board_picture.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

using test::FlowRun;
using test::FlowSettings;
using test::RunFlow;

// What the game looked like each time it waited for input.
struct Wait {
  std::string cells;  // 322 letters, column by column: W R . # ?
  // A copy of the whole screen, one byte per pixel, so that two waits can be compared with a plain
  // ==.
  std::vector<uint8_t> pixels;
  int16_t board_number = 0;
  int16_t take_back_allowed = 0;
  int16_t sound_on = 0;
  bool text_mode = false;
  // The counts of R and W in cells. ScoreLine uses them to build the score that should be on the
  // screen for this board.
  int red = 0;
  int white = 0;
};

// Copies everything it needs out of the running game, because the board and the screen go on
// changing after the wait. Columns form the outer loop, and LegalClick relies on that order when
// it indexes cells.
Wait Record(const Game& game) {
  Wait wait;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      const char letter = test::PictureLetter(ReadCell(game.board, column, row));
      wait.cells.push_back(letter);
      wait.red += letter == 'R';
      wait.white += letter == 'W';
    }
  }
  const uint8_t* pixels = game.machine.screen.Pixels();
  wait.pixels.assign(pixels, pixels + kScreenWidth * kScreenHeight);
  wait.board_number = game.BoardNumber;
  wait.take_back_allowed = game.TakeBackAllowed;
  wait.sound_on = game.SoundOn;
  wait.text_mode = game.machine.screen.Mode() == ScreenMode::kText;
  return wait;
}

// The waits line up with the script: waits[i] is the game just before script line i, counted from
// 0, takes effect, and one more wait finds the script at its end. So "key h" alone gives two
// waits, and waits[1] is the board after the coin toss.
struct Recorded {
  FlowRun run;
  std::vector<Wait> waits;
};

// The time sets the clock the game starts from. The tests count on equal times giving equal games,
// which lets a move found in one run be replayed in another. A directory is passed when two runs
// have to share a saved game.
Recorded Play(const std::string& script, const std::string& time,
              const std::filesystem::path& directory = {}) {
  Recorded recorded;
  FlowSettings settings;
  settings.time = time;
  settings.directory = directory;
  // The hook holds a reference to the local variable, which is sound because RunFlow plays the
  // whole script before this function returns.
  settings.at_input_wait = [&recorded](Game& game) { recorded.waits.push_back(Record(game)); };
  recorded.run = RunFlow(script, settings);
  return recorded;
}

// The first cell, column by column, on which a Red piece would capture: where to click on it.
std::optional<std::string> LegalClick(const std::string& cells) {
  // The recorded cells run down each column, while a picture is read row by row, so the letters
  // are reordered here.
  std::string picture;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // With 14 rows, column 2 and row 3 give (2 - 1) * 14 + (3 - 1) = 16.
      picture.push_back(cells[(column - 1) * kRows + (row - 1)]);
    }
    picture.push_back('\n');
  }
  test::BoardFixture scan;
  scan.Draw(picture);
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      if (ReadCell(scan.board(), column, row) != CellState::kEmpty) continue;
      // A total of 0 means that a Red piece here would capture nothing, so the cell is no legal
      // move.
      if (CaptureScan(scan.board(), column, row, CellState::kRed).total == 0) continue;
      // Five pixels right and down from the cell's stored corner, so that the click falls inside
      // the cell and not on a grid line.
      return "click " + std::to_string(scan.board().ColumnX[column] + 5) + " " +
             std::to_string(scan.board().RowY[row] + 5);
    }
  }
  return std::nullopt;
}

// The click of a legal first move in the game that starts at this time with "key h".
std::string FirstMove(const std::string& time) {
  // Plays only the coin toss, to see the board on which the first move is made. Callers must then
  // use the same time, or the click may not be legal in their game.
  const Recorded first = Play("key h", time);
  EXPECT_EQ(first.waits.size(), 2u);
  // The ASSERT macros need a void function, so the size is checked again by hand before waits[1]
  // is read.
  if (first.waits.size() < 2) return "";
  const std::optional<std::string> click = LegalClick(first.waits[1].cells);
  EXPECT_TRUE(click.has_value());
  return click.value_or("");
}

// The trace lines, without ticks, that follow the first one containing the text.
std::vector<std::string> After(const FlowRun& run, std::string_view text) {
  const std::vector<std::string> events = run.Events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    // The matching line itself is left out. Only the first match counts, so a later line with the
    // same text stays in the result.
    if (events[i].find(text) != std::string::npos) return {events.begin() + i + 1, events.end()};
  }
  ADD_FAILURE() << "no trace line contains " << text;
  return {};
}

// The player has Red and the computer White. With 4 red and 3 white pieces the line is: print 2 5
// " YOU: 4     COMPUTER: 3 ".
std::string ScoreLine(const Wait& wait) {
  return "print 2 5 \" YOU: " + std::to_string(wait.red) +
         "     COMPUTER: " + std::to_string(wait.white) + " \"";
}

// What is left of the trace when the last key did nothing: no print and no tone between the key
// and the end.
const std::vector<std::string> kScriptEnd = {"end of script", "exit 0"};

constexpr char kTime[] = "12:00:00";
// Start times chosen for the layout they lead to. The load test checks both numbers, so it fails
// at once if the layout comes to be picked in another way.
constexpr char kLayoutThreeTime[] = "12:00:06";
constexpr char kLayoutFiveTime[] = "12:00:03";

TEST(CommandFlowTest, TakeBackAfterTheComputersReplyRestoresTheBoardBeforeTheMove) {
  const std::string move = FirstMove(kTime);
  const Recorded game = Play("key h\n" + move + "\nkey t", kTime);
  ASSERT_EQ(game.waits.size(), 4u);
  const Wait& before = game.waits[1];
  const Wait& replied = game.waits[2];
  const Wait& taken_back = game.waits[3];
  // Guards the test itself: if the move had not changed the board, the comparison after T would
  // prove nothing.
  EXPECT_NE(replied.cells, before.cells);
  EXPECT_EQ(replied.take_back_allowed, 1);
  EXPECT_EQ(taken_back.cells, before.cells);
  EXPECT_EQ(taken_back.take_back_allowed, 1);
  // The trace names a key by its character and scan code: 116 is a small t, and 20 is its place on
  // the keyboard.
  const std::vector<std::string> after_t = After(game.run, "key 116 20");
  // The count equals the 23 columns of the board.
  EXPECT_EQ(std::count(after_t.begin(), after_t.end(), "tone 100 0.2"), 23);
  // Searched only after the key, since the same score was already printed before the move.
  EXPECT_NE(std::find(after_t.begin(), after_t.end(), ScoreLine(before)), after_t.end());
}

TEST(CommandFlowTest, TakeBackIsIgnoredBeforeTheFirstMoveAndAfterANewGame) {
  const Recorded first = Play("key h\nkey t", kTime);
  EXPECT_EQ(After(first.run, "key 116 20"), kScriptEnd);

  const std::string move = FirstMove(kTime);
  const Recorded again = Play("key h\n" + move + "\nkey n\nkey y\nkey h\nkey t", kTime);
  ASSERT_GE(again.waits.size(), 2u);
  // The first game's move had allowed a take-back, so 0 here shows that the new game withdrew it.
  EXPECT_EQ(again.waits.back().take_back_allowed, 0);
  EXPECT_EQ(After(again.run, "key 116 20"), kScriptEnd);
}

TEST(CommandFlowTest, SoundOffSilencesEverythingUntilSoundOnClicksFirst) {
  const std::string move = FirstMove(kTime);
  // A refused click on a grid line, the option menu, a move with the computer's reply, and a
  // whole new game with its coin toss, all without a sound.
  const Recorded game = Play(
      "key h\nkey s\nclick 130 60\nkey o\nkey x\n" + move + "\nkey n\nkey y\nkey h\nkey s", kTime);
  // The trace starts here after the first S has been answered, so the next "key 115 31" is the S
  // at the end of the script that turns the sound on again.
  std::vector<std::string> silent = After(game.run, "print 2 40 \"SOUND IS OFF\"");
  const auto on = std::find(silent.begin(), silent.end(), "key 115 31");
  ASSERT_NE(on, silent.end());
  // Proves that the click reached the game. Without it the silence could simply mean that nothing
  // was refused.
  EXPECT_TRUE(game.run.Has("mouse 1 0 130 60"));
  EXPECT_TRUE(std::any_of(silent.begin(), on, [](const std::string& line) {
    return line.find("HEADS...") != std::string::npos;
  })) << "no coin toss of the new game while the sound was off";
  for (auto line = silent.begin(); line != on; ++line) {
    // Looking for "tone" at position 0 only makes this a test of how the line begins.
    EXPECT_NE(line->rfind("tone", 0), 0u) << *line;
    EXPECT_NE(*line, "bell");
    EXPECT_NE(*line, "tune");
  }
  ASSERT_GE(game.waits.size(), 2u);
  // The last wait comes after the closing S, so the one before it is the new game with the sound
  // still off.
  EXPECT_EQ(game.waits[game.waits.size() - 2].sound_on, 0);  // kept by the new game
  ASSERT_GE(std::distance(on, silent.end()), 3);
  // The tone comes before the message, so the sound must already be on when S is answered.
  EXPECT_EQ(*(on + 1), "tone 200 0.3");
  EXPECT_EQ(*(on + 2), "print 2 40 \"SOUND IS ON\"");
}

TEST(CommandFlowTest, TheOptionMenuAndTheBossScreenLeaveEveryPixelAsItWas) {
  test::TempFolder directory;
  const std::filesystem::path png = directory.path() / "boss.png";
  const Recorded game =
      Play("key h\nkey o\nkey n\nkey b\nscreenshot " + png.string() + "\nkey q", kTime);
  // The boss screen waits twice: once for the screenshot, once for the key.
  ASSERT_EQ(game.waits.size(), 7u);
  // The indices follow the script: 1 is the board, 2 the open menu, 3 the board after N, 4 and 5
  // the boss screen, and 6 the board after Q.
  EXPECT_NE(game.waits[2].pixels, game.waits[1].pixels) << "the menu was not drawn";
  EXPECT_EQ(game.waits[3].pixels, game.waits[1].pixels);
  EXPECT_TRUE(game.waits[4].text_mode);
  EXPECT_EQ(game.waits[6].pixels, game.waits[1].pixels);
  // N and Q were typed to close the two screens and must not reach the game as the new-game and
  // quit commands.
  EXPECT_FALSE(game.run.Has("START OVER"));
  EXPECT_FALSE(game.run.Has("QUIT"));
  EXPECT_TRUE(std::filesystem::exists(png));
}

TEST(CommandFlowTest, AGameOfLayoutThreeLoadedIntoLayoutFiveKeepsLayoutThree) {
  test::TempFolder directory;
  const Recorded saved = Play("key h\nkey v\nkey y", kLayoutThreeTime, directory.path());
  ASSERT_EQ(saved.waits.back().board_number, 3);
  // 23 column lines of 14 letters and a two-byte line end make 368 bytes, and the layout line adds
  // 5.
  ASSERT_EQ(saved.run.saved_game.at(0).size(), 373u);

  // The same directory as before, so L finds the file just saved. V then saves again, to show that
  // the loaded layout number is also the one written.
  const Recorded loaded =
      Play("key h\nkey l\nkey y\nkey v\nkey y", kLayoutFiveTime, directory.path());
  ASSERT_EQ(loaded.waits.size(), 6u);
  EXPECT_EQ(loaded.waits[1].board_number, 5);
  const Wait& after_load = loaded.waits[3];
  EXPECT_EQ(after_load.board_number, 3);
  EXPECT_EQ(after_load.cells, saved.waits.back().cells);
  // Layout 3's black area covers the grid lines between its cells.
  const int grid_line = (25 + 5) * kScreenWidth + 55;
  // The same pixel, x 55 and y 30, must show the outline in layout 5 first, or the 0 after loading
  // would say nothing about the redrawing.
  EXPECT_EQ(loaded.waits[1].pixels[grid_line], kOutlineColour);
  EXPECT_EQ(after_load.pixels[grid_line], 0);
  EXPECT_EQ(loaded.run.saved_game.at(0).substr(368), " 3 \r\n");
}

}  // namespace
}  // namespace kelvara
