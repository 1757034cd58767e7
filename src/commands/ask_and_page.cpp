/*
 * Reduces a key wait to one capital letter, and turns a failed page allocation into a null pointer
 * instead of an exception.
 */
#include "commands/ask_and_page.h"

#include <new>
#include <string>

namespace kelvara {

char AskYesNo(Game& game, std::string_view key_set) {
  std::string answer(1, game.machine.keyboard.WaitKeyFromSet(key_set));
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
