#pragma once
// tavostat as a whole: the text phase that asks for the log, then the plot in a window (or,
// without a graphical display, inside the terminal); or, by the command line, the plot of a
// log given alone shown the same way, the plot written to a PNG file or shown in the terminal,
// or the log written as CSV, without any question.

#include <iosfwd>
#include <string>
#include <vector>

namespace tavo {

// The command-line arguments after the program's name; gives the exit status. `output` and
// `errors` take the texts; the CSV form with "-" and the terminal form write to standard output
// itself, for speed and for the terminal.
int runTavostat(const std::vector<std::string>& arguments, std::istream& input,
                std::ostream& output, std::ostream& errors);

}  // namespace tavo
