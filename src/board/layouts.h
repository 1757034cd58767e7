// The random blocked cells and the layouts, one row each in kLayouts: their black areas, what
// a loaded game redraws of them, and their opening groups. The random draws come in a fixed
// order: 40 column-and-row pairs, the layout number (drawn by game start), then the centre
// draw and the side pair's rows as the layout's openings ask for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "board/geometry.h"
#include "device/random.h"

namespace kelvara {

// Up to N items of a table row, written as a braced list.
template <typename T, std::size_t N>
struct RowList {
  constexpr RowList() = default;
  constexpr RowList(std::initializer_list<T> list) {
    for (const T& item : list) items[count++] = item;
  }
  [[nodiscard]] constexpr const T* begin() const { return items.data(); }
  [[nodiscard]] constexpr const T* end() const { return items.data() + count; }
  std::array<T, N> items{};
  std::size_t count = 0;
};

// Columns first..last and rows top..bottom blacked out one pixel inside the area's outline, so
// the grid lines inside vanish and the outline around stays; extra_above and extra_below
// stretch it that many pixels further up and down.
struct BlackArea {
  int first_column = 0;
  int last_column = 0;
  int top_row = 0;
  int bottom_row = 0;
  int extra_above = 0;
  int extra_below = 0;
};

// What a layout puts on the board after its black areas, in the order of its draws.
enum class Opening {
  kBridges,      // rows 1, 7 and 14 of columns 11..14 back to empty cells
  kSidePair,     // two groups, each on a drawn top row: A at column 4, B at column 18
  kCentreGroup,  // a group at column 11, row 7, its arrangement drawn
  kGroupsOf3,    // arrangement A at column 4, row 9 and B at column 17, row 3, no draw
};

struct Layout {
  // Drawn by a new game and again by a loaded game after every redrawn column.
  RowList<BlackArea, 2> areas{};
  // Drawn by a new game only, before its openings: a band the bridges cut into the areas.
  RowList<BlackArea, 1> band{};
  RowList<Opening, 3> openings{};
};

// Layout n is kLayouts[n - 1].
inline constexpr Layout kLayouts[] = {
    {.areas = {{11, 13, 1, 5}, {11, 13, 10, 14}}, .openings = {Opening::kSidePair}},
    {.areas = {{11, 13, 2, 6}, {11, 13, 8, 13}},
     .band = {{11, 13, 1, 14, 3, 4}},
     .openings = {Opening::kBridges, Opening::kSidePair}},
    {.areas = {{1, 10, 1, 5}, {14, 23, 10, 14}}, .openings = {Opening::kGroupsOf3}},
    {.areas = {{8, 8, 1, 14}, {16, 16, 1, 14}},
     .openings = {Opening::kCentreGroup, Opening::kSidePair}},
    {.openings = {Opening::kBridges, Opening::kSidePair, Opening::kCentreGroup}},
};
inline constexpr int16_t kLayoutCount = std::size(kLayouts);

// Forty BlockedTile placements at (RandomDraw(24, 1), RandomDraw(14, 1)).
void ScatterBlockedCells(Board& board, Random& random);

// Black areas and opening pieces of the layout board_number (1..kLayoutCount; any other
// draws nothing). side_pair_count counts the side-pair groups drawn so far (SidePairCount);
// the new-game path sets it back to 0.
void DrawLayout(Board& board, Random& random, int16_t board_number, int16_t& side_pair_count);

// The black areas of the layout board_number that a loaded game shows; none for a number
// outside 1..kLayoutCount.
void DrawLoadedAreas(Board& board, int16_t board_number);

}  // namespace kelvara
