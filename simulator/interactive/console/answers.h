#pragma once
// The answers to the console's J/N questions.

#include <string_view>

namespace tavo {

// Yes is "J" or "j" and nothing else; any other answer, an empty one too, is no.
inline bool answeredYes(std::string_view answer) { return answer == "j" || answer == "J"; }

}  // namespace tavo
