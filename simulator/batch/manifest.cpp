/*
 * Turns a filled Manifest into indented JSON text and reads the machine's name for it.
 * manifestText adds the fields one after another, passes the command's words, the file names and
 * the host through jsonText and both times through utcTime, and returns the text without writing
 * it anywhere. No state is kept between calls, so the same Manifest can be turned into text again
 * as its figures change.
 */
#include "simulator/batch/manifest.h"

#include <unistd.h>

#include <array>
#include <ctime>
#include <nlohmann/json.hpp>

#include "shared/version.h"

namespace tavo {

namespace {

// JSON holds Unicode text, and a file name is bytes: valid UTF-8 stays as it is, any other byte
// becomes the character of the same number.
std::string jsonText(const std::string& bytes) {
  std::string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    // Bytes 0x80 to 0xc1 cannot begin a character. The length test comes before the loop, so a
    // sequence cut short by the end of the string is not read past it.
    bool valid = lead < 0x80 || (lead >= 0xc2 && lead <= 0xf4 && at + length <= bytes.size());
    for (std::size_t i = 1; valid && i < length; ++i)
      valid = (static_cast<unsigned char>(bytes[at + i]) & 0xc0) == 0x80;
    if (valid) {
      text.append(bytes, at, length);
      at += length;
    } else {
      // Two bytes carry the eight bits: 0xe9 becomes 0xc3 0xa9, which is U+00E9. Only one input
      // byte is used up, so the next one is tried as a lead byte again.
      text += static_cast<char>(0xc0 | (lead >> 6));
      text += static_cast<char>(0x80 | (lead & 0x3f));
      ++at;
    }
  }
  return text;
}

std::string utcTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text.data();
}

}  // namespace

std::string manifestText(const Manifest& manifest) {
  // The ordered kind keeps the order of insertion, so the order of these statements is the order
  // in the output.
  nlohmann::ordered_json record;
  record["program"] = "tavo batch";
  record["version"] = std::string(suiteVersion);
  nlohmann::ordered_json words = nlohmann::ordered_json::array();
  for (const std::string& word : manifest.commandLine) words.push_back(jsonText(word));
  record["command_line"] = words;
  // The optional is tested, not the number, so a seed of 0 is recorded as 0 and not as null.
  record["seed"] = manifest.seed ? nlohmann::ordered_json(*manifest.seed) : nullptr;
  record["resumed_from"] =
      manifest.resumedFrom ? nlohmann::ordered_json(jsonText(*manifest.resumedFrom)) : nullptr;
  nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
  for (const ManifestInput& input : manifest.inputs) {
    inputs.push_back({{"option", input.option},
                      {"file", jsonText(input.file)},
                      {"sha256", hexDigits(input.sha256)}});
  }
  record["inputs"] = inputs;
  record["first_cycle"] = manifest.firstCycle;
  record["last_cycle"] = manifest.lastCycle;
  // A run of no measurable time gets rate 0 instead of a division by zero; 1000 cycles in 0.05
  // seconds give 20000.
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
  return record.dump(2) + "\n";
}

std::string hostName() {
  std::array<char, 256> name{};
  // The last byte is held back and stays zero, so a name that fills the buffer still ends. On
  // failure the name is empty.
  if (::gethostname(name.data(), name.size() - 1) != 0) return "";
  return name.data();
}

}  // namespace tavo
