// The saved game's bytes: what the game writes, and which files it takes as saved games.
#include <gtest/gtest.h>

#include <string>

#include "commands/saved_game.h"

namespace kelvara {
namespace {

// Repeats one line with its line end. The other end is passed to imitate files saved by a text
// editor with line feeds alone.
std::string Lines(int count, std::string_view line, std::string_view end = "\r\n") {
  std::string bytes;
  for (int i = 0; i < count; ++i) (bytes += line) += end;
  return bytes;
}

// One letter for each of the 14 rows, B standing for an empty cell.
constexpr std::string_view kEmptyColumn = "BBBBBBBBBBBBBB";

// Fills slots 1 to 23, one for each column. Slots 0 and 24 stay empty, as they do after parsing,
// so whole slot arrays can be compared.
BoardSnapshot EmptyBoard() {
  BoardSnapshot snapshot;
  for (int column = 1; column <= 23; ++column) snapshot.slots[column] = kEmptyColumn;
  return snapshot;
}

TEST(FormatSavedGameTest, WritesTwentyThreeColumnLinesAndTheLayoutWithItsSignPlace) {
  BoardSnapshot snapshot = EmptyBoard();
  // Read from the top row down: W in row 7, R in row 8 and L in row 13.
  snapshot.slots[1] = "BBBBBBWRBBBBLB";
  // Slots 0 and 24 lie outside the board. Text is put in them to show that it does not get into
  // the file.
  snapshot.slots[0] = "ignored";
  snapshot.slots[24] = "ignored";
  const std::string bytes = FormatSavedGame(snapshot, 3);
  EXPECT_EQ(bytes, "BBBBBBWRBBBBLB\r\n" + Lines(22, kEmptyColumn) + " 3 \r\n");
  // 23 lines of 16 bytes are 368, and the layout line of a space, the digit, a space and the line
  // end adds 5.
  EXPECT_EQ(bytes.size(), 373u);
}

TEST(FormatSavedGameTest, NumbersOfOtherWidthsAndSigns) {
  const std::string columns = Lines(23, kEmptyColumn);
  // A number that is not negative has a space where the minus sign would stand, and a space
  // follows the number in either case. So 12 gives " 12 " and -7 gives "-7 ".
  EXPECT_EQ(FormatSavedGame(EmptyBoard(), 12), columns + " 12 \r\n");
  EXPECT_EQ(FormatSavedGame(EmptyBoard(), 0), columns + " 0 \r\n");
  EXPECT_EQ(FormatSavedGame(EmptyBoard(), -7), columns + "-7 \r\n");
  EXPECT_EQ(FormatSavedGame(EmptyBoard(), -32768), columns + "-32768 \r\n");
}

TEST(ParseSavedGameTest, ReadsBackWhatTheGameWrites) {
  // Includes both ends of the 16-bit range, which must survive the way through text and back.
  for (int16_t number : {1, 3, 5, 0, -1, 32767, -32768}) {
    SCOPED_TRACE(number);
    BoardSnapshot snapshot = EmptyBoard();
    snapshot.slots[23] = "RWRWRWRWLLLLBB";
    const std::optional<SavedGame> saved = ParseSavedGame(FormatSavedGame(snapshot, number));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->board_number, number);
    EXPECT_EQ(saved->snapshot.slots, snapshot.slots);
  }
}

struct Accepted {
  const char* name;
  std::string bytes;
  // The text expected in slot 1, exactly as it stood in the file. Parsing does not trim it, cut it
  // to 14 letters or check its letters.
  std::string column_1;
  int16_t board_number;
};

TEST(ParseSavedGameTest, ToleratesWhatTheGameCanStillDraw) {
  const std::string rest = Lines(22, kEmptyColumn);
  std::string largest = "\r\n" + rest + " 3 \r\n";
  // The padding comes after the number line, where further text is ignored, so this case tests
  // nothing but the size: 65536 bytes are still accepted.
  largest.resize(64 * 1024, 'x');
  const Accepted cases[] = {
      {"line feeds alone", Lines(23, kEmptyColumn, "\n") + " 2 \n", std::string(kEmptyColumn), 2},
      {"mixed line ends", "WWW\n" + rest + "4\r\n", "WWW", 4},
      {"no line end after the number", "R\r\n" + rest + " 1", "R", 1},
      {"spaces around the number", "\r\n" + rest + "    9     \r\n", "", 9},
      {"a plus sign", "\r\n" + rest + "+3\r\n", "", 3},
      {"leading zeros", "\r\n" + rest + "0003\r\n", "", 3},
      {"lower-case letters", "wwwwwwwwwwwwww\r\n" + rest + " 3 \r\n", "wwwwwwwwwwwwww", 3},
      {"commas and quotes belong to the line", "W,\"R\", B\r\n" + rest + " 3 \r\n", "W,\"R\", B",
       3},
      {"leading spaces belong to the line", "  WR\r\n" + rest + " 3 \r\n", "  WR", 3},
      {"a lone carriage return is a character", "W\rR\r\n" + rest + " 3 \r\n", "W\rR", 3},
      {"a line longer than a column", std::string(40, 'W') + "\r\n" + rest + " 3 \r\n",
       std::string(40, 'W'), 3},
      {"lines after the number", "\r\n" + rest + " 3 \r\nmore\r\n", "", 3},
      {"exactly 64 KiB", largest, "", 3},
      {"a byte order mark from a text editor", "\xEF\xBB\xBFWR\r\n" + rest + " 3 \r\n", "WR", 3},
      {"only one byte order mark is skipped", "\xEF\xBB\xBF\xEF\xBB\xBFW\r\n" + rest + " 3 \r\n",
       "\xEF\xBB\xBFW", 3},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SavedGame> saved = ParseSavedGame(c.bytes);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->snapshot.slots[1], c.column_1);
    // The second column must be an ordinary one, which shows that the unusual first line was split
    // off at the right place and did not shift the others.
    EXPECT_EQ(saved->snapshot.slots[2], kEmptyColumn);
    EXPECT_EQ(saved->board_number, c.board_number);
  }
}

TEST(ParseSavedGameTest, RefusesWhatIsNotASavedGame) {
  const std::string columns = Lines(23, kEmptyColumn);
  std::string too_large = columns + " 3 \r\n";
  // One byte more than the largest accepted file. The start is a valid saved game, so the size
  // alone is the reason to refuse it.
  too_large.resize(64 * 1024 + 1, 'x');
  // Most cases keep 23 good column lines and spoil only the number line, so the refusal must come
  // from reading the number. 32768 and -32769 are each one step outside the 16-bit range.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"ends inside the columns", Lines(22, kEmptyColumn)},
      {"ends in the middle of a column line", Lines(22, kEmptyColumn) + "BBB"},
      {"no number line", columns},
      {"an empty number line", columns + "\r\n"},
      {"spaces only", columns + "   \r\n"},
      {"a number beyond 16 bits", columns + " 32768 \r\n"},
      {"a number below 16 bits", columns + "-32769 \r\n"},
      {"a huge number", columns + " 99999999999999999999 \r\n"},
      {"letters after the digits", columns + " 3x\r\n"},
      {"a space inside the number", columns + " 1 2 \r\n"},
      {"a sign alone", columns + " - \r\n"},
      {"two signs", columns + "+-3\r\n"},
      {"a tab before the number", columns + "\t3\r\n"},
      {"more than 64 KiB", too_large},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParseSavedGame(bytes).has_value());
  }
}

}  // namespace
}  // namespace kelvara
