#pragma once
// The names of the files a run writes at a cycle (a save an events file asks for, a population
// snapshot): `{cycle}` in the name given stands for the cycle's number.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavo {

// The name with every `{cycle}` replaced by the cycle number.
std::string nameForCycle(std::string_view name, std::uint64_t cycle);

}  // namespace tavo
