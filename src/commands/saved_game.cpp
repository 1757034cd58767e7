#include "commands/saved_game.h"

namespace kelvara {

std::string FormatSavedGame(const BoardSnapshot& /*snapshot*/, int16_t /*board_number*/) {
  return {};
}

std::optional<SavedGame> ParseSavedGame(std::string_view /*bytes*/) { return std::nullopt; }

std::optional<State> TakeBack(Game& /*game*/) { return std::nullopt; }

std::optional<State> SaveGame(Game& /*game*/) { return State::kPlayerTurn; }

std::optional<State> LoadGame(Game& /*game*/) { return State::kPlayerTurn; }

}  // namespace kelvara
