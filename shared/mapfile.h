#pragma once
// Map files. The classic form: the classic world's terrain characters as a bare byte image.
//
//   offset  size              content
//   0       classicPositions  terrain character of position n at offset n - 1, row by row
//
// The editor reads and writes the fixed block; the simulator reads the file as text and takes
// its first line (Ctrl-Z ends the file, CR ends the line unless it follows an LF, NUL skipped).
//
// The form of a world of any size: ROWS lines of COLUMNS digits, row 1 first, each line ended
// by LF or CRLF (the last one may be left unended).

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/basictypes.h"

namespace tavo {

inline constexpr int mapLength = classicPositions;

// A map line keeps at most the characters a status file can store of a map (15 pieces of 126),
// and reading stops at the line end or after 1 MiB of bytes, whichever comes first: a device
// that never ends (/dev/zero gives only NUL bytes, which are skipped) or a huge file is never
// read to its end, and nothing beyond the kept characters is held in memory.
inline constexpr std::size_t mapLineKept = 15 * 126;
inline constexpr std::size_t mapLineReadLimit = std::size_t{1} << 20;

// Writes the classic map's characters at offset 0; the file is created if missing and never
// truncated (a longer file keeps its tail). The save goes through the interactive whole-file
// writer, so a killed save leaves the old map or the new one.
void writeMapFile(const std::string& name, const std::string& map);
// Reads the block at offset 0, creating a missing file; characters not in the file are NUL.
std::string loadMapBlock(const std::string& name);
// Reads the first line of an existing file, bounded as above; an empty file (or one starting
// with Ctrl-Z) is Failure 62.
std::string loadMapLine(const std::string& name);

// The line rule on bytes already read, for the reader above and its tests.
std::string firstMapLine(const std::string& bytes);

// A map file that does not fit the world it is for; the text says what the file holds and what
// the world takes, for a line that names the file.
struct MapShapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The terrain a map file's bytes give a world of `size`. A world of another size than the
// classic one takes exactly its rows of digits, and refuses a classic map. The classic world
// reads a file as it always has (its first line, whatever it holds), except a file of two lines
// or more of digits, all of one length: classicRows lines of classicColumns are its map in rows,
// any other shape is refused, as a map made for another world. Failure 62 for an empty file, as the
// line reader.
std::string terrainFor(const std::string& bytes, WorldSize size);

// Whether `terrain` (from an events file's line) is a whole map for a world of `size` that is
// not the classic one: its positions' digits, nothing else. The text of the fault, or none.
std::optional<std::string> terrainFault(std::string_view terrain, WorldSize size);

}  // namespace tavo
