// The display the game draws on: a 640 x 200 sixteen-colour graphics page (one attribute
// byte per pixel, palette entry 0 settable) with 8 x 8 text laid over it, and the 80 x 25
// colour text mode used by the boss screen and on leaving.
//
// The board lives only here: a cell's state is the attribute of its probe pixel, so
// ReadPixel must give back exactly what the last drawing wrote. The mouse pointer is never
// drawn into these attributes; the host paints it over the picture when it presents.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

class Host;

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 200;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
// Four bit planes of 200 rows of 80 bytes each, plane 0 first.
inline constexpr int kPlaneBytes = kScreenWidth / 8 * kScreenHeight;
inline constexpr int kPageBytes = 4 * kPlaneBytes;

using PageBuffer = std::array<uint8_t, kPageBytes>;

// A rectangle of pixels captured from the screen.
struct Image {
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> pixels;  // row by row, one attribute per pixel
};

enum class LineEnd { kNo, kYes };

enum class ScreenMode { kGraphics, kText };

// One cell of the 80 x 25 text mode. foreground 0..31 (16..31 blink), background 0..7.
struct TextCell {
  uint8_t character = ' ';
  uint8_t foreground = 7;
  uint8_t background = 0;
};

class Screen {
 public:
  // events may be null; it hears of prints, colour and mode changes (for the trace).
  explicit Screen(Host* events = nullptr);

  void SetGraphicsMode();
  void SetTextMode();
  void SetColours(int foreground, int background);
  void MoveTextCursor(int row, int column);
  void PrintText(std::string_view text, LineEnd line_end);
  void ClearScreen();
  void DrawLine(int x1, int y1, int x2, int y2, int colour);
  void DrawBox(int x1, int y1, int x2, int y2, int colour);
  void FillBox(int x1, int y1, int x2, int y2, int colour);
  void FloodFill(int x, int y, int paint, int border);
  [[nodiscard]] Image CaptureImage(int x1, int y1, int x2, int y2) const;
  void PutImage(int x, int y, const Image& image);
  // The attribute 0..15 at (x, y); -1 off the screen. A plain array look-up.
  [[nodiscard]] int ReadPixel(int x, int y) const {
    if (static_cast<unsigned>(x) >= kScreenWidth || static_cast<unsigned>(y) >= kScreenHeight) {
      return -1;
    }
    return pixels_[y * kScreenWidth + x];
  }
  void SavePage(PageBuffer& page);
  void RestorePage(const PageBuffer& page);

  // For hosts and tests.
  [[nodiscard]] ScreenMode Mode() const { return mode_; }
  [[nodiscard]] const uint8_t* Pixels() const { return pixels_.data(); }
  [[nodiscard]] int Palette0() const { return palette0_; }  // colour shown for attribute 0
  [[nodiscard]] int Foreground() const { return foreground_; }
  [[nodiscard]] int Background() const { return background_; }
  [[nodiscard]] int CursorRow() const { return cursor_row_; }
  // 81 right after a character went into column 80: the wrap to the next row waits for the
  // next character, so that filling the bottom-right cell does not scroll the screen.
  [[nodiscard]] int CursorColumn() const { return cursor_column_; }
  [[nodiscard]] const TextCell& Cell(int row, int column) const;  // text mode, 1-based
  // The character the text cell (1-based) shows now, a space where none does: in text mode the
  // cell's own; in graphics mode the one last printed there, while the cell's pixels are still
  // as that print left them, so that drawing over a character takes it off. A page saved and
  // restored brings back the characters of the last page saved. For readers of the screen's
  // words; nothing of the game reads it.
  [[nodiscard]] char TextAt(int row, int column) const;
  // Bumped by every change that alters what a viewer sees.
  [[nodiscard]] uint64_t Version() const { return version_; }

 private:
  void PutCharacter(uint8_t character);
  void NewLine();
  void Touch() { ++version_; }

  Host* events_;
  ScreenMode mode_ = ScreenMode::kGraphics;
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels_{};
  std::array<TextCell, kTextColumns * kTextRows> cells_{};
  // Graphics mode: the characters printed on each text cell, with their colour (TextAt).
  std::array<TextCell, kTextColumns * kTextRows> printed_{};
  std::array<TextCell, kTextColumns * kTextRows> saved_printed_{};
  int palette0_ = 0;
  int foreground_ = 7;
  int background_ = 0;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  uint64_t version_ = 0;
};

}  // namespace kelvara
