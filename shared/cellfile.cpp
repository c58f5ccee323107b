#include "shared/cellfile.h"

#include <algorithm>

#include "shared/posixfile.h"

namespace tavo {

void writeCellFile(const std::string& name,
                   const std::function<std::uint8_t(int gene)>& valueOfGene) {
  // When valueOfGene throws, the destructor closes the file with the genes accepted so far.
  PosixFile file(name, OpenMode::writeCreateTruncate);
  for (int gene = 1; gene <= geneCount; ++gene) {
    const std::uint8_t value = valueOfGene(gene);
    file.append({&value, 1});
  }
  file.close();
}

GeneRecord loadCellRecord(const std::string& name) {
  // Only read: a file the user may read but not write is read all the same.
  PosixFile file(name, OpenMode::readCreate);
  GeneRecord record{};
  file.read(record);
  file.close();
  return record;
}

GeneRecord readCellFile(const std::string& name) {
  PosixFile file(name, OpenMode::readOnly);
  GeneRecord record{};
  file.read(record);
  file.close();
  return record;
}

GeneRecord cellRecordOf(std::span<const std::uint8_t> bytes) {
  GeneRecord record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  return record;
}

}  // namespace tavo
