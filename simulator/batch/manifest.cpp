#include "simulator/batch/manifest.h"

#include <unistd.h>

#include <array>
#include <cstddef>
#include <ctime>
#include <nlohmann/json.hpp>

#include "shared/version.h"

namespace tavo {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0: no overlong form, no surrogate, nothing
// above U+10FFFF.
std::size_t utf8Length(const std::string& bytes, std::size_t at) {
  // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
  // break the range tests below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xbf;
  // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // The lead byte narrows the range of the second byte alone: e0 80 80 would be an overlong
    // form, and ed a0 80 would be the surrogate U+D800.
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    // f0 90 80 80 is U+10000, the first that needs four bytes, and f4 8f bf bf is U+10FFFF, the
    // last there is.
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // Must come before the bytes after the lead are read, as a text may end in the middle of a
  // sequence.
  if (at + length > bytes.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(i) & 0xc0) != 0x80) return 0;
  return length;
}

// A JSON string literal of the user's bytes (see the header).
std::string jsonLiteral(const std::string& bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string literal = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = utf8Length(bytes, at);
    if (length == 0 || byte < 0x20) {
      literal += length == 0 ? "\\udc" : "\\u00";
      literal += hex[byte >> 4];
      literal += hex[byte & 0xf];
      ++at;
      continue;
    }
    if (byte == '"' || byte == '\\') literal += '\\';
    literal.append(bytes, at, length);
    at += length;
  }
  return literal + "\"";
}

// The user's texts go into the record as stand-ins ("\u0001N\u0001" once dumped, which nothing
// else in the record can be), replaced by their literals after the dump.
class UserTexts {
 public:
  // Bytes that are not UTF-8 would make dump throw, and an escape put in beforehand would have its
  // backslash doubled. The number is the literal's index in literals_, so the first text becomes 0
  // between two \x01 bytes.
  std::string standIn(const std::string& bytes) {
    literals_.push_back(jsonLiteral(bytes));
    return "\x01" + std::to_string(literals_.size() - 1) + "\x01";
  }
  // One pass from the start, so that no literal put in is read again.
  std::string put(const std::string& dumped) const {
    // The quotes belong to the match, since the literal brings its own. A user's text cannot
    // imitate it, as none is in the dump yet.
    static const std::string opening = "\"\\u0001";
    static const std::string closing = "\\u0001\"";
    std::string text;
    std::size_t from = 0;
    for (std::size_t at = dumped.find(opening); at != std::string::npos;
         at = dumped.find(opening, from)) {
      const std::size_t digits = at + opening.size();
      const std::size_t end = dumped.find(closing, digits);
      text.append(dumped, from, at - from);
      text += literals_.at(std::stoul(dumped.substr(digits, end - digits)));
      from = end + closing.size();
    }
    return text.append(dumped, from);
  }

 private:
  std::vector<std::string> literals_;
};

std::string utcTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  // A time with a four-digit year takes 20 characters and the final null, well within the 32.
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text.data();
}

}  // namespace

std::string manifestText(const Manifest& manifest) {
  UserTexts user;
  const auto jsonText = [&](const std::string& bytes) { return user.standIn(bytes); };
  // The ordered kind keeps the keys as they are added below; the plain json type would sort them
  // by name.
  nlohmann::ordered_json record;
  record["program"] = "tavo batch";
  record["version"] = std::string(suiteVersion);
  nlohmann::ordered_json words = nlohmann::ordered_json::array();
  for (const std::string& word : manifest.commandLine) words.push_back(jsonText(word));
  record["command_line"] = words;
  record["seed"] = manifest.seed ? nlohmann::ordered_json(*manifest.seed) : nullptr;
  record["resumed_from"] =
      manifest.resumedFrom ? nlohmann::ordered_json(jsonText(*manifest.resumedFrom)) : nullptr;
  nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
  for (const ManifestInput& input : manifest.inputs) {
    // Braces that hold nothing but pairs with a string first are read by nlohmann as an object, so
    // each input becomes one object in the array.
    inputs.push_back({{"option", input.option},
                      {"file", jsonText(input.file)},
                      {"sha256", hexDigits(input.sha256)}});
  }
  record["inputs"] = inputs;
  record["first_cycle"] = manifest.firstCycle;
  record["last_cycle"] = manifest.lastCycle;
  record["summary"] = {
      {"cycles", manifest.cycles},
      {"seconds", manifest.seconds},
      {"rate", manifest.seconds > 0 ? static_cast<double>(manifest.cycles) / manifest.seconds : 0},
      {"individuals", manifest.individuals},
      {"species", manifest.species},
      {"extinct", manifest.extinct},
      {"stopped", manifest.stopped}};
  record["host"] = jsonText(manifest.host);
  record["started"] = utcTime(manifest.started);
  record["ended"] = utcTime(manifest.ended);
  record["finished"] = manifest.finished;
  // The swap has to follow the dump and every standIn call, since put looks up the literals by
  // their index.
  return user.put(record.dump(2)) + "\n";
}

std::string hostName() {
  std::array<char, 256> name{};
  // POSIX does not promise a final null when a name is cut to fit. Offering one byte less than the
  // zeroed array leaves one in place; a failed call gives an empty name.
  if (::gethostname(name.data(), name.size() - 1) != 0) return "";
  return name.data();
}

}  // namespace tavo
