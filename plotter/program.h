#pragma once
// tavostat as a whole: the text phase that asks for the log, then the plot in a window, or,
// with `--png OUT.png LOG`, the plot written to a PNG file without any question or window.

#include <iosfwd>
#include <string>
#include <vector>

namespace tavo {

// The command-line arguments after the program's name; gives the exit status.
int runTavostat(const std::vector<std::string>& arguments, std::istream& input,
                std::ostream& output, std::ostream& errors);

}  // namespace tavo
