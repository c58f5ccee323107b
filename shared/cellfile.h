#pragma once
// Cell files: the 20 gene bytes of one cell as a bare byte image.
//
//   offset  size  content
//   0       20    gene byte k at offset k - 1, raw values (13 is the byte 0x0D)

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "shared/basictypes.h"

namespace tavo {

// Opens the file for writing (an existing one is replaced) and appends one byte per gene as
// valueOfGene(1), ..., valueOfGene(20) deliver them. When valueOfGene throws, the file is closed
// holding the genes accepted so far and the failure goes on.
void writeCellFile(const std::string& name,
                   const std::function<std::uint8_t(int gene)>& valueOfGene);

// Reads the first 20 bytes, creating a missing file; genes past the end of the file are 0. An
// existing file is opened for reading only.
GeneRecord loadCellRecord(const std::string& name);
// The same for runs nobody watches (batch runs, events, the Python module): a missing file is a
// Failure, never a new empty file.
GeneRecord readCellFile(const std::string& name);
// The record in bytes already read: the first 20, genes past their end 0.
GeneRecord cellRecordOf(std::span<const std::uint8_t> bytes);

}  // namespace tavo
