#pragma once
// The Muller plot of an abundance file (tavo batch --abundance): at each cycle the living cells
// as one column of the plot area, every clade (a taxon with all below it) a band whose height
// is its share of the cells, nested inside its ancestor's band (the ancestor's own cells half
// above its descendants, half below), founders stacked in increasing id. A band has the hue of
// its root, darker for the root itself and lighter with each step of depth (dithered between
// the palette's two shades of the hue); the cycle axis below, and a legend of the roots and of
// the clades that reached the largest shares.
//
// The file is read twice: once for the tree and the cycles, once for the rows of the cycles
// that the plot's columns show (a column shows the last cycle at or before its own).

#include <cstdint>
#include <string>
#include <vector>

#include "plotter/plot.h"

namespace tavo {

class Font;
class Framebuffer;

// A file that is not an abundance file, or a row that is not one of its rows.
struct NotAnAbundanceFile {
  std::string file;
};

struct MullerTaxon {
  std::uint64_t id = 0;
  std::int32_t parent = -1;  // the index of its ancestor in the file, -1 for none
  std::int32_t root = -1;    // the index of its root, itself for a root
  std::int32_t depth = 0;    // steps to the top of its tree in the file
};

struct MullerData {
  std::vector<MullerTaxon> taxa;          // in increasing id: ancestors first
  std::vector<std::uint64_t> cycles;      // every cycle of the file, increasing
  std::vector<std::int32_t> columnCycle;  // each column's index in `cycles`, -1 none
  // The rows of each shown cycle as pairs: a taxon's index, then its own cells.
  std::vector<std::vector<std::int64_t>> cells;
  std::vector<std::int32_t> shownIndex;  // index into `cells` for an index of `cycles`
};

// The plot's columns: x 10 to 630.
inline constexpr int mullerLeft = 10;
inline constexpr int mullerRight = 630;
inline constexpr int mullerTop = 50;
inline constexpr int mullerBottom = 300;

// Reads the file at `path`; reading failures travel as Failure.
MullerData readAbundanceFile(const std::string& path);

// The colour of a pixel of a band: the root's rank among the roots (by cells, largest first)
// picks the hue, the depth the shade.
int mullerColour(int rootRank, int depth, int x, int y);

// Draws the plot on a cleared screen.
PlotEnd drawMuller(Framebuffer& frame, const Font& font, const MullerData& data,
                   const PlotDisplay& display);

// Reads the file and draws its plot.
PlotEnd drawMullerFile(Framebuffer& frame, const Font& font, const std::string& path,
                       const PlotDisplay& display);

}  // namespace tavo
