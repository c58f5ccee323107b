#pragma once
// Map files: the 1840 terrain characters of a map as a bare byte image.
//
//   offset  size  content
//   0       1840  terrain character of position n at offset n - 1, row by row
//
// The editor reads and writes the fixed block; the simulator reads the file as text and takes
// its first line (Ctrl-Z ends the file, CR ends the line unless it follows an LF, NUL skipped).

#include <cstddef>
#include <string>

#include "shared/basictypes.h"

namespace tavo {

inline constexpr int mapLength = classicPositions;

// A map line keeps at most the characters a status file can store of a map (15 pieces of 126),
// and reading stops at the line end or after 1 MiB of bytes, whichever comes first: a device
// that never ends (/dev/zero gives only NUL bytes, which are skipped) or a huge file is never
// read to its end, and nothing beyond the kept characters is held in memory.
inline constexpr std::size_t mapLineKept = 15 * 126;
inline constexpr std::size_t mapLineReadLimit = std::size_t{1} << 20;

// Writes the 1840 characters at offset 0; the file is created if missing and never truncated (a
// longer file keeps its tail). The save goes through the interactive whole-file writer, so a
// killed save leaves the old map or the new one.
void writeMapFile(const std::string& name, const std::string& map);
// Reads the block at offset 0, creating a missing file; characters not in the file are NUL.
std::string loadMapBlock(const std::string& name);
// Reads the first line of an existing file, bounded as above; an empty file (or one starting
// with Ctrl-Z) is Failure 62.
std::string loadMapLine(const std::string& name);

// The line rule on bytes already read, for the reader above and its tests.
std::string firstMapLine(const std::string& bytes);

}  // namespace tavo
