#include "plotter/deviceattributes.h"

#include <algorithm>
#include <utility>

namespace tavo {

namespace {

constexpr std::string_view answerStart = "\x1b[?";
// More parameter bytes than any terminal sends: what runs longer is typed text.
constexpr std::size_t longestAnswer = 64;

enum class Match { answer, beginning, none };

// Whether `text` begins with an answer (whose length is then `length`), or is all the
// beginning of one: the device attributes' ending in 'c', XTSMGRAPHICS's in 'S'.
Match matchAt(std::string_view text, std::size_t& length) {
  const std::size_t common = std::min(text.size(), answerStart.size());
  if (text.substr(0, common) != answerStart.substr(0, common)) return Match::none;
  for (std::size_t at = answerStart.size(); at < text.size(); ++at) {
    const char c = text[at];
    if ((c == 'c' || c == 'S') && at > answerStart.size()) {
      length = at + 1;
      return Match::answer;
    }
    if ((c < '0' || c > '9') && c != ';') return Match::none;
    if (at >= longestAnswer) return Match::none;
  }
  return Match::beginning;
}

std::vector<int> parametersOf(std::string_view text) {
  // Starting from one 0 makes an empty parameter read as 0: "62;;4" gives 62, 0, 4.
  std::vector<int> parameters{0};
  for (const char c : text) {
    if (c == ';') {
      parameters.push_back(0);
    } else {
      // Capped after every digit, so that a long run of them cannot overflow: the largest value
      // computed is 65536 * 10 + 9.
      parameters.back() = std::min(parameters.back() * 10 + (c - '0'), 1 << 16);
    }
  }
  return parameters;
}

}  // namespace

bool saysSixel(const std::vector<int>& parameters) {
  return std::find(parameters.begin(), parameters.end(), 4) != parameters.end();
}

std::optional<PictureLimit> sixelLimitOf(const std::vector<int>& parameters) {
  // Item 2 (sixel geometry), status 0 (success), then the width and height.
  if (parameters.size() < 4 || parameters[0] != 2 || parameters[1] != 0) return std::nullopt;
  if (parameters[2] <= 0 || parameters[3] <= 0) return std::nullopt;
  return PictureLimit{parameters[2], parameters[3]};
}

std::string AnswerSeparator::keysOf(std::string_view bytes) {
  std::string text = held_ + std::string(bytes);
  held_.clear();
  if (answer_) return text;
  std::string keys;
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::size_t length = 0;
    const Match match =
        text[at] == '\x1b' ? matchAt(std::string_view(text).substr(at), length) : Match::none;
    if (match == Match::answer) {
      std::vector<int> parameters = parametersOf(
          std::string_view(text).substr(at + answerStart.size(), length - answerStart.size() - 1));
      if (text[at + length - 1] == 'S') {
        if (!graphicsAnswer_) graphicsAnswer_ = std::move(parameters);
        at += length - 1;
        continue;
      }
      answer_ = std::move(parameters);
      return keys + text.substr(at + length);
    }
    if (match == Match::beginning) {
      held_ = text.substr(at);
      return keys;
    }
    keys += text[at];
  }
  return keys;
}

std::string AnswerSeparator::release() {
  std::string keys;
  keys.swap(held_);
  return keys;
}

}  // namespace tavo
