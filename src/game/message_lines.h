// Text row 2 holds the game's two message areas. A message is removed by printing spaces over
// it, as many as the longest text that stood there.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game.h"

namespace kelvara {

inline constexpr int kMessageRow = 2;

// The ScoreLine, from column 5: " YOU: n     COMPUTER: m ", rewritten after 28 spaces.
inline constexpr int kScoreColumn = 5;
void WriteScoreLine(Game& game, int16_t red, int16_t white);

// The StatusLine, from column 40: the prompts and messages of the turns and commands. The
// replies of the commands (saved, restored, cannot save, START OVER) stand from column 46.
inline constexpr int kStatusColumn = 40;
inline constexpr int kStatusReplyColumn = 46;
void ShowStatus(Game& game, std::string_view text, int column = kStatusColumn);
void ClearStatus(Game& game, int width, int column = kStatusColumn);

}  // namespace kelvara
