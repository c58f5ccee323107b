#pragma once
// How the command lines of tavo and tavo analyze refuse a value: a bad value names its option,
// and CLI11 reports it like its own errors, with the usage status 2.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "shared/numbers.h"

namespace tavo {

struct UsageError : CLI::ParseError {
  explicit UsageError(const std::string& message) : CLI::ParseError("UsageError", message, 2) {}
};
struct BadValue : UsageError {
  BadValue(const std::string& option, const std::string& value)
      : UsageError("invalid value for " + option + ": '" + value + "'") {}
};

// The whole number `text` of `option`, from `smallest` to `largest`.
inline std::uint64_t numberFor(const std::string& option, const std::string& text,
                               std::uint64_t smallest, std::uint64_t largest) {
  const std::optional<std::uint64_t> value = decimalNumber(text, largest);
  if (!value || *value < smallest) throw BadValue(option, text);
  return *value;
}

}  // namespace tavo
