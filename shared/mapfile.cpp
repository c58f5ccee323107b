#include "shared/mapfile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "shared/bytes.h"
#include "shared/failures.h"
#include "shared/numbers.h"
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

// The first line by the line rule, also of an empty file.
std::string lineOf(const std::string& bytes) {
  FirstLine builder;
  for (const char byte : bytes) {
    if (!builder.take(byte)) break;
  }
  return std::move(builder.line());
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A map file's lines as the form in rows takes them: ended by LF, a CR before the LF dropped;
// the last line may be unended.
struct Rows {
  std::vector<std::string_view> lines;
  std::size_t shortest = 0;
  std::size_t longest = 0;
  bool allDigits = true;

  explicit Rows(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t end = bytes.find(lineFeed);
      std::string_view line = bytes.substr(0, end);
      bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
      if (end != std::string_view::npos && line.ends_with(carriageReturn)) line.remove_suffix(1);
      lines.push_back(line);
    }
    if (lines.empty()) return;
    shortest = lines.front().size();
    for (const std::string_view line : lines) {
      shortest = std::min(shortest, line.size());
      longest = std::max(longest, line.size());
      allDigits = allDigits && std::all_of(line.begin(), line.end(), isDigit);
    }
  }

  bool fit(WorldSize size) const {
    return lines.size() == std::size_t(size.rows) && shortest == std::size_t(size.columns) &&
           longest == shortest;
  }
  // A map in rows for some world: two lines or more, each of the same count of digits.
  bool areAMap() const { return lines.size() >= 2 && shortest == longest && allDigits; }

  std::string joined() const {
    std::string terrain;
    terrain.reserve(lines.size() * longest);
    for (const std::string_view line : lines) terrain += line;
    return terrain;
  }
};

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "a world of 5x9 takes 5 lines of 9 digits"
std::string whatTheWorldTakes(WorldSize size) {
  std::string takes = "a world of " + worldSizeText(size) + " takes ";
  if (size.isClassic()) takes += "a classic map (a line of " + std::to_string(mapLength) + ") or ";
  return takes + plural(std::size_t(size.rows), "line", "lines") + " of " +
         plural(std::size_t(size.columns), "digit", "digits");
}

// "a map of 4 lines of 9 characters", "a map of 5 lines of 8 to 9 characters"
std::string shapeText(const Rows& rows) {
  std::string shape = "a map of " + plural(rows.lines.size(), "line", "lines");
  if (rows.lines.empty()) return shape;
  shape += " of ";
  if (rows.shortest != rows.longest) shape += std::to_string(rows.shortest) + " to ";
  return shape + plural(rows.longest, "character", "characters");
}

// The first character that is not a digit, as "line L, column C holds ...".
std::string firstNonDigit(const Rows& rows) {
  for (std::size_t line = 0; line < rows.lines.size(); ++line) {
    const std::string_view text = rows.lines[line];
    const auto at = std::find_if_not(text.begin(), text.end(), isDigit);
    if (at == text.end()) continue;
    const auto byte = static_cast<unsigned char>(*at);
    char shown[16];
    std::snprintf(shown, sizeof shown, byte > ' ' && byte < 0x7f ? "'%c'" : "byte %u", byte);
    return "line " + std::to_string(line + 1) + ", column " +
           std::to_string(at - text.begin() + 1) + " holds " + shown + ", not a digit 0 to 9";
  }
  return {};
}

}  // namespace

void writeMapFile(const std::string& name, const std::string& map) {
  if (map.size() != static_cast<std::size_t>(mapLength)) {
    throw std::invalid_argument("a map holds exactly " + std::to_string(mapLength) + " characters");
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
  return lineOf(bytes);
}

std::string terrainFor(const std::string& bytes, WorldSize size) {
  const Rows rows(bytes);
  if (size.isClassic()) {
    std::string line = firstMapLine(bytes);
    if (line.size() == std::size_t(mapLength) || !rows.areAMap()) return line;
    if (rows.fit(size)) return rows.joined();
    throw MapShapeError(shapeText(rows) + "; " + whatTheWorldTakes(size));
  }
  if (!rows.fit(size)) {
    const bool classic = lineOf(bytes).size() == std::size_t(mapLength);
    throw MapShapeError((classic ? "a classic map (a line of " + std::to_string(mapLength) + ")"
                                 : shapeText(rows)) +
                        "; " + whatTheWorldTakes(size));
  }
  if (!rows.allDigits) throw MapShapeError(firstNonDigit(rows));
  return rows.joined();
}

std::optional<std::string> terrainFault(std::string_view terrain, WorldSize size) {
  if (size.isClassic()) return std::nullopt;
  const auto positions = std::size_t(size.positions());
  if (terrain.size() != positions)
    return "the terrain of a world of " + worldSizeText(size) + " is " + std::to_string(positions) +
           " digits, not " + std::to_string(terrain.size());
  if (!std::all_of(terrain.begin(), terrain.end(), isDigit))
    return "the terrain of a world of " + worldSizeText(size) + " is digits 0 to 9 only";
  return std::nullopt;
}

}  // namespace tavo
