#pragma once
// A world's size: its rows and columns of positions. Positions run 1 to rows x columns, row by
// row. The classic world fills the screen's first 23 rows of 80 columns (1840 positions): its
// size is written here and nowhere else; everything else asks a size for it.

#include <cstdint>

namespace tavo {

inline constexpr int classicRows = 23;
inline constexpr int classicColumns = 80;
inline constexpr int classicPositions = classicRows * classicColumns;

// The largest world: each side at most 10,000, and at most 2^24 positions in all.
inline constexpr int largestSide = 10000;
inline constexpr std::int64_t largestPositions = std::int64_t{1} << 24;

struct WorldSize {
  int rows = classicRows;
  int columns = classicColumns;

  constexpr int positions() const { return rows * columns; }
  constexpr bool isClassic() const { return rows == classicRows && columns == classicColumns; }
  // Position n lies on row (n - 1) div columns + 1, column (n - 1) mod columns + 1.
  constexpr int rowOf(int position) const { return (position - 1) / columns + 1; }
  constexpr int columnOf(int position) const { return (position - 1) % columns + 1; }
  constexpr int positionAt(int row, int column) const { return (row - 1) * columns + column; }
  constexpr bool holds(int position) const { return position >= 1 && position <= positions(); }

  friend constexpr bool operator==(const WorldSize&, const WorldSize&) = default;
};

inline constexpr WorldSize classicSize{};

// Whether a world of `rows` x `columns` may be made: each side 1 to largestSide, and no more
// than largestPositions in all.
constexpr bool isWorldSize(std::int64_t rows, std::int64_t columns) {
  return rows >= 1 && rows <= largestSide && columns >= 1 && columns <= largestSide &&
         rows * columns <= largestPositions;
}

}  // namespace tavo
