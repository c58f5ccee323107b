#pragma once
// A genome as the assays' tables and options write it: 40 hexadecimal digits, two for each gene
// from gene 1 on.

#include <optional>
#include <string>
#include <string_view>

#include "shared/basictypes.h"

namespace tavo {

std::optional<GeneRecord> genesFromHex(std::string_view text);
std::string hexOfGenes(const GeneRecord& genes);

}  // namespace tavo
