/*
 * Keeps the screen as one array of cells, with a cursor and current colours that writing uses.
 * Places are checked before they become array indexes, so a bad one throws and changes nothing.
 * Filling the last cell only sets a pending flag; the next character or line end does the scroll.
 * Visible changes raise a counter that a reader can compare with an earlier value.
 */
#include "shared/console/textscreen.h"

#include <algorithm>

#include "shared/failures.h"

namespace tavo {

namespace {

bool onScreen(int row, int column) {
  return row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns;
}

void requireOnScreen(int row, int column) {
  if (!onScreen(row, column)) throw Failure(failure::illegalFunctionCall);
}

// Row 1, column 1 is 0 and row 25, column 80 is 1999. The place must already be checked.
std::size_t indexOf(int row, int column) {
  return static_cast<std::size_t>((row - 1) * screenColumns + (column - 1));
}

char hexDigit(std::uint8_t value) { return "0123456789abcdef"[value & 0x0F]; }

}  // namespace

TextScreen::TextScreen() { cells_.fill(ScreenCell{}); }

// Dropping the pending wrap matters: otherwise the next character would scroll the screen and land
// on row 25 instead of here.
void TextScreen::locate(int row, int column) {
  requireOnScreen(row, column);
  row_ = row;
  column_ = column;
  wrapPending_ = false;
  ++changeCount_;
}

// Both values are checked before either is stored. No change is counted, since existing cells keep
// their colours.
void TextScreen::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > 15 || background < 0 || background > 15) {
    throw Failure(failure::illegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
}

void TextScreen::write(std::uint8_t character) {
  if (wrapPending_) lineEnd();
  at(row_, column_) = ScreenCell{character, static_cast<std::uint8_t>(foreground_),
                                 static_cast<std::uint8_t>(background_)};
  ++changeCount_;
  if (column_ < screenColumns) {
    ++column_;
  } else if (row_ < screenRows) {
    ++row_;
    column_ = 1;
  } else {
    wrapPending_ = true;
  }
}

// Control codes get no special treatment: a line feed byte fills a cell like any other character.
void TextScreen::write(std::string_view text) {
  for (const char c : text) write(static_cast<std::uint8_t>(c));
}

// Clearing the flag first makes a line end after a full bottom row scroll once, not twice.
void TextScreen::lineEnd() {
  wrapPending_ = false;
  if (row_ < screenRows) {
    ++row_;
  } else {
    scrollUp();
  }
  column_ = 1;
  ++changeCount_;
}

void TextScreen::clear() {
  cells_.fill(ScreenCell{' ', static_cast<std::uint8_t>(foreground_),
                         static_cast<std::uint8_t>(background_)});
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  ++changeCount_;
}

void TextScreen::put(int row, int column, std::uint8_t character) {
  at(row, column) = ScreenCell{character, static_cast<std::uint8_t>(foreground_),
                               static_cast<std::uint8_t>(background_)};
  ++changeCount_;
}

void TextScreen::setCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  ++changeCount_;
}

const ScreenCell& TextScreen::cell(int row, int column) const {
  requireOnScreen(row, column);
  return cells_[indexOf(row, column)];
}

std::string TextScreen::rowText(int row) const {
  requireOnScreen(row, 1);
  std::string text;
  text.reserve(screenColumns);
  for (int column = 1; column <= screenColumns; ++column) {
    text += static_cast<char>(cells_[indexOf(row, column)].character);
  }
  return text;
}

std::string TextScreen::trimmedRow(int row) const {
  std::string text = rowText(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TextScreen::foregroundRow(int row) const {
  // Borrowed for its row check and its length of 80; every character is then overwritten.
  std::string digits = rowText(row);
  for (int column = 1; column <= screenColumns; ++column) {
    digits[column - 1] = hexDigit(cells_[indexOf(row, column)].foreground);
  }
  return digits;
}

std::string TextScreen::backgroundRow(int row) const {
  std::string digits = rowText(row);
  for (int column = 1; column <= screenColumns; ++column) {
    digits[column - 1] = hexDigit(cells_[indexOf(row, column)].background);
  }
  return digits;
}

// Copying forwards is right for this overlap, because each cell is read before it is overwritten.
// The caller counts the change.
void TextScreen::scrollUp() {
  const std::size_t rowLength = screenColumns;
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(rowLength), cells_.end(), cells_.begin());
  std::fill(cells_.end() - static_cast<std::ptrdiff_t>(rowLength), cells_.end(),
            ScreenCell{' ', static_cast<std::uint8_t>(foreground_),
                       static_cast<std::uint8_t>(background_)});
}

ScreenCell& TextScreen::at(int row, int column) {
  requireOnScreen(row, column);
  return cells_[indexOf(row, column)];
}

}  // namespace tavo
