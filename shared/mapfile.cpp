#include "shared/mapfile.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "shared/bytes.h"
#include "shared/failures.h"
#include "shared/posixfile.h"
#include "shared/wholefile.h"

namespace tavo {

namespace {

constexpr char nul = 0;
constexpr char lineFeed = 10;
constexpr char carriageReturn = 13;
constexpr char endOfFile = 26;  // Ctrl-Z

// Builds the first line byte by byte, so that a long file is read only as far as its first line.
// The line rule looks at the line as if it were whole; only its first mapLineKept characters are
// kept, and the bytes read are counted against mapLineReadLimit.
class FirstLine {
 public:
  // Takes the next byte; false once the line has ended.
  bool take(char byte) {
    if (ended_) return false;
    if (++bytesRead_ >= mapLineReadLimit) ended_ = true;
    // After a CR the LF that usually follows belongs to this line end; nothing after it is read.
    if (byte == endOfFile || (byte == carriageReturn && lastTaken_ != lineFeed)) {
      ended_ = true;
    } else if (byte != nul) {
      if (line_.size() < mapLineKept) line_ += byte;
      lastTaken_ = byte;
    }
    return !ended_;
  }

  std::string& line() { return line_; }

 private:
  std::string line_;
  char lastTaken_ = nul;  // the last byte of the line, kept or not
  std::size_t bytesRead_ = 0;
  bool ended_ = false;
};

void failOnEmptyFile(char firstByte, bool fileIsEmpty) {
  if (fileIsEmpty || firstByte == endOfFile) throw Failure(failure::inputPastEnd);
}

}  // namespace

void writeMapFile(const std::string& name, const std::string& map) {
  if (map.size() != static_cast<std::size_t>(mapLength)) {
    throw std::invalid_argument("a map holds exactly 1840 characters");
  }
  writeWholeFile(name, bytesOf(map), WritePolicy::interactive, OldTail::keep);
}

std::string loadMapBlock(const std::string& name) {
  PosixFile file(name, OpenMode::readCreate);
  std::string block(mapLength, nul);
  // In sequence from the start, so that a pipe or a device is read like a file.
  file.read({reinterpret_cast<std::uint8_t*>(block.data()), block.size()});
  file.close();
  return block;
}

std::string loadMapLine(const std::string& name) {
  PosixFile file(name, OpenMode::readOnly);
  FirstLine builder;
  std::array<std::uint8_t, 4096> chunk{};
  bool first = true;
  bool reading = true;
  while (reading) {
    // Read in sequence, not by offset, so that a pipe or a device is read like a file.
    const std::size_t got = file.readSome(chunk);
    if (first) failOnEmptyFile(static_cast<char>(chunk[0]), got == 0);
    first = false;
    for (std::size_t k = 0; k < got && reading; ++k) {
      reading = builder.take(static_cast<char>(chunk[k]));
    }
    reading = reading && got > 0;
  }
  file.close();
  return std::move(builder.line());
}

std::string firstMapLine(const std::string& bytes) {
  failOnEmptyFile(bytes.empty() ? nul : bytes.front(), bytes.empty());
  FirstLine builder;
  for (const char byte : bytes) {
    if (!builder.take(byte)) break;
  }
  return std::move(builder.line());
}

}  // namespace tavo
