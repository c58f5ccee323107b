#pragma once
// Line input on the full screen: the prompt is written unchanged at the cursor, the user types
// one line with the usual editing (Backspace, Delete, Left, Right, Home, End) and ends it with
// Enter; the cursor then goes to column 1 of the next row. The line may be longer than the rest
// of the row: it scrolls within the row, so the prompt stays and the part around the cursor
// shows, and nothing is cut. The typed characters are shown in the colours in force.

#include <string>
#include <string_view>

#include "shared/console/keyboard.h"
#include "shared/console/textscreen.h"

namespace tavo {

// Returns the typed text without the Enter, in code page 865, possibly empty.
std::string lineInput(TextScreen& screen, Keyboard& keyboard, std::string_view prompt);

}  // namespace tavo
