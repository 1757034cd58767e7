#include "device/screen.h"

namespace kelvara {

Screen::Screen(Host* events) : events_(events) {}
void Screen::SetGraphicsMode() {}
void Screen::SetTextMode() {}
void Screen::SetColours(int, int) {}
void Screen::MoveTextCursor(int, int) {}
void Screen::PrintText(std::string_view, LineEnd) {}
void Screen::ClearScreen() {}
void Screen::DrawLine(int, int, int, int, int) {}
void Screen::DrawBox(int, int, int, int, int) {}
void Screen::FillBox(int, int, int, int, int) {}
void Screen::FloodFill(int, int, int, int) {}
Image Screen::CaptureImage(int, int, int, int) const { return {}; }
void Screen::PutImage(int, int, const Image&) {}
void Screen::SavePage(PageBuffer&) const {}
void Screen::RestorePage(const PageBuffer&) {}
const TextCell& Screen::Cell(int row, int column) const {
  return cells_[(row - 1) * kTextColumns + (column - 1)];
}
void Screen::PutCharacter(uint8_t) {}
void Screen::NewLine() {}

}  // namespace kelvara
