/*
 * Converts a genome to hexadecimal text and back, high digit first, so that 1f is a gene of 31.
 * Reading takes either case and writing gives lower case.
 */
#include "simulator/analyze/genometext.h"

namespace tavo {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<GeneRecord> genesFromHex(std::string_view text) {
  // The exact length is required before indexing, so a prefix, a space or a missing digit refuses
  // the whole text.
  if (text.size() != 2 * geneCount) return std::nullopt;
  GeneRecord genes{};
  for (std::size_t k = 0; k < genes.size(); ++k) {
    const int high = hexDigit(text[2 * k]);
    const int low = hexDigit(text[2 * k + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    genes[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return genes;
}

std::string hexOfGenes(const GeneRecord& genes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t gene : genes) {
    text += digits[gene >> 4];
    text += digits[gene & 15];
  }
  return text;
}

}  // namespace tavo
