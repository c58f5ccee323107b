#pragma once
// The interactive program's gene database: the two generations as files in the current folder,
// each preallocated and mapped shared, so that every record lives in its file while a cycle
// runs at memory speed (the layout is in simulator/core/genestore.h).

#include <string>

#include "simulator/core/genestore.h"
#include "simulator/core/world.h"

namespace tavo {

inline constexpr const char* currentGenerationFile = "currdna.dnm";
inline constexpr const char* nextGenerationFile = "newdna.dnm";

enum class FileLock { none, exclusive };

// Opens or creates the file without truncating it, grows it to hold databaseRecords and maps it.
// With FileLock::exclusive a file that another process holds is Failure 55. A file shortened
// from outside later reads as zeros where it was cut, and the store says so.
GeneStore openGeneFile(const std::string& name, FileLock lock);

// Opens "currdna.dnm" (locked for the run) and then "newdna.dnm" in the current folder as the
// world's generations.
void openGeneDatabase(World& world);

}  // namespace tavo
