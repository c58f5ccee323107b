#include "shared/console/lineinput.h"

#include <algorithm>

namespace tavo {

namespace {

// The typed line, where the next character goes, and the part of it that the row shows: the
// `width` cells from `firstColumn` to the end of the row show the text from `firstShown` on.
struct Field {
  int row = 1;
  int firstColumn = 1;
  std::size_t width = 1;
  std::string text;
  std::size_t editPoint = 0;
  std::size_t firstShown = 0;
  std::size_t cellsWritten = 0;  // cells of the row the field has written so far
};

bool isTyped(Key key) { return !key.extended() && key.character >= 32 && key.character != 127; }

bool isBackspace(Key key) { return key == Key::of(keys::backspace) || key == Key::of(127); }

// Keeps the edit point on the row; after a deletion at the end, shows as much text as fits
// (the cell after the text holds the cursor at the end).
void scrollToEditPoint(Field& field) {
  if (field.editPoint < field.firstShown) field.firstShown = field.editPoint;
  if (field.editPoint >= field.firstShown + field.width)
    field.firstShown = field.editPoint - field.width + 1;
  const std::size_t cellsNeeded = field.text.size() + 1;
  if (cellsNeeded < field.firstShown + field.width) {
    field.firstShown =
        std::min(field.firstShown, cellsNeeded > field.width ? cellsNeeded - field.width : 0);
  }
}

// Writes the shown part, and blanks where text stood before; the rest of the row stays as it was.
void show(TextScreen& screen, Field& field) {
  const std::size_t visible = std::min(field.width, field.text.size() - field.firstShown);
  field.cellsWritten = std::max(field.cellsWritten, visible);
  for (std::size_t k = 0; k < field.cellsWritten; ++k) {
    const std::size_t at = field.firstShown + k;
    const char character = at < field.text.size() ? field.text[at] : ' ';
    screen.put(field.row, field.firstColumn + static_cast<int>(k),
               static_cast<std::uint8_t>(character));
  }
  screen.locate(field.row,
                field.firstColumn + static_cast<int>(field.editPoint - field.firstShown));
}

void edit(Field& field, Key key) {
  if (isTyped(key)) {
    field.text.insert(field.editPoint++, 1, static_cast<char>(key.character));
  } else if (isBackspace(key)) {
    if (field.editPoint > 0) field.text.erase(--field.editPoint, 1);
  } else if (key == keys::del) {
    if (field.editPoint < field.text.size()) field.text.erase(field.editPoint, 1);
  } else if (key == keys::left) {
    if (field.editPoint > 0) --field.editPoint;
  } else if (key == keys::right) {
    if (field.editPoint < field.text.size()) ++field.editPoint;
  } else if (key == keys::home) {
    field.editPoint = 0;
  } else if (key == keys::end) {
    field.editPoint = field.text.size();
  } else if (key == Key::of(keys::escape)) {
    field.text.clear();
    field.editPoint = 0;
  }
}

}  // namespace

std::string lineInput(TextScreen& screen, Keyboard& keyboard, std::string_view prompt) {
  screen.write(prompt);
  Field field;
  field.row = screen.row();
  field.firstColumn = screen.column();
  field.width = static_cast<std::size_t>(screenColumns - field.firstColumn + 1);

  // The user has to see where the typing goes; the program's own choice comes back afterwards.
  const bool cursorWasVisible = screen.cursorVisible();
  screen.setCursorVisible(true);
  for (Key key = keyboard.waitKey(); key != Key::of(keys::enter); key = keyboard.waitKey()) {
    edit(field, key);
    scrollToEditPoint(field);
    show(screen, field);
  }
  screen.setCursorVisible(cursorWasVisible);
  screen.lineEnd();
  return field.text;
}

}  // namespace tavo
