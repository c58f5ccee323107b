#include "simulator/batch/batchlog.h"

#include <unistd.h>

#include <cerrno>
#include <span>
#include <vector>

#include "shared/failures.h"
#include "shared/numbers.h"

namespace tavo {

namespace {

// Large enough that a long run makes few system calls, small enough to lose little to a kill.
constexpr std::size_t bufferLimit = std::size_t{1} << 16;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

BatchLog::BatchLog(const std::string& path) : file_(path, OpenMode::appendCreate) {
  buffer_.reserve(bufferLimit + 256);
}

void BatchLog::add(const StatisticsRecord& record) {
  appendStatisticsRecord(buffer_, record);
  if (buffer_.size() >= bufferLimit) flush();
}

void BatchLog::flush() {
  if (buffer_.empty()) return;
  file_.append(bytesOf(buffer_));
  buffer_.clear();
}

void BatchLog::close() {
  flush();
  file_.close();
}

LogCut cutLogAfter(const std::string& path, double cycle) {
  PosixFile file(path, OpenMode::readWriteCreate);
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  LogCut cut;
  off_t keep = 0;         // the end of the last record that stays
  off_t recordStart = 0;  // where the record being read began
  int linesInRecord = 0;
  std::string firstLine;
  off_t offset = 0;
  for (;;) {
    const std::size_t got = file.readAt(chunk, offset);
    if (got == 0) break;
    for (std::size_t k = 0; k < got; ++k) {
      const char c = static_cast<char>(chunk[k]);
      if (linesInRecord == 0 && c != '\n') firstLine += c;
      if (c != '\n') continue;
      if (++linesInRecord < linesPerRecord) continue;
      const off_t recordEnd = offset + static_cast<off_t>(k) + 1;
      if (readLogLine(firstLine) <= cycle) {
        keep = recordEnd;
        cut.records = 0;
      } else {
        ++cut.records;
      }
      recordStart = recordEnd;
      linesInRecord = 0;
      firstLine.clear();
    }
    offset += static_cast<off_t>(got);
  }
  cut.partial = offset > recordStart;
  if (offset > keep && ::ftruncate(file.descriptor(), keep) != 0) throwErrno(errno, path);
  file.close();
  return cut;
}

}  // namespace tavo
