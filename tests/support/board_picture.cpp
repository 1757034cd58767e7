/*
 * Turns text pictures into placed tiles and reads a board back as text, so that positions can be
 * compared as strings. Drawing strips the layout with RowsOf and lets WellFormed check size and
 * letters before the first tile is placed. Reading back goes cell by cell through ReadCell and
 * PictureLetter. BoardFixture puts both round a game whose screen and board its constructor has
 * set up.
 */
#include "support/board_picture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "board/geometry.h"
#include "board/snapshot.h"

namespace kelvara::test {

namespace {

// A picture writes an Empty cell '.' and a Blocked one '#', the snapshot's other letters as
// they are.
std::optional<Tile> TileOf(char letter) {
  // Both aliases become snapshot letters first, so a single lookup decides which letters are
  // valid.
  if (letter == '.') letter = LetterOf(CellState::kEmpty);
  if (letter == '#') letter = LetterOf(CellState::kBlocked);
  return TileOfLetter(letter);
}

// The picture's rows without spaces, blank lines dropped.
std::vector<std::string> RowsOf(std::string_view picture) {
  std::vector<std::string> rows;
  std::string row;
  for (char ch : picture) {
    if (ch == '\n') {
      if (!row.empty()) rows.push_back(row);
      row.clear();
    } else if (ch != ' ' && ch != '\t' && ch != '\r') {
      row.push_back(ch);
    }
  }
  // A picture that does not end in a newline still has its last row in hand here.
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// Stops at the first fault, with rows counted from 1 in the message. DrawPicture relies on a true
// result both for its indexing and for dereferencing TileOf.
bool WellFormed(const std::vector<std::string>& rows) {
  if (rows.size() != static_cast<size_t>(kRows)) {
    ADD_FAILURE() << "board picture has " << rows.size() << " rows, not " << kRows;
    return false;
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != static_cast<size_t>(kColumns)) {
      ADD_FAILURE() << "board picture row " << r + 1 << " has " << rows[r].size() << " cells, not "
                    << kColumns;
      return false;
    }
    for (char letter : rows[r]) {
      if (!TileOf(letter)) {
        ADD_FAILURE() << "board picture row " << r + 1 << " has the letter '" << letter << "'";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

BoardFixture::BoardFixture() : machine(host), game(machine) {
  Screen& screen = machine.screen;
  screen.SetGraphicsMode();
  screen.SetColours(13, 1);
  // Clearing has to come before ConstructBoard, or it would wipe the grid just drawn.
  screen.ClearScreen();
  ConstructBoard(game.board);
}

void BoardFixture::Draw(std::string_view picture) { DrawPicture(game.board, picture); }

std::string BoardFixture::Picture() const { return PictureOf(game.board); }

char PictureLetter(CellState state) {
  switch (state) {
    case CellState::kEmpty:
      return '.';
    case CellState::kBlocked:
      return '#';
    case CellState::kOther:
      return '?';
    default:
      return LetterOf(state);
  }
}

void DrawPicture(Board& board, std::string_view picture) {
  const std::vector<std::string> rows = RowsOf(picture);
  if (!WellFormed(rows)) return;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Cells count from 1 and the strings from 0: column 23 of row 14 is rows[13][22].
      PlaceTile(board, *TileOf(rows[row - 1][column - 1]), column, row);
    }
  }
}

std::string PictureOf(const Board& board) {
  std::string picture;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      picture.push_back(PictureLetter(ReadCell(board, column, row)));
    }
    picture.push_back('\n');
  }
  return picture;
}

std::string Normalised(std::string_view picture) {
  std::string normalised;
  for (const std::string& row : RowsOf(picture)) {
    for (char letter : row) {
      // Nothing is checked here: a malformed picture passes through and shows up as a difference
      // in the comparison.
      normalised.push_back(letter == 'B' ? '.' : letter == 'L' ? '#' : letter);
    }
    normalised.push_back('\n');
  }
  return normalised;
}

}  // namespace kelvara::test
