/*
 * Writes the world to a numbered file unless it still matches what start-up made. rescueWorld asks
 * isStartUpWorld first, then turns success, a Failure or exhausted memory during the writing into
 * a line of text, so neither error reaches its caller as an exception.
 */
#include "simulator/runfiles/rescue.h"

#include <algorithm>
#include <new>
#include <vector>

#include "shared/failures.h"
#include "shared/wholefile.h"
#include "simulator/core/statusimage.h"

namespace tavo {

bool isStartUpWorld(const World& world) {
  if (world.cycleNumber > 1 || world.mutationFrequency != 10) return false;
  if (world.map != std::string(std::size_t(world.size.positions()), '1')) return false;
  if (world.energy != World::filledEnergy(world.size)) return false;
  // Without an open gene store there are no genes to compare, so the checks above settle it.
  if (!world.currentGeneration.isOpen()) return true;
  for (int position = 1; position <= world.size.positions(); ++position) {
    const std::uint8_t* genes = world.currentGeneration.genes(position);
    if (std::any_of(genes, genes + geneCount, [](std::uint8_t gene) { return gene != 0; }))
      return false;
  }
  return true;
}

std::string writeRescueFile(const World& world) {
  std::vector<std::uint8_t> image;
  encodeStatus(savedWorldOf(world), image);
  return writeNumberedFile("tavo-redning", ".sav", image);
}

std::string rescueWorld(const World& world) {
  if (isStartUpWorld(world)) return {};
  try {
    return "Verden er lagret i " + writeRescueFile(world);
  } catch (const Failure&) {
  } catch (const std::bad_alloc&) {
  }
  return "Verden kunne ikke lagres.";
}

}  // namespace tavo
