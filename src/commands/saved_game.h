// Take-back and the saved game "KELVAR.GM": 23 lines of 14 letters and the layout number,
// CR LF line ends, 373 bytes as the game writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "board/snapshot.h"
#include "game/game.h"

namespace kelvara {

inline constexpr std::string_view kSavedGameName = "KELVAR.GM";
// Anything larger is not a file the game wrote, and is not read any further.
inline constexpr std::size_t kMaxSavedGameBytes = 64 * 1024;
// What the game says when there is no saved game, or when the one there is not its own.
inline constexpr std::string_view kNoGameSavedText = "NO GAME SAVED ON DISK";
inline constexpr std::string_view kSavedGameDamagedText = "SAVED GAME IS DAMAGED";

// The file's bytes for a snapshot and a layout number.
[[nodiscard]] std::string FormatSavedGame(const BoardSnapshot& snapshot, int16_t board_number);

struct SavedGame {
  BoardSnapshot snapshot;
  int16_t board_number = 0;
};
// The whole file checked before anything is used; nullopt when it is not a saved game.
[[nodiscard]] std::optional<SavedGame> ParseSavedGame(std::string_view bytes);

// The saved game's bytes as they stand in the folder (empty: the current directory), read as a
// load reads them; none without one.
[[nodiscard]] std::optional<std::string> SavedGameBytes(const std::filesystem::path& folder);

// T: redraws the snapshot column by column and recounts the score. The player's turn runs
// it only once TakeBackAllowed is set.
std::optional<State> TakeBack(Game& game);
// V: "SAVE THIS GAME TO DISK (Y/N)?".
std::optional<State> SaveGame(Game& game);
// L: "LOAD PREVIOUS GAME FROM DISK (Y/N)?".
std::optional<State> LoadGame(Game& game);

}  // namespace kelvara
