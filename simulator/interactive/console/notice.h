#pragma once
// A notice of the console on row 1, which the operator reads and ends with a key.

#include <string>

#include "simulator/interactive/simulator.h"

namespace tavo {

// What S and L say of a file another run writes (a tavo batch run, a script), which they refuse
// rather than write into or over.
inline const std::string fileInUseNotice = "Filen er i bruk av en annen kj\x9bring. Trykk en tast.";

// `text` (code page 865) in white on black on row 1 until a key, over the map's top row, which
// is drawn again afterwards.
void showNotice(Simulator& sim, const std::string& text);

}  // namespace tavo
