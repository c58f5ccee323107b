#pragma once
// An input read whole, once: what a run hashes for its record is the very bytes it uses, also
// when the name is a pipe (`--cell 12,40=<(cat gress.cel)`), which can be read only once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavo {

// Much more than any status file holds (with the lineage of every taxon of a long run), and than
// any map, cell or events file: a device that never ends is not read for ever.
constexpr std::size_t inputFileLimit = std::size_t{1} << 30;
constexpr std::size_t smallInputFileLimit = std::size_t{64} << 20;

// Every byte of the file, read in sequence (a pipe or a device like a file) up to its end.
// Failure with the errno's code when it cannot be read, Failure 14 (out of string space) past
// `limit`; a termination signal while it waits is Interrupted.
std::vector<std::uint8_t> readInputFile(const std::string& path,
                                        std::size_t limit = inputFileLimit);

}  // namespace tavo
