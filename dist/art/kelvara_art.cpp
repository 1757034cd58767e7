// Draws the game's desktop art from the game itself: the icon is a corner of the board built
// by the game's own board construction, with its own tiles and palette, and the store
// screenshot is a headless screenshot shown at the 4:3 shape of the monitors of its day.
//
//   kelvara_art icons DIR ID      DIR/hicolor/NxN/apps/ID.png for every size, the scalable
//                                 DIR/hicolor/scalable/apps/ID.svg, and DIR/window_icon.h
//   kelvara_art screenshot IN OUT a 640 x 200 screenshot scaled to 1280 x 960
//   kelvara_art web-icons DIR     the browser page's icon-192.png, icon-512.png and
//                                 icon-maskable-512.png (the cells in its safe circle)
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "device/screen.h"
#include "host/headless/png.h"
#include "host/picture.h"

namespace kelvara {
namespace {

// A pixel of the screen is 2.4 times as tall as it is wide on a 4:3 monitor (640 x 200).
constexpr double kPixelAspect = 2.4;

// The corner of the board the icon shows, one letter per cell as the saved game writes them
// (R red, W white, B empty, L blocked); P is a red piece just placed, with its mark.
constexpr std::array<const char*, 3> kIconCells = {
    "RWB",
    "WPW",
    "LWR",
};
constexpr int kIconColumns = 3;
constexpr int kIconRows = 3;

Tile TileOf(char letter) {
  switch (letter) {
    case 'R':
      return Tile::kRedPiece;
    case 'W':
      return Tile::kWhitePiece;
    case 'P':
      return Tile::kRedPlacedPiece;
    case 'L':
      return Tile::kBlockedTile;
    default:
      return Tile::kEmptyTile;
  }
}

struct Patch {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
  uint32_t background = 0;    // the board's background, around the cells
  [[nodiscard]] uint32_t At(int x, int y) const { return rgb[y * width + x]; }
};

// The cells of kIconCells as the game draws them, outlines included, in screen colours.
Patch DrawIconPatch() {
  Screen screen;
  screen.SetGraphicsMode();
  screen.SetColours(13, 1);  // the game's board stands on blue
  Board board(screen);
  ConstructBoard(board);
  for (int row = 1; row <= kIconRows; ++row) {
    for (int column = 1; column <= kIconColumns; ++column) {
      PlaceTile(board, TileOf(kIconCells[row - 1][column - 1]), column, row);
    }
  }
  const int left = board.ColumnX[1];
  const int top = board.RowY[1];
  Patch patch;
  patch.width = board.ColumnX[kIconColumns + 1] - left;
  patch.height = board.RowY[kIconRows + 1] - top + 1;  // with the last row's bottom outline
  patch.background = PaletteRgb(screen.Palette0());
  for (int y = top; y < top + patch.height; ++y) {
    for (int x = left; x < left + patch.width; ++x) {
      const int colour = screen.ReadPixel(x, y);
      patch.rgb.push_back(colour == 0 ? patch.background : PaletteRgb(colour));
    }
  }
  return patch;
}

// The icon on a square of 100 units: a rounded tile of the board's blue, the cells centred
// on it at the monitor's shape.
struct Layout {
  double corner_inset = 3;
  double radius = 14;
  double scale = 0;  // units per screen pixel across
  double left = 0;
  double top = 0;
};

// How much of the square the cells take across, or down where they are taller.
constexpr double kRoom = 78;
// A maskable icon is cut by the launcher to any shape holding the middle circle of 80 units:
// the blue fills the whole square and the cells stand inside that circle.
constexpr double kMaskableRoom = 56;

Layout LayOut(const Patch& patch, double room = kRoom) {
  Layout layout;
  const double height = patch.height * kPixelAspect;
  layout.scale = room / std::max<double>(patch.width, height);
  layout.left = (100 - patch.width * layout.scale) / 2;
  layout.top = (100 - height * layout.scale) / 2;
  return layout;
}

bool InRoundedSquare(const Layout& layout, double u, double v) {
  const double low = layout.corner_inset;
  const double high = 100 - layout.corner_inset;
  if (u < low || u > high || v < low || v > high) return false;
  const double r = layout.radius;
  const double cu = std::clamp(u, low + r, high - r);
  const double cv = std::clamp(v, low + r, high - r);
  return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r;
}

// 0xAARRGGBB at (u, v), or 0 (transparent) outside the tile.
uint32_t ColourAt(const Patch& patch, const Layout& layout, double u, double v) {
  const double x = (u - layout.left) / layout.scale;
  const double y = (v - layout.top) / (layout.scale * kPixelAspect);
  if (x >= 0 && y >= 0 && x < patch.width && y < patch.height) {
    return 0xFF000000 | patch.At(static_cast<int>(x), static_cast<int>(y));
  }
  return InRoundedSquare(layout, u, v) ? 0xFF000000 | patch.background : 0;
}

Layout MaskableLayout(const Patch& patch) {
  Layout layout = LayOut(patch, kMaskableRoom);
  layout.corner_inset = 0;
  layout.radius = 0;
  return layout;
}

// size x size pixels, 0xAARRGGBB, each the average of 8 x 8 samples.
std::vector<uint32_t> RenderIcon(const Patch& patch, int size, const Layout& layout) {
  constexpr int kSamples = 8;
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(size) * size);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double sum[4] = {};  // alpha-weighted red, green, blue, and alpha
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (px + (sx + 0.5) / kSamples) * 100.0 / size;
          const double v = (py + (sy + 0.5) / kSamples) * 100.0 / size;
          const uint32_t colour = ColourAt(patch, layout, u, v);
          const double alpha = (colour >> 24) / 255.0;
          sum[0] += alpha * ((colour >> 16) & 0xFF);
          sum[1] += alpha * ((colour >> 8) & 0xFF);
          sum[2] += alpha * (colour & 0xFF);
          sum[3] += alpha;
        }
      }
      uint32_t pixel = 0;
      if (sum[3] > 0) {
        const auto channel = [&](int i) {
          return static_cast<uint32_t>(std::lround(sum[i] / sum[3])) & 0xFF;
        };
        const auto alpha =
            static_cast<uint32_t>(std::lround(255.0 * sum[3] / (kSamples * kSamples)));
        pixel = alpha << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
      }
      pixels.push_back(pixel);
    }
  }
  return pixels;
}

void WriteRgbaPng(const std::filesystem::path& path, const std::vector<uint32_t>& pixels,
                  int size) {
  std::vector<uint8_t> rgba;
  rgba.reserve(pixels.size() * 4);
  for (uint32_t pixel : pixels) {
    rgba.push_back(static_cast<uint8_t>(pixel >> 16));
    rgba.push_back(static_cast<uint8_t>(pixel >> 8));
    rgba.push_back(static_cast<uint8_t>(pixel));
    rgba.push_back(static_cast<uint8_t>(pixel >> 24));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.string().c_str(), 0, rgba.data(), 0, nullptr)) {
    const std::string cause = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write " + path.string() + ": " + cause);
  }
}

std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string number = text;
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  return number;
}

// The same picture as RenderIcon, as rectangles: the patch is split into runs of one colour
// per row, and a run repeated on the rows below grows into one rectangle.
std::string DrawSvg(const Patch& patch) {
  const Layout layout = LayOut(patch);
  struct Run {
    int x, width, top, height;
    uint32_t colour;
  };
  std::vector<Run> runs;
  std::map<std::pair<int, int>, std::size_t> open;  // (x, width) -> run growing downwards
  for (int y = 0; y < patch.height; ++y) {
    std::map<std::pair<int, int>, std::size_t> still_open;
    for (int x = 0; x < patch.width;) {
      int end = x;
      while (end < patch.width && patch.At(end, y) == patch.At(x, y)) ++end;
      const auto key = std::pair{x, end - x};
      const auto above = open.find(key);
      if (above != open.end() && runs[above->second].colour == patch.At(x, y)) {
        ++runs[above->second].height;
        still_open[key] = above->second;
      } else {
        runs.push_back({x, end - x, y, 1, patch.At(x, y)});
        still_open[key] = runs.size() - 1;
      }
      x = end;
    }
    open = std::move(still_open);
  }
  const double row_height = layout.scale * kPixelAspect;
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 100 100\" stroke=\"none\">\n";
  const double side = 100 - 2 * layout.corner_inset;
  svg += "  <rect x=\"" + Number(layout.corner_inset) + "\" y=\"" + Number(layout.corner_inset) +
         "\" width=\"" + Number(side) + "\" height=\"" + Number(side) + "\" rx=\"" +
         Number(layout.radius) + "\" fill=\"" + Hex(patch.background) + "\"/>\n";
  for (const Run& run : runs) {
    svg += "  <rect x=\"" + Number(layout.left + run.x * layout.scale) + "\" y=\"" +
           Number(layout.top + run.top * row_height) + "\" width=\"" +
           Number(run.width * layout.scale) + "\" height=\"" + Number(run.height * row_height) +
           "\" fill=\"" + Hex(run.colour) + "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The window's own icon, compiled into the game.
std::string WindowIconHeader(const std::vector<uint32_t>& pixels, int size) {
  std::string text =
      "// Made by kelvara_art from the board's own tiles; 0xAARRGGBB, row by row.\n"
      "#pragma once\n#include <cstdint>\nnamespace kelvara {\n"
      "inline constexpr int kWindowIconSize = " +
      std::to_string(size) + ";\ninline constexpr uint32_t kWindowIcon[] = {\n";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08xu,", static_cast<unsigned>(pixels[i]));
    text += word;
    text += (i + 1) % 8 == 0 ? "\n" : " ";
  }
  text += "};\n}  // namespace kelvara\n";
  return text;
}

void MakeIcons(const std::filesystem::path& dir, const std::string& id) {
  const Patch patch = DrawIconPatch();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = dir / "hicolor" / name / "apps";
    std::filesystem::create_directories(folder);
    WriteRgbaPng(folder / (id + ".png"), RenderIcon(patch, size, LayOut(patch)), size);
  }
  const std::filesystem::path scalable = dir / "hicolor" / "scalable" / "apps";
  std::filesystem::create_directories(scalable);
  WriteText(scalable / (id + ".svg"), DrawSvg(patch));
  constexpr int kWindowIconPixels = 64;
  WriteText(
      dir / "window_icon.h",
      WindowIconHeader(RenderIcon(patch, kWindowIconPixels, LayOut(patch)), kWindowIconPixels));
}

// The web app manifest's icons: the desktop's at the two sizes browsers ask for, and a
// maskable one.
void MakeWebIcons(const std::filesystem::path& dir) {
  const Patch patch = DrawIconPatch();
  std::filesystem::create_directories(dir);
  for (int size : {192, 512}) {
    WriteRgbaPng(dir / ("icon-" + std::to_string(size) + ".png"),
                 RenderIcon(patch, size, LayOut(patch)), size);
  }
  constexpr int kMaskablePixels = 512;
  WriteRgbaPng(dir / "icon-maskable-512.png",
               RenderIcon(patch, kMaskablePixels, MaskableLayout(patch)), kMaskablePixels);
}

// Each pixel doubled across and 4.8 times as tall: every output row is the average of the
// screen rows it covers, as the window's smooth scaling shows them.
void MakeScreenshot(const std::string& in, const std::string& out) {
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> screen = ReadPng(in, &width, &height);
  constexpr int kAcross = 2;
  const int out_width = width * kAcross;
  const int out_height = out_width * 3 / 4;
  const double rows_per_row = static_cast<double>(height) / out_height;
  std::vector<uint32_t> picture;
  picture.reserve(static_cast<std::size_t>(out_width) * out_height);
  for (int r = 0; r < out_height; ++r) {
    const double from = r * rows_per_row;
    const double to = from + rows_per_row;
    for (int x = 0; x < out_width; ++x) {
      double sum[3] = {};
      for (int y = static_cast<int>(from); y < height && y < to; ++y) {
        const double weight = std::min<double>(y + 1, to) - std::max<double>(y, from);
        const uint32_t pixel = screen[y * width + x / kAcross];
        sum[0] += weight * ((pixel >> 16) & 0xFF);
        sum[1] += weight * ((pixel >> 8) & 0xFF);
        sum[2] += weight * (pixel & 0xFF);
      }
      const auto channel = [&](int i) {
        return static_cast<uint32_t>(std::lround(sum[i] / rows_per_row)) & 0xFF;
      };
      picture.push_back(channel(0) << 16 | channel(1) << 8 | channel(2));
    }
  }
  WritePng(out, picture, out_width, out_height);
}

int Main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  try {
    if (what == "icons" && argc == 4) {
      MakeIcons(argv[2], argv[3]);
      return 0;
    }
    if (what == "web-icons" && argc == 3) {
      MakeWebIcons(argv[2]);
      return 0;
    }
    if (what == "screenshot" && argc == 4) {
      MakeScreenshot(argv[2], argv[3]);
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << "kelvara_art: " << error.what() << '\n';
    return 1;
  }
  std::cerr << "usage: kelvara_art icons DIR ID | kelvara_art web-icons DIR | "
               "kelvara_art screenshot IN.png OUT.png\n";
  return 2;
}

}  // namespace
}  // namespace kelvara

int main(int argc, char** argv) { return kelvara::Main(argc, argv); }
