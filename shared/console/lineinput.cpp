#include "shared/console/lineinput.h"

#include <algorithm>

namespace tavo {

namespace {

// The typed line and where the next character goes, within the room left on the prompt's row.
struct Field {
  int row = 1;
  int firstColumn = 1;
  std::size_t room = 0;
  std::string text;
  std::size_t editPoint = 0;
};

bool isTyped(Key key) {
  return !key.extended() && key.character >= 32 && key.character != 127;
}

bool isBackspace(Key key) { return key == Key::of(keys::backspace) || key == Key::of(127); }

void show(TextScreen& screen, const Field& field, std::size_t shownBefore) {
  const std::size_t span = std::max(shownBefore, field.text.size());
  for (std::size_t k = 0; k < span; ++k) {
    const char character = k < field.text.size() ? field.text[k] : ' ';
    screen.put(field.row, field.firstColumn + static_cast<int>(k), static_cast<std::uint8_t>(character));
  }
  // With the row full the cursor rests on the last character rather than off the screen.
  const int column = field.firstColumn + static_cast<int>(field.editPoint);
  screen.locate(field.row, std::min(column, screenColumns));
}

void edit(Field& field, Key key) {
  if (isTyped(key)) {
    if (field.text.size() < field.room) {
      field.text.insert(field.editPoint++, 1, static_cast<char>(key.character));
    }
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
  field.room = static_cast<std::size_t>(screenColumns - field.firstColumn + 1);

  // The user has to see where the typing goes; the program's own choice comes back afterwards.
  const bool cursorWasVisible = screen.cursorVisible();
  screen.setCursorVisible(true);
  for (Key key = keyboard.waitKey(); key != Key::of(keys::enter); key = keyboard.waitKey()) {
    const std::size_t shownBefore = field.text.size();
    edit(field, key);
    show(screen, field, shownBefore);
  }
  screen.setCursorVisible(cursorWasVisible);
  screen.lineEnd();
  return field.text;
}

}  // namespace tavo
