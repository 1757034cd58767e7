/*
 * Writes and blanks the messages of one text row, all through Game::PrintAt.
 */
#include "game/message_lines.h"

#include <string>

namespace kelvara {

namespace {
// 6 for " YOU: ", 3 digits, 15 up to the second number, 3 digits and a closing space make 28.
constexpr int kScoreLineWidth = 28;  // the longest ScoreLine, with three-digit counts
}  // namespace

void WriteScoreLine(Game& game, int16_t red, int16_t white) {
  // Blanked first, because a count falling from 10 to 9 shortens the line and would leave old
  // characters at its end.
  game.PrintAt(kMessageRow, kScoreColumn, std::string(kScoreLineWidth, ' '));
  game.PrintAt(kMessageRow, kScoreColumn,
               " YOU: " + std::to_string(red) + "     COMPUTER: " + std::to_string(white) + " ");
}

void ShowStatus(Game& game, std::string_view text, int column) {
  game.PrintAt(kMessageRow, column, text);
}

void ClearStatus(Game& game, int width, int column) {
  game.PrintAt(kMessageRow, column, std::string(width, ' '));
}

}  // namespace kelvara
