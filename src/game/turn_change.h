// The turn change that runs between two turns: piece count, score line, board-full test and
// the turn banner.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game.h"

namespace kelvara {

struct PieceCount {
  int16_t red = 0;
  int16_t white = 0;
  bool empty_exists = false;
};

// Reads all 322 probe pixels, column by column.
[[nodiscard]] PieceCount CountPieces(const Board& board);

// The turn banner's two text rows: whose turn on the first, "TURN" below it.
inline constexpr int kBannerRow = 13;
inline constexpr int kBannerColumn = 39;
inline constexpr std::string_view kBannerYours = "YOUR";
inline constexpr std::string_view kBannerMine = " MY ";
inline constexpr std::string_view kBannerTurn = "TURN";

enum class BoardFull { kNo, kYes };

// Score line, board-full test and banner. On kYes the caller goes to the game over.
[[nodiscard]] BoardFull TurnChange(Game& game);

}  // namespace kelvara
