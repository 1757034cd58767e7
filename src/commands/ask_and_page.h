// Two steps several commands share: a yes/no question on the status line, and a page buffer
// for a command that covers the board.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "game/game.h"

namespace kelvara {

// A yes/no question on the status line says so with this mark, and takes the key of a yes or
// of a no, in either case (the page's words read both to know a question and its answer).
inline constexpr std::string_view kYesNoMark = "(Y/N)";
inline constexpr char kYesKey = 'Y';
inline constexpr char kNoKey = 'N';

// The text of a yes/no question: the question, kYesNoMark and end ("START OVER (Y/N)?").
[[nodiscard]] std::string YesNoQuestion(std::string_view question, std::string_view end = "?");

// The answer to a yes/no question on the status line, kYesKey or kNoKey; other keys are
// swallowed.
[[nodiscard]] char AskYesNo(Game& game);

// A page buffer for a command that covers the board, which exists only on the screen; without
// one the command cannot open: a beep and nullptr.
[[nodiscard]] std::unique_ptr<PageBuffer> NewPageOrBeep(Game& game);

}  // namespace kelvara
