#pragma once
// The CSV tables of a run whose rows begin with their cycle number (the diversity and the
// abundance file), as a run that goes on from a checkpoint finds them: the rows a killed run
// wrote after its checkpoint go, and so does an incomplete last line.

#include <optional>
#include <string>
#include <string_view>

#include "shared/posixfile.h"

namespace tavo {

// Cuts the table open for appending in `file` after `cycle` and reopens it; what it keeps.
// Nothing, and the file left whole, when it does not begin with `header`: any other file under
// the name is the user's.
std::optional<std::string> cutRowsAfter(PosixFile& file, std::string_view header, double cycle);

}  // namespace tavo
