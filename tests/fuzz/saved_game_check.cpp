#include "fuzz/saved_game_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "board/geometry.h"
#include "board/layouts.h"
#include "board/snapshot.h"
#include "commands/saved_game.h"
#include "device/machine.h"
#include "game/game.h"
#include "support/board_picture.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace kelvara::fuzz {

namespace {

constexpr std::size_t kLineCount = 23;
constexpr int kLargestNumber = 32767;

// The file as lines: each one's characters up to LF, a CR right before the LF being part of
// the line end. The line after the last LF is there even when it is empty. A byte order mark
// at the very start belongs to no line.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t line_feed = bytes.find('\n', start);
    if (line_feed == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      return lines;
    }
    std::size_t end = line_feed;
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.push_back(bytes.substr(start, end - start));
    start = line_feed + 1;
  }
}

bool OnlySpaces(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
}

// The plain form of a number line: spaces, decimal digits, spaces. Its value, capped just
// above the 16-bit range, or nullopt for any other form (what those mean is the reader's own
// choice).
std::optional<long> PlainNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ');
  const std::string_view digits = text.substr(first, last - first + 1);
  long value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = std::min<long>(value * 10 + (ch - '0'), kLargestNumber + 1L);
  }
  return value;
}

// What the text demands of the reader, where it demands anything.
enum class Verdict { kLoads, kRefused, kEither };

Verdict Demanded(std::string_view bytes, const std::vector<std::string_view>& lines,
                 std::optional<long>& number) {
  number.reset();
  if (bytes.size() > kLargestSavedGame) return Verdict::kRefused;
  // Fewer than 23 lines closed by a line end, or nothing but spaces where the number belongs.
  if (lines.size() <= kLineCount) return Verdict::kRefused;
  if (lines.size() == kLineCount + 1 && OnlySpaces(lines[kLineCount])) return Verdict::kRefused;
  number = PlainNumber(lines[kLineCount]);
  if (!number) return Verdict::kEither;
  return *number > kLargestNumber ? Verdict::kRefused : Verdict::kLoads;
}

// ParseSavedGame sees a copy whose bytes past 64 KiB are poisoned under AddressSanitizer: a
// file that large is refused on its size alone, without a look at what lies beyond.
std::optional<SavedGame> GuardedParse(std::string_view bytes) {
  std::unique_ptr<char[]> copy(new char[std::max<std::size_t>(bytes.size(), 1)]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  const bool large = bytes.size() > kLargestSavedGame;
  if (large) {
    ASAN_POISON_MEMORY_REGION(copy.get() + kLargestSavedGame, bytes.size() - kLargestSavedGame);
  }
  std::optional<SavedGame> saved = ParseSavedGame(std::string_view(copy.get(), bytes.size()));
  if (large) {
    ASAN_UNPOISON_MEMORY_REGION(copy.get() + kLargestSavedGame, bytes.size() - kLargestSavedGame);
  }
  return saved;
}

std::string Describe(const std::string& what, std::string_view bytes) {
  std::ostringstream out;
  out << what << " (file of " << bytes.size() << " bytes)";
  return out.str();
}

// Whether the load printed exactly this text.
bool Printed(const test::RecordingHost& host, std::string_view text) {
  return host.Has("\"" + std::string(text) + "\"");
}

// One board for every load: building the tiles costs more than a whole load.
class LoadBench {
 public:
  LoadBench() : machine(host), game(machine) {
    machine.screen.SetGraphicsMode();
    machine.screen.SetColours(13, 1);
    machine.screen.ClearScreen();
    ConstructBoard(game.board);
    game.SoundOn = 1;
  }

  // Every state on the board, so that a load that forgets to empty a cell shows it. Only the
  // cells the last load changed are drawn again: drawing all of them took longer than a load.
  void Reset() {
    constexpr std::array<Tile, 4> kTiles = {Tile::kRedPiece, Tile::kWhitePiece, Tile::kEmptyTile,
                                            Tile::kBlockedTile};
    constexpr std::array<CellState, 4> kStates = {CellState::kRed, CellState::kWhite,
                                                  CellState::kEmpty, CellState::kBlocked};
    for (int column = 1; column <= kColumns; ++column) {
      for (int row = 1; row <= kRows; ++row) {
        const std::size_t pattern = (column * 3 + row) % kTiles.size();
        if (!drawn_ || ReadCell(game.board, column, row) != kStates[pattern]) {
          PlaceTile(game.board, kTiles[pattern], column, row);
        }
      }
    }
    drawn_ = true;
    game.BoardNumber = kBoardNumberBefore;
    game.key_cursor.column = 5;
    machine.keyboard.FlushKeyboard();
    host.trace.clear();
  }

  static constexpr int16_t kBoardNumberBefore = 2;
  test::RecordingHost host;
  Machine machine;
  Game game;

 private:
  bool drawn_ = false;
};

// Under one of the black areas a load of the layout draws, a cell shows blocked whatever its
// letter.
bool UnderBlackArea(int board_number, int column, int row) {
  if (board_number < 1 || board_number > kLayoutCount) return false;
  for (const BlackArea& area : kLayouts[board_number - 1].areas) {
    if (column >= area.first_column && column <= area.last_column && row >= area.top_row &&
        row <= area.bottom_row) {
      return true;
    }
  }
  return false;
}

// A letter of the board's own draws its cell; any other leaves the empty cell the bench drew.
CellState LoadedState(const std::string& line, int row) {
  if (static_cast<std::size_t>(row) > line.size()) return CellState::kEmpty;
  for (const CellLetter& cell : kCellLetters) {
    if (cell.letter == line[row - 1]) return cell.state;
  }
  return CellState::kEmpty;
}

std::string CheckLoadedBoard(const LoadBench& bench, const SavedGame& saved) {
  if (bench.game.BoardNumber != saved.board_number) return "the layout number was not taken";
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      const CellState expected = UnderBlackArea(saved.board_number, column, row)
                                     ? CellState::kBlocked
                                     : LoadedState(saved.snapshot.slots[column], row);
      if (ReadCell(bench.game.board, column, row) != expected) {
        std::ostringstream out;
        out << "cell (" << column << ", " << row << ") does not show the loaded letter";
        return out.str();
      }
    }
  }
  if (!Printed(bench.host, "GAME RESTORED...")) return "no \"GAME RESTORED...\"";
  if (bench.game.key_cursor.column != 1 || bench.game.key_cursor.row != 1) {
    return "the keyboard cursor is not on the top-left cell";
  }
  return {};
}

// Everything from the board's top edge down is as it was; only the status line may differ.
bool BoardUnchanged(const std::vector<uint8_t>& before, const Screen& screen) {
  const std::size_t from = static_cast<std::size_t>(24) * kScreenWidth;
  return std::equal(before.begin() + static_cast<std::ptrdiff_t>(from), before.end(),
                    screen.Pixels() + from);
}

}  // namespace

std::string CheckParse(std::string_view bytes) {
  const std::vector<std::string_view> lines = SplitLines(bytes);
  std::optional<long> number;
  const Verdict verdict = Demanded(bytes, lines, number);
  const std::optional<SavedGame> saved = GuardedParse(bytes);
  if (!saved) {
    return verdict == Verdict::kLoads ? Describe("a saved game was refused", bytes) : "";
  }
  if (verdict == Verdict::kRefused) return Describe("a damaged file was accepted", bytes);
  if (number && saved->board_number != *number) {
    return Describe("the layout number read is " + std::to_string(saved->board_number) + ", not " +
                        std::to_string(*number),
                    bytes);
  }
  for (std::size_t column = 1; column <= kLineCount; ++column) {
    // The cells come from the line's own characters, whatever they are.
    const std::string_view line = lines[column - 1].substr(0, kRows);
    const std::string_view slot = std::string_view(saved->snapshot.slots[column]).substr(0, kRows);
    if (slot != line) {
      return Describe("column " + std::to_string(column) + " is not the file's line", bytes);
    }
  }
  return {};
}

std::string CheckLoad(std::string_view bytes) {
  {
    std::ofstream file(std::string(kSavedGameName), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) return "could not write the file to load";
  }
  static LoadBench* const bench = new LoadBench;
  bench->Reset();
  const std::vector<uint8_t> before(bench->machine.screen.Pixels(),
                                    bench->machine.screen.Pixels() + kScreenWidth * kScreenHeight);
  bench->machine.keyboard.Push(test::KeyFor("y"));
  try {
    if (LoadGame(bench->game) != State::kPlayerTurn) return Describe("a load left the turn", bytes);
  } catch (const ProgramEnd&) {
    return Describe("a load waited for more input than its answer", bytes);
  }
  const std::optional<SavedGame> saved = ParseSavedGame(bytes);
  if (saved) {
    const std::string fault = CheckLoadedBoard(*bench, *saved);
    return fault.empty() ? "" : Describe(fault, bytes);
  }
  if (!Printed(bench->host, "SAVED GAME IS DAMAGED")) {
    return Describe("a refused file did not say \"SAVED GAME IS DAMAGED\"", bytes);
  }
  if (!BoardUnchanged(before, bench->machine.screen) ||
      bench->game.BoardNumber != LoadBench::kBoardNumberBefore) {
    return Describe("a refused file changed the board", bytes);
  }
  return {};
}

}  // namespace kelvara::fuzz
