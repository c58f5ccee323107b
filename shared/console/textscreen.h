#pragma once
// The 80 x 25 text screen as a plain value: the single truth of what a program shows. Programs
// write only here; the terminal mirror presents it and tests read it back as text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/console/framepresenter.h"

namespace tavo {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

struct ScreenCell {
  std::uint8_t character = ' ';  // code page 865
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const ScreenCell&) const = default;
};

class TextScreen {
 public:
  TextScreen();

  // Rows and columns count from 1. A place off the screen is Failure 5.
  void locate(int row, int column);
  int row() const { return row_; }
  int column() const { return column_; }

  // Colours 0 to 15 (foreground) and 0 to 15 (background); others are Failure 5.
  void setColours(int foreground, int background);
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Writes at the cursor in the current colours. A character in column 80 moves the cursor to
  // column 1 of the next row, so the map fills its rows exactly. A character in the very
  // last cell (row 25, column 80) leaves the cursor there and scrolls nothing yet: only the
  // next character (or line end) scrolls the screen up one row, so a full bottom row can be
  // written without moving what is above it.
  void write(std::uint8_t character);
  void write(std::string_view text);
  // Moves to column 1 of the next row, scrolling when the cursor is on row 25.
  void lineEnd();
  // Clears all 25 rows to blanks in the current colours; the cursor goes to row 1, column 1.
  void clear();
  // Sets one cell in the current colours and leaves the cursor where it is, so that an edited
  // field may reach column 80 of row 25 without scrolling the screen.
  void put(int row, int column, std::uint8_t character);

  // The text cursor, shown as an underline while visible.
  void setCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }

  // The console bell (BEL); the mirror sounds it when it presents.
  void bell() { ++bellCount_; }
  std::uint64_t bellCount() const { return bellCount_; }

  const ScreenCell& cell(int row, int column) const;
  // All cells, row by row.
  const std::array<ScreenCell, screenRows * screenColumns>& cells() const { return cells_; }
  // The 80 characters of a row, code page 865 bytes.
  std::string rowText(int row) const;
  // The same with trailing blanks removed, for readable test literals.
  std::string trimmedRow(int row) const;
  // The foreground (or background) colours of a row as hexadecimal digits "0" to "f".
  std::string foregroundRow(int row) const;
  std::string backgroundRow(int row) const;

  // Counts every change, so the mirror can tell cheaply that nothing happened since a frame.
  std::uint64_t changeCount() const { return changeCount_; }

  // Where the program says the screen is one whole picture; the mirror attaches its pump.
  FramePresenter frames;

 private:
  void scrollUp();
  ScreenCell& at(int row, int column);

  std::array<ScreenCell, screenRows * screenColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  bool cursorVisible_ = false;
  bool wrapPending_ = false;  // the last cell was written; the next character scrolls first
  std::uint64_t bellCount_ = 0;
  std::uint64_t changeCount_ = 0;
};

}  // namespace tavo
