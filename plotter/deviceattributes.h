#pragma once
// Asking a terminal whether it shows sixels: the primary device attributes query, ESC [ c,
// which terminals answer with ESC [ ? P1 ; P2 ; ... c, a 4 among the parameters meaning sixel
// graphics. The answer comes in among the keys the user types, and may come late: the
// separator takes it out of the typed bytes wherever it arrives, so that it is never taken for
// a key.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

inline constexpr std::string_view deviceAttributesQuery = "\x1b[c";

// Whether the answer's parameters include sixel graphics.
bool saysSixel(const std::vector<int>& parameters);

class AnswerSeparator {
 public:
  // The typed bytes less the first answer among them. The start of an answer at their end is
  // held back until the rest comes.
  std::string keysOf(std::string_view bytes);
  // What is held back, as keys: nothing more came, so it was not the answer after all.
  std::string release();
  bool holding() const { return !held_.empty(); }

  // The answer's parameters, once it came.
  const std::optional<std::vector<int>>& answer() const { return answer_; }

 private:
  std::string held_;
  std::optional<std::vector<int>> answer_;
};

}  // namespace tavo
