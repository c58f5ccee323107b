/*
 * Writes the two rows below the map by placing the screen's cursor and writing over what stands
 * there. A shorter text leaves the end of a longer one in place, so blankBottomRows is there to
 * clear both rows in full. The gene values alone set no colours of their own.
 */
#include "simulator/interactive/statusrows.h"

#include "shared/numbers.h"

namespace tavo {

namespace {

// "Tempo: 1000/s" and room to spare; the progress texts end in column 49.
constexpr int paceFieldWidth = 15;

constexpr std::string_view topMenuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";
constexpr std::string_view fullBottomMenuLine =
    "L - Lagre status H - Hent status S - Statistikk  F - Fortsett sekvens";
// As long as the full line, with F still at column 50, so either form covers the other completely.
constexpr std::string_view shortBottomMenuLine =
    "L - Lagre status         H - Hent status         F - Fortsett sekvens";

}  // namespace

void writeCycleStatusLine(TextScreen& screen, double cycleNumber, int individuals,
                          std::optional<int> species) {
  screen.locate(statusRow, 1);
  screen.setColours(15, 0);
  screen.write("Syklus nr.");
  screen.write(numberText(cycleNumber));
  screen.write("            Antall individer:");
  screen.write(numberText(individuals));
  if (species) {
    screen.write("   Arter:");
    screen.write(numberText(*species));
  }
}

void writeProgress(TextScreen& screen, std::string_view text) {
  screen.locate(progressRow, 1);
  screen.setColours(15, 0);
  screen.write(text);
}

void writePaceField(TextScreen& screen, const std::string& text) {
  screen.setColours(15, 0);
  // The field starts at column 66. Its full width is written each time, so "Tempo: 20/s" gets 4
  // blanks in front and covers a longer earlier text. The text must not exceed the field's width,
  // because the count of blanks is unsigned.
  screen.locate(progressRow, screenColumns - paceFieldWidth + 1);
  screen.write(std::string(paceFieldWidth - text.size(), ' ') + text);
}

void blankBottomRows(TextScreen& screen) {
  screen.setColours(15, 0);
  screen.locate(statusRow, 1);
  screen.write(std::string(screenColumns, ' '));
  screen.locate(progressRow, 1);
  screen.write(std::string(screenColumns, ' '));
}

void writeMenuLines(TextScreen& screen, MenuForm form) {
  screen.setColours(15, 0);
  screen.locate(statusRow, 1);
  screen.write(topMenuLine);
  screen.locate(progressRow, 1);
  screen.write(form == MenuForm::full ? fullBottomMenuLine : shortBottomMenuLine);
}

// A value that would not fit in the rest of row 24 starts row 25 instead, so no number is ever
// split.
void writeGeneValues(TextScreen& screen, const GeneRecord& genes) {
  screen.locate(statusRow, 1);
  for (const std::uint8_t gene : genes) {
    const std::string text = numberText(gene);
    const int lastColumn = screen.column() + static_cast<int>(text.size()) - 1;
    // Four characters at column 77 end at 80 and stay; at 78 they would end at 81 and move down.
    // Without the row test, a value on row 25 could jump back to its column 1.
    if (screen.row() == statusRow && lastColumn > screenColumns) screen.locate(progressRow, 1);
    screen.write(text);
  }
}

}  // namespace tavo
