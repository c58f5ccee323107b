/*
 * Edits a character map on a text screen, one key at a time. startEditor fills the map and paints
 * it, then runEditor passes each key to handleKey, which moves, types, or opens a file dialogue.
 * The screen cursor and editPosition must agree between keys, since typing writes wherever the
 * cursor stands. The loop has no normal return: it is left by an exception, such as the ProgramEnd
 * thrown on Escape.
 */
#include "mapeditor/editor.h"

#include "mapeditor/moves.h"
#include "shared/codepage.h"
#include "shared/console/lineinput.h"
#include "shared/failures.h"
#include "shared/mapfile.h"
#include "shared/numbers.h"

namespace tavo {
namespace {

constexpr std::string_view helpLine = "KARTTEGNER - TAB = Lagre            Enter = Hente fil.";
constexpr std::string_view savePrompt = "Navn p\x86 fil som skal lagres: ";
constexpr std::string_view loadPrompt = "Navn p\x86 fil som skal hentes: ";

void locateCursor(const Editor& editor, TextScreen& screen) {
  screen.locate(classicSize.rowOf(editor.editPosition), classicSize.columnOf(editor.editPosition));
}

// Writing the 1840th character leaves the cursor below the map; rows 24 and 25 are not touched.
void drawMap(const Editor& editor, TextScreen& screen) {
  screen.locate(1, 1);
  screen.write(editor.editMap);
}

// The typed name is code page 865 on screen; the file system gets it in the terminal's encoding.
std::string askFileName(TextScreen& screen, Keyboard& keyboard, std::string_view prompt) {
  screen.locate(1, 1);
  return fileNameFromCp865(lineInput(screen, keyboard, prompt));
}

// The prompt was written over the map's first row, so the map has to be drawn again.
void confirmAndRedraw(const Editor& editor, TextScreen& screen) {
  screen.write("Ok.");
  screen.bell();
  screen.clear();
  drawMap(editor, screen);
}

void saveDialog(Editor& editor, TextScreen& screen, Keyboard& keyboard) {
  const std::string name = askFileName(screen, keyboard, savePrompt);
  writeMapFile(name, editor.editMap);
  // Reached only once the write has returned: if it throws, the map still counts as unsaved.
  editor.storedMap = editor.editMap;
  confirmAndRedraw(editor, screen);
}

void loadDialog(Editor& editor, TextScreen& screen, Keyboard& keyboard) {
  const std::string name = askFileName(screen, keyboard, loadPrompt);
  // A load that throws leaves the edited map and the position as they were.
  editor.editMap = loadMapBlock(name);
  editor.storedMap = editor.editMap;
  editor.editPosition = 1;
  confirmAndRedraw(editor, screen);
}

// The last position keeps the cursor: there is no map character after it to move onto.
void typeCharacter(Editor& editor, TextScreen& screen, std::uint8_t character) {
  // Positions count from 1, the string from 0: position 1 is index 0, and 1840 is index 1839.
  editor.editMap[static_cast<std::size_t>(editor.editPosition - 1)] = static_cast<char>(character);
  screen.write(character);
  if (editor.editPosition < mapLength) ++editor.editPosition;
}

[[noreturn]] void endEditor(TextScreen& screen) {
  screen.setColours(7, 0);
  screen.clear();
  // Thrown after the clear, so handleKey never reaches its locateCursor on this path.
  throw ProgramEnd{};
}

}  // namespace

void startEditor(Editor& editor, TextScreen& screen) {
  screen.setColours(editor.colours.foreground, editor.colours.background);
  screen.clear();
  screen.setCursorVisible(true);
  screen.locate(25, 1);
  screen.write(helpLine);
  editor.editMap.assign(mapLength, '0');
  editor.storedMap = editor.editMap;
  // Drawing leaves the cursor below the map; locateCursor then brings it back to position 1.
  drawMap(editor, screen);
  editor.editPosition = 1;
  locateCursor(editor, screen);
}

void handleKey(Editor& editor, TextScreen& screen, Keyboard& keyboard, Key key) {
  // Extended keys are sorted out first, so the character is compared only for ordinary ones.
  if (key.extended()) {
    editor.editPosition = movedPosition(editor.editPosition, key);
  } else if (key.character == keys::tab) {
    saveDialog(editor, screen, keyboard);
  } else if (key.character == keys::enter) {
    loadDialog(editor, screen, keyboard);
  } else if (key.character == keys::escape) {
    endEditor(screen);
  } else {
    typeCharacter(editor, screen, key.character);
  }
  locateCursor(editor, screen);
}

void writePositionLine(const Editor& editor, TextScreen& screen) {
  // The cursor is put back afterwards, or the next typed character would land on row 24.
  const int row = screen.row();
  const int column = screen.column();
  screen.locate(24, 1);
  screen.write("Posisjon: " + numberText(editor.editPosition));
  screen.locate(row, column);
}

// Compares contents, not keystrokes: a '0' overtyped with '1' and then '0' again is no change.
bool hasUnsavedChanges(const Editor& editor) { return editor.editMap != editor.storedMap; }

void runEditor(Editor& editor, TextScreen& screen, Keyboard& keyboard) {
  // The handler keeps references and stays set when the loop is left, so editor and screen must
  // outlive its last call.
  keyboard.onF1 = [&editor, &screen] { writePositionLine(editor, screen); };
  for (;;) {
    handleKey(editor, screen, keyboard, keyboard.waitKey());
    writePositionLine(editor, screen);
  }
}

std::string reportEditorFailure(const Editor& editor, TextScreen& screen, int code,
                                const std::string& rescueLine) {
  std::string message = "En feil oppstod i programmet. Kode:" + numberText(code);
  screen.setColours(editor.colours.foreground, editor.colours.background);
  screen.clear();
  screen.write(message);
  screen.lineEnd();
  if (!rescueLine.empty()) {
    screen.write(rescueLine);
    screen.lineEnd();
  }
  screen.lineEnd();
  // Only the first line is returned; the rescue line goes to the screen alone.
  return message;
}

}  // namespace tavo
