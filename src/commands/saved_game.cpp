#include "commands/saved_game.h"

#include <charconv>
#include <utility>

#include "board/geometry.h"
#include "board/layouts.h"
#include "commands/ask_and_page.h"
#include "device/files.h"
#include "game/message_lines.h"
#include "game/turn_change.h"

namespace kelvara {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line of the file: its characters up to CR LF or LF, and whether a line end closed it.
struct Line {
  std::string_view text;
  bool ended = false;
};

Line NextLine(std::string_view bytes, std::size_t& position) {
  const std::size_t line_feed = bytes.find('\n', position);
  if (line_feed == std::string_view::npos) {
    Line last{bytes.substr(position), false};
    position = bytes.size();
    return last;
  }
  std::size_t end = line_feed;
  if (end > position && bytes[end - 1] == '\r') --end;
  Line line{bytes.substr(position, end - position), true};
  position = line_feed + 1;
  return line;
}

// A decimal number with an optional sign and spaces around it, within 16 bits.
std::optional<int16_t> ParseNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int16_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Two beeps and a message on the status line for 4 seconds; keys typed meanwhile are dropped.
State Complain(Game& game, std::string_view message, int question_width) {
  game.BeepIfSound();
  game.BeepIfSound();
  if (question_width > 0) ClearStatus(game, question_width);
  ShowStatus(game, message, kStatusReplyColumn);
  game.machine.clock.WaitSeconds(4);
  game.machine.keyboard.FlushKeyboard();
  ClearStatus(game, 34, kStatusReplyColumn);
  return State::kPlayerTurn;
}

State NoGameSaved(Game& game) { return Complain(game, kNoGameSavedText, 40); }

void RecountScore(Game& game) {
  const PieceCount count = CountPieces(game.board);
  WriteScoreLine(game, count.red, count.white);
}

// After a redrawn column: the pointer steps along under the board, with a click and a tick.
void ColumnPause(Game& game, int column) {
  if (game.MousePresent) {
    game.machine.mouse.MouseSetPosition(game.board.ColumnX[column] + 5, game.board.RowY[14] + 15);
    game.machine.mouse.MouseShow();
  }
  game.Tone(100, 0.2);
  game.machine.clock.WaitTicks(1);
  game.MouseHideIfPresent();
}

// The pointer back on the board, confined to it, on the top-left cell.
void ReturnPointer(Game& game) {
  if (!game.MousePresent) return;
  game.ConfinePointerToBoard();
  game.machine.mouse.MouseSetPosition(game.board.ColumnX[1] + 1, game.board.RowY[1]);
  game.machine.mouse.MouseShow();
}

State RestoreGame(Game& game) {
  for (int column = 1; column <= kColumns; ++column) {
    RedrawColumn(game.board, game.snapshot, column);
    // A loaded game shows the solid black areas of its own layout, whatever layout was in play.
    DrawLoadedAreas(game.board, game.BoardNumber);
    ColumnPause(game, column);
  }
  RecountScore(game);
  game.machine.clock.WaitTicks(8);
  ShowStatus(game, "GAME RESTORED...", kStatusReplyColumn);
  game.Tone(1000, 1);
  game.machine.clock.WaitSeconds(2);
  game.machine.keyboard.FlushKeyboard();
  // Cleared from one column further left than the other replies, as it always was.
  ClearStatus(game, 34, kStatusReplyColumn - 1);
  ReturnPointer(game);
  game.Tone(200, 0.5);
  game.key_cursor.Reset();
  return State::kPlayerTurn;
}

}  // namespace

std::string FormatSavedGame(const BoardSnapshot& snapshot, int16_t board_number) {
  std::string bytes;
  for (int column = 1; column <= kColumns; ++column) {
    bytes += snapshot.slots[column];
    bytes += "\r\n";
  }
  // A number goes out with its sign place, a space when it is not negative, and a space after.
  if (board_number >= 0) bytes += ' ';
  bytes += std::to_string(board_number);
  bytes += " \r\n";
  return bytes;
}

std::optional<SavedGame> ParseSavedGame(std::string_view bytes) {
  if (bytes.size() > kMaxSavedGameBytes) return std::nullopt;
  // A file saved again by a text editor may start with a byte order mark; the game's own never do.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  SavedGame saved;
  std::size_t position = 0;
  for (int column = 1; column <= kColumns; ++column) {
    const Line line = NextLine(bytes, position);
    if (!line.ended) return std::nullopt;
    saved.snapshot.slots[column] = line.text;
  }
  const std::optional<int16_t> number = ParseNumber(NextLine(bytes, position).text);
  if (!number) return std::nullopt;
  saved.board_number = *number;
  return saved;
}

std::optional<State> TakeBack(Game& game) {
  for (int column = 1; column <= kColumns; ++column) {
    RedrawColumn(game.board, game.snapshot, column);
    ColumnPause(game, column);
  }
  RecountScore(game);
  ReturnPointer(game);
  game.Tone(200, 0.5);
  return std::nullopt;
}

std::optional<State> SaveGame(Game& game) {
  ShowStatus(game, YesNoQuestion("SAVE THIS GAME TO DISK"));
  if (AskYesNo(game) == kNoKey) {
    ClearStatus(game, 30);
    return State::kPlayerTurn;
  }
  game.MouseHideIfPresent();
  TakeSnapshot(game.board, game.snapshot);
  game.MouseShowIfPresent();
  const bool saved = game.machine.files.ReplaceFile(
      kSavedGameName, FormatSavedGame(game.snapshot, game.BoardNumber));
  ClearStatus(game, 34);
  if (!saved) return Complain(game, "CANNOT SAVE GAME TO DISK", 0);
  ShowStatus(game, "GAME SAVED...", kStatusReplyColumn);
  game.Tone(800, 0.7);
  game.machine.clock.WaitSeconds(2);
  ClearStatus(game, 34, kStatusReplyColumn);
  return State::kPlayerTurn;
}

std::optional<State> LoadGame(Game& game) {
  ShowStatus(game, YesNoQuestion("LOAD PREVIOUS GAME FROM DISK"));
  if (AskYesNo(game) == kNoKey) {
    ClearStatus(game, 40);
    return State::kPlayerTurn;
  }
  if (!game.machine.files.FileExists(kSavedGameName)) return NoGameSaved(game);
  // The whole file is read and checked before the board is touched; reading one byte past the
  // largest saved game shows a larger file as such.
  FileRead read = game.machine.files.ReadFile(kSavedGameName, kMaxSavedGameBytes);
  if (!read.opened) return NoGameSaved(game);
  std::optional<SavedGame> saved;
  if (read.bytes) saved = ParseSavedGame(*read.bytes);
  if (!saved) return Complain(game, kSavedGameDamagedText, 40);

  game.MouseHideIfPresent();
  DrawEmptyCells(game.board);
  ClearSnapshot(game.snapshot);
  game.snapshot = std::move(saved->snapshot);
  ClearStatus(game, 40);
  game.BoardNumber = saved->board_number;
  return RestoreGame(game);
}

std::optional<std::string> SavedGameBytes(const std::filesystem::path& folder) {
  Files files;
  files.SetFolder(folder);
  FileRead read = files.ReadFile(kSavedGameName, kMaxSavedGameBytes);
  return read.opened ? std::move(read.bytes) : std::nullopt;
}

}  // namespace kelvara
