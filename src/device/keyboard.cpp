/*
 * Keys enter a bounded queue through Push and leave in typing order through Take, on which the
 * blocking waits rest. While the queue is empty the waits loop on the host's WaitForInput, which
 * may return with nothing typed, so the queue is tested again after each return. Take also reports
 * the key to the host.
 */
#include "device/keyboard.h"

#include "device/host.h"
#include "device/mouse.h"

namespace kelvara {
namespace {

uint8_t Folded(uint8_t character) {
  return character >= 'a' && character <= 'z' ? static_cast<uint8_t>(character - 'a' + 'A')
                                              : character;
}

}  // namespace

bool Keyboard::Push(Key key) {
  if (buffer_.size() >= kKeyBufferSize) return false;
  buffer_.push_back(key);
  return true;
}

void Keyboard::FlushKeyboard() { buffer_.clear(); }

void Keyboard::WaitAnyKey() { Take(); }

char Keyboard::WaitKeyFromSet(std::string_view key_set) {
  while (true) {
    const Key key = Take();
    if (key.character == 0) continue;
    // Folding comes before the comparison, so only the upper-case members of a set can match.
    const char folded = static_cast<char>(Folded(key.character));
    if (key_set.empty() || key_set.find(folded) != std::string_view::npos) return folded;
  }
}

KeyEvent Keyboard::WaitKeyOrMouse(int16_t mouse_flag) {
  while (true) {
    if (HasKey()) {
      const Key key = Take();
      return {key.character, key.scan, 0, 0};
    }
    if (mouse_flag != 0) {
      // Both counts are read before either is tested, so one event carries and clears the presses
      // of both buttons. With mouse_flag 0 they stay counted for a later call.
      const int16_t left = mouse_.TakePressCount(0);
      const int16_t right = mouse_.TakePressCount(1);
      if (left > 0 || right > 0) {
        const Point pointer = mouse_.MouseGetPosition();
        host_.OnMouse(left, right, pointer.x, pointer.y);
        return {0, 0, left, right};
      }
    }
    host_.WaitForInput();
  }
}

void Keyboard::UpperCase(std::string& text) {
  for (char& character : text) {
    character = static_cast<char>(Folded(static_cast<uint8_t>(character)));
  }
}

Key Keyboard::Take() {
  while (buffer_.empty()) host_.WaitForInput();
  const Key key = buffer_.front();
  buffer_.pop_front();
  host_.OnKey(key.character, key.scan);
  return key;
}

}  // namespace kelvara
