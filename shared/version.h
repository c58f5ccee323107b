#pragma once
// The suite's version, set once in CMake, and the line every program's --version prints.

#include <string>
#include <string_view>

namespace tavo {

#ifndef TAVO_VERSION
#define TAVO_VERSION "0.0.0"
#endif

inline constexpr std::string_view suiteVersion = TAVO_VERSION;

// "tavoedit (tavo) 1.1.0", the form GNU tools use.
inline std::string versionLine(std::string_view program) {
  return std::string(program) + " (tavo) " + std::string(suiteVersion);
}

}  // namespace tavo
