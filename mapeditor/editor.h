#pragma once
// The map editor: the map being edited, the position under the cursor and the colour pair, and
// the handling of one key at a time. It writes only to the TextScreen and reads keys only from
// the Keyboard, so a scenario can drive it with scripted keys and read the screen back.

#include <string>

#include "shared/console/keyboard.h"
#include "shared/console/textscreen.h"
#include "shared/mapfile.h"

namespace tavo {

struct ColourPair {
  int foreground = 7;
  int background = 0;
};

// Black on light grey, for displays that read better that way round.
inline constexpr ColourPair lcdColours{0, 7};

struct Editor {
  std::string editMap = std::string(mapLength, '0');
  int editPosition = 1;
  ColourPair colours{};
  // The map as it was last loaded or saved (the fresh map at start-up): while editMap equals it,
  // an unexpected end loses nothing.
  std::string storedMap = std::string(mapLength, '0');
};

bool hasUnsavedChanges(const Editor& editor);

// Clears the screen in the colour pair, writes the help line on row 25 and draws the map with
// the cursor on position 1.
void startEditor(Editor& editor, TextScreen& screen);

// Handles one key: typing, moving, the two file dialogs. F1 is an event rather than a key; while
// the editor runs it does what any other extended key does: nothing but the position line. Esc ends
// the editor with ProgramEnd; a file that cannot be used ends it with its Failure.
void handleKey(Editor& editor, TextScreen& screen, Keyboard& keyboard, Key key);

// Row 24: the position under the cursor, the cursor left where it was.
void writePositionLine(const Editor& editor, TextScreen& screen);

// Waits for a key, handles it and rewrites the position line, for as long as the editor runs.
[[noreturn]] void runEditor(Editor& editor, TextScreen& screen, Keyboard& keyboard);

// The error report: the whole screen cleared in the colour pair and the message on row 1, the
// rescue save's line below it when there is one, then an empty line. Returns the message, for
// showing it again after the full screen.
std::string reportEditorFailure(const Editor& editor, TextScreen& screen, int code,
                                const std::string& rescueLine = {});

}  // namespace tavo
