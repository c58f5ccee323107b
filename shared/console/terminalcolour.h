#pragma once
// How the 16 PC colours are shown on a terminal, by the number of colours it has. Kept apart
// from the terminal mirror so that the rule can be checked without a terminal.

namespace tavo {

enum class ColourLayer { foreground, background };

struct TerminalColour {
  int number = -1;    // the terminal's colour number; -1 on a terminal without colours
  bool bold = false;  // the bright half of an 8-colour terminal's foregrounds
};

// PC 1 is blue and 4 red, where terminals count the other way round (curses 0,4,2,6,1,5,3,7,
// and 8 more for the bright ones). On 256-colour terminals the fixed colour cube and grey ramp
// give the indexes nearest the VGA palette, which themes leave alone. An 8-colour terminal shows
// bright foregrounds in bold and bright backgrounds as their dark halves. The number is never
// one the terminal lacks.
TerminalColour terminalColourOf(int pcColour, ColourLayer layer, int availableColours);

}  // namespace tavo
