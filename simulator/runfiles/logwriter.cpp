#include "simulator/runfiles/logwriter.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "shared/failures.h"
#include "shared/signals.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

// Large enough that a long run makes few system calls, small enough to lose little to a kill.
constexpr std::size_t bufferLimit = std::size_t{1} << 16;

}  // namespace

LogWriter::LogWriter(const std::string& path)
    : LogWriter(PosixFile(path, OpenMode::appendCreate)) {}

LogWriter::LogWriter(PosixFile file, LogForm form)
    : file_(std::move(file)), form_(form), stream_(!file_.isRegularFile()) {
  buffer_.reserve(bufferLimit + 256);
  if (form_ == LogForm::csv && (stream_ || file_.length() == 0)) buffer_ = csvHeaderLine();
}

void LogWriter::add(const StatisticsRecord& record) {
  if (form_ == LogForm::csv)
    appendCsvLine(buffer_, record);
  else
    appendStatisticsRecord(buffer_, record);
  if (buffer_.size() >= bufferLimit) flush();
}

void LogWriter::write(const StatisticsRecord& record) {
  try {
    add(record);
    flush();
  } catch (...) {
    buffer_.clear();
    throw;
  }
}

void LogWriter::flush() {
  std::size_t done = 0;
  // Whatever ends the writing, the bytes that went out leave the buffer.
  struct Written {
    std::string& buffer;
    std::size_t& done;
    ~Written() { buffer.erase(0, done); }
  } written{buffer_, done};
  while (done < buffer_.size()) {
    const ssize_t put =
        systemCalls().write(file_.descriptor(), buffer_.data() + done, buffer_.size() - done);
    if (put < 0) {
      if (errno == EINTR) {
        throwIfTerminated();
        continue;
      }
      throwErrno(errno, file_.name());
    }
    if (put == 0) throw Failure(failure::diskFull);
    done += static_cast<std::size_t>(put);
    // A pipe that comes back short was interrupted by a signal after taking part of the
    // bytes; its reader may never take the rest.
    if (done < buffer_.size() && stream_) throwIfTerminated();
  }
}

void LogWriter::close() {
  flush();
  file_.close();
}

}  // namespace tavo
