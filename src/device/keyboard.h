// The keyboard's type-ahead buffer (15 keys, as a PC's; a key typed into a full buffer is
// dropped) and the game's waits on it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace kelvara {

class Host;
class Mouse;

inline constexpr std::size_t kKeyBufferSize = 15;

struct Key {
  uint8_t character = 0;  // 0 for cursor, function and other keys without a character
  uint8_t scan = 0;       // set-1 scan code
};

// What WaitKeyOrMouse returns: a key (both counts 0) or mouse presses (codes 0).
struct KeyEvent {
  int16_t character = 0;
  int16_t scan = 0;
  int16_t left_presses = 0;
  int16_t right_presses = 0;
};

class Keyboard {
 public:
  Keyboard(Host& host, Mouse& mouse) : host_(host), mouse_(mouse) {}

  // From the host: a key was typed. Returns false when the buffer was full and it was dropped.
  bool Push(Key key);
  [[nodiscard]] bool HasKey() const { return !buffer_.empty(); }
  [[nodiscard]] std::size_t Size() const { return buffer_.size(); }

  // Discard every waiting key; mouse press counts are not touched.
  void FlushKeyboard();
  // Wait for one key, any key, and consume it.
  void WaitAnyKey();
  // Wait for a key whose character, folded to upper case, is in the set (any character when
  // the set is empty); keys without a character and others are discarded.
  char WaitKeyFromSet(std::string_view key_set);
  // A waiting key always wins; otherwise, with mouse_flag non-zero, the press counts.
  KeyEvent WaitKeyOrMouse(int16_t mouse_flag);

  // a..z become A..Z in place; everything else stays.
  static void UpperCase(std::string& text);

 private:
  Key Take();
  Host& host_;
  Mouse& mouse_;
  std::deque<Key> buffer_;
};

}  // namespace kelvara
