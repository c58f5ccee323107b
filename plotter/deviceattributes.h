#pragma once
// Asking a terminal whether it shows sixels: the primary device attributes query, ESC [ c,
// which terminals answer with ESC [ ? P1 ; P2 ; ... c, a 4 among the parameters meaning sixel
// graphics; and how large a sixel picture may be: XTSMGRAPHICS, ESC [ ? 2 ; 1 ; 0 S, answered
// with ESC [ ? 2 ; 0 ; W ; H S (another second number: it cannot say), which terminals that do
// not know it pass over. Sent before the device attributes query, its answer comes before that
// one, so that the wait for both ends with the answer every terminal gives. The answers come
// in among the keys the user types, and may come late: the separator takes them out of the
// typed bytes wherever they arrive, so that they are never taken for keys.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

inline constexpr std::string_view deviceAttributesQuery = "\x1b[c";
inline constexpr std::string_view sixelGeometryQuery = "\x1b[?2;1;0S";

// Whether the answer's parameters include sixel graphics.
bool saysSixel(const std::vector<int>& parameters);

// The largest sixel picture the terminal takes, in its pixels.
struct PictureLimit {
  int width = 0;
  int height = 0;
  bool operator==(const PictureLimit&) const = default;
};

// What an answer to the XTSMGRAPHICS query says, when it says a size.
std::optional<PictureLimit> sixelLimitOf(const std::vector<int>& parameters);

class AnswerSeparator {
 public:
  // The typed bytes less the first answer among them. The start of an answer at their end is
  // held back until the rest comes.
  std::string keysOf(std::string_view bytes);
  // What is held back, as keys: nothing more came, so it was not the answer after all.
  std::string release();
  bool holding() const { return !held_.empty(); }

  // The device attributes answer's parameters, once it came; after it, every byte is a key.
  const std::optional<std::vector<int>>& answer() const { return answer_; }
  // The XTSMGRAPHICS answer's parameters, when it came before that.
  const std::optional<std::vector<int>>& graphicsAnswer() const { return graphicsAnswer_; }

 private:
  std::string held_;
  std::optional<std::vector<int>> answer_;
  std::optional<std::vector<int>> graphicsAnswer_;
};

}  // namespace tavo
