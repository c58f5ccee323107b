#pragma once
// The statistics log as comma-separated values for other tools (a spreadsheet, gnuplot,
// pandas): a header line naming the twelve fields, then one line of whole numbers for every
// whole record in the log's order, LF line ends. An incomplete last record is left out, as
// the plot leaves it out. Read and written as a stream: memory stays the same whatever the
// log's size.

#include <functional>
#include <string>
#include <string_view>

namespace tavo {

// Takes the text in pieces of a few dozen kilobytes, in order.
using TextSink = std::function<void(std::string_view)>;

// Reading and number failures travel as Failure, and so does whatever the sink throws.
void writeCsv(const std::string& logPath, const TextSink& sink);

}  // namespace tavo
