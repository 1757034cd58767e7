#include "commands/ask_and_page.h"

#include <array>
#include <new>
#include <string>

namespace kelvara {

std::string YesNoQuestion(std::string_view question, std::string_view end) {
  return std::string(question) + ' ' + std::string(kYesNoMark) + std::string(end);
}

char AskYesNo(Game& game) {
  // The keyboard folds a letter to upper case before it looks for it in the set.
  constexpr std::array<char, 2> kAnswers{kYesKey, kNoKey};
  std::string answer(1, game.machine.keyboard.WaitKeyFromSet({kAnswers.data(), kAnswers.size()}));
  Keyboard::UpperCase(answer);
  return answer[0];
}

std::unique_ptr<PageBuffer> NewPageOrBeep(Game& game) {
  try {
    return std::make_unique<PageBuffer>();
  } catch (const std::bad_alloc&) {
    game.BeepIfSound();
    return nullptr;
  }
}

}  // namespace kelvara
