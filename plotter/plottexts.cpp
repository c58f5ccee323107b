/*
 * Builds the plot's three texts from the axis ranges, each as a list of forms from longest to
 * shortest. drawPlot draws the first form, while formThatFits walks the same list for a given
 * width, so the order of forms matters to both. horizontalRange supplies the limits that the
 * ranges text prints.
 */
#include "plotter/plottexts.h"

#include "plotter/plot.h"
#include "shared/numbers.h"

namespace tavo {

namespace {

// A number without the blanks of the number text.
std::string plainNumber(double value) {
  std::string digits = signedDigits(value);
  // Drops one leading blank at most; a minus sign stays.
  if (!digits.empty() && digits.front() == ' ') digits.erase(0, 1);
  return digits;
}

}  // namespace

std::vector<PlotText> plotTexts(double horizontalMinimum, double horizontalMaximum,
                                double verticalTop) {
  const std::string xRange = plainNumber(horizontalMinimum) + ".." + plainNumber(horizontalMaximum);
  const std::string yRange = plainNumber(verticalMinimum) + ".." + plainNumber(verticalTop);
  PlotText legend{1, 1, {}};
  legend.forms = {
      {{"Antall individer ", 15}, {"Mutasjonsfrekvens ", 13}, {"Antall arter ", 14}},
      {{"Individer ", 15}, {"Mutasjonsfrekvens ", 13}, {"Arter", 14}},
      {{"Individer ", 15}, {"Mutasjon ", 13}, {"Arter", 14}},
      {{"Ind ", 15}, {"Mut ", 13}, {"Art", 14}},
  };
  PlotText ranges{3, 1, {}};
  ranges.forms = {
      {{"X min:", 15},
       {numberText(horizontalMinimum), 15},
       {"  X maks:", 15},
       {numberText(horizontalMaximum), 15},
       {"  Y min:", 15},
       {numberText(verticalMinimum), 15},
       {"  Y maks:", 15},
       {numberText(verticalTop), 15}},
      {{"X: " + xRange + "  Y: " + yRange, 15}},
      {{"X: " + xRange, 15}},
  };
  PlotText axes{24, 1, {}};
  axes.forms = {
      {{"X-akse: Tid      Y-akse: Mengde", 15}},
      {{"X: Tid  Y: Mengde", 15}},
  };
  // drawPlot picks these by index, so their order must stay.
  return {legend, ranges, axes};
}

HorizontalRange horizontalRange(const LogExtent& extent, HorizontalAxis axis) {
  if (axis == HorizontalAxis::fitted) return {extent.minimumCycle, extent.maximumCycle};
  // This maximum also sets the thinning: 1240 records give 1240 / 620 = 2 passed over after each
  // drawn one.
  return {0, nearestEven(static_cast<double>(extent.records))};
}

int formLength(const TextForm& form) {
  std::string text;
  for (const TextPiece& piece : form) text += piece.text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // One byte counts as one column, as in code page 865. The first legend form has 17 + 18 + 13 =
  // 48 characters, 47 without its last blank.
  return static_cast<int>(text.size());
}

const TextForm* formThatFits(const PlotText& text, int columns) {
  for (const TextForm& form : text.forms) {
    // Points into `text`, so it is valid only while `text` lives unchanged.
    if (formLength(form) <= columns) return &form;
  }
  return nullptr;
}

}  // namespace tavo
