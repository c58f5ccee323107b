#pragma once
// The editor's command line, read as one text the way the user typed it after the program name.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

enum class TailOption { none, lcd, help };

// The arguments joined by single blanks.
std::string commandTail(std::span<const std::string_view> arguments);

// Leading blanks are skipped and a to z taken as A to Z; the rest must match an option exactly,
// trailing blanks included, so "LCD /?" is no option at all.
TailOption tailOption(std::string_view tail);

// The three lines shown for "/?", code page 865, without their line ends.
std::array<std::string_view, 3> helpLines();

}  // namespace tavo
