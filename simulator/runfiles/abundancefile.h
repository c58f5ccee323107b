#pragma once
// The abundance file of a run: the rows of every logged cycle (see simulator/core/abundance.h),
// gathered and written out by the caller's rhythm. The file remembers which taxa it gave a
// row, so a run that goes on with it after a checkpoint names the same ancestors as the
// unbroken run would have.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/posixfile.h"
#include "simulator/core/abundance.h"

namespace tavo {

class AbundanceFile {
 public:
  AbundanceFile() = default;
  // Opens (or creates) the file for appending; `smallestCount` is --abundance-min.
  AbundanceFile(const std::string& path, std::int64_t smallestCount);

  bool isOpen() const { return file_.isOpen(); }
  const std::string& name() const { return file_.name(); }
  off_t length() const { return file_.length(); }
  bool holdsRows() const { return length() > 0; }
  // Goes on with what the file holds: the rows after `cycle` (those of a killed run that went
  // past its checkpoint) and an incomplete last line go, and the taxa of the rows kept count
  // as rowed. A file with nothing left gets the header. False, with the file left whole, when
  // it is no abundance file.
  bool continueAfter(double cycle);
  // Starts the file: the header when it is empty.
  void start();
  // Gathers the rows of the world at `cycle`; a full buffer goes out.
  void add(const Lineage& lineage, double cycle);
  void flush();
  void close();

 private:
  PosixFile file_;
  std::int64_t smallestCount_ = 1;
  AbundanceMarks marks_;
  std::vector<std::uint64_t> rowedBefore_;  // the kept rows' taxa, marked at the next rows
  std::string rows_;
};

}  // namespace tavo
