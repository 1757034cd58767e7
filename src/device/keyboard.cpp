#include "device/keyboard.h"

namespace kelvara {

bool Keyboard::Push(Key) { return false; }
void Keyboard::FlushKeyboard() {}
void Keyboard::WaitAnyKey() {}
char Keyboard::WaitKeyFromSet(std::string_view) { return 0; }
KeyEvent Keyboard::WaitKeyOrMouse(int16_t) { return {}; }
void Keyboard::UpperCase(std::string&) {}
Key Keyboard::Take() { return {}; }

}  // namespace kelvara
