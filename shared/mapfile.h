#pragma once
// Map files: the 1840 terrain characters of a map as a bare byte image.
//
//   offset  size  content
//   0       1840  terrain character of position n at offset n - 1, row by row
//
// The editor reads and writes the fixed block; the simulator reads the file as text and takes
// its first line (Ctrl-Z ends the file, CR ends the line unless it follows an LF, NUL skipped).

#include <string>

namespace tavo {

inline constexpr int mapLength = 1840;

// Writes the 1840 characters at offset 0; the file is created if missing and never truncated.
void writeMapFile(const std::string& name, const std::string& map);
// Reads the block at offset 0, creating a missing file; characters not in the file are NUL.
std::string loadMapBlock(const std::string& name);
// Reads the first line of an existing file; an empty file (or one starting with Ctrl-Z) is
// Failure 62.
std::string loadMapLine(const std::string& name);

// The line rule on bytes already read, for the reader above and its tests.
std::string firstMapLine(const std::string& bytes);

}  // namespace tavo
