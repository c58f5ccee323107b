/*
 * Joins the arguments into one tail and then matches the option against that whole text, not word
 * by word.
 */
#include "mapeditor/commandtail.h"

namespace tavo {

std::string commandTail(std::span<const std::string_view> arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

TailOption tailOption(std::string_view tail) {
  const std::size_t start = tail.find_first_not_of(' ');
  // An empty or all-blank tail gives npos, and substr(npos) would throw; it becomes an empty text
  // instead, which matches no option.
  std::string upper{start == std::string_view::npos ? std::string_view{} : tail.substr(start)};
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "LCD") return TailOption::lcd;
  if (upper == "/?" || upper == "--HELP") return TailOption::help;
  return TailOption::none;
}

std::array<std::string_view, 3> helpLines() { return {"Karttegner for TAVO.", "", "av Lidvang."}; }

}  // namespace tavo
