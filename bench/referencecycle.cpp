#include "bench/referencecycle.h"

#include <array>

#include "simulator/core/statusimage.h"

namespace tavo::reference {

namespace {

// Gene bytes are numbered 1 to 20, positions 1 to rows x columns, as the rules number them.
int gene(const GeneRecord& genes, int number) { return genes[std::size_t(number - 1)]; }
void setGene(GeneRecord& genes, int number, int value) {
  genes[std::size_t(number - 1)] = std::uint8_t(value);
}

int positionsOf(const ReferenceWorld& world) { return world.rows * world.columns; }
int rowOf(const ReferenceWorld& world, int position) { return (position - 1) / world.columns + 1; }
int columnOf(const ReferenceWorld& world, int position) {
  return (position - 1) % world.columns + 1;
}

// The terrain character of position n; a position beyond the end of a shorter map has none.
char terrainCharacter(const std::string& map, int position) {
  if (std::size_t(position) > map.size()) return '\0';
  return map[std::size_t(position - 1)];
}

// A digit's value; any other character, and no character, is terrain 0.
int terrainValue(char terrain) {
  if (terrain >= '0' && terrain <= '9') return terrain - '0';
  return 0;
}

void removeCell(ReferenceWorld& world, int position) {
  world.nextGeneration[std::size_t(position - 1)] = GeneRecord{};
}

// The value a mutating gene takes.
int drawMutatedGene(ReferenceWorld& world, int number) {
  if (number <= 8) return world.random.draw(0, 1);     // tolerance
  if (number == 9) return world.random.draw(1, 50);    // metabolism
  if (number == 10) return world.random.draw(1, 100);  // reproduction
  if (number == 11) return world.random.draw(1, 100);  // death
  if (number == 12) return world.random.draw(0, 7);    // terrain left behind
  return world.random.draw(1, 15);                     // terrain costs
}

void copyOrMutate(ReferenceWorld& world, const GeneRecord& parent, GeneRecord& child, int number) {
  const int m = world.random.draw(1, 1000);
  if (m < world.mutationFrequency) {
    setGene(child, number, drawMutatedGene(world, number));
  } else {
    setGene(child, number, gene(parent, number));
  }
}

void reproduce(ReferenceWorld& world, int p, const GeneRecord& parent) {
  // The neighbours left, right, up and down (direction codes 0 to 3), each flagged when it
  // exists and is empty in the current generation.
  const int r = rowOf(world, p);
  const int k = columnOf(world, p);
  const int w = world.columns;
  std::array<int, 4> neighbour = {p - 1, p + 1, p - w, p + w};
  std::array<bool, 4> flag = {false, false, false, false};
  if (k > 1 && geneSum(world, p - 1) == 0) flag[0] = true;
  if (k < w && geneSum(world, p + 1) == 0) flag[1] = true;
  if (r > 1 && geneSum(world, p - w) == 0) flag[2] = true;
  if (r < world.rows && geneSum(world, p + w) == 0) flag[3] = true;
  // Without a free neighbour the child would be discarded: it is not built, and costs no draws.
  if (!flag[0] && !flag[1] && !flag[2] && !flag[3]) return;

  GeneRecord child{};
  for (int number = 1; number <= 12; ++number) copyOrMutate(world, parent, child, number);
  const int t = gene(child, 12);
  for (int j = 1; j <= 8; ++j) {
    if (gene(child, j) == 1 && t == j - 1) setGene(child, j, 0);
  }
  for (int number = 13; number <= 20; ++number) copyOrMutate(world, parent, child, number);

  for (;;) {
    const int direction = world.random.draw(0, 3);
    if (flag[std::size_t(direction)]) {
      world.nextGeneration[std::size_t(neighbour[std::size_t(direction)] - 1)] = child;
      return;
    }
  }
}

void processPosition(ReferenceWorld& world, int n) {
  const char terrain = terrainCharacter(world.map, n);
  const int d = terrainValue(terrain);
  if (geneSum(world, n) == 0) return;
  const GeneRecord g = world.currentGeneration[std::size_t(n - 1)];

  // Terrain tolerance. The digits 8 and 9 have no tolerance gene; the program lets no cell
  // live on them, and so does this cycle.
  if (terrain >= '0' && terrain <= '7' && gene(g, d + 1) == 0) {
    removeCell(world, n);
    return;
  }
  if (terrain == '8' || terrain == '9') {
    removeCell(world, n);
    return;
  }

  // Energy, and starvation when the cost is not smaller than the energy.
  const std::int64_t e = world.energy[std::size_t(n - 1)];
  const std::int64_t c = std::int64_t{gene(g, 9)} * gene(g, 13 + d);
  if (e - c > 0) {
    world.energy[std::size_t(n - 1)] = std::uint8_t(e - c);
  } else {
    // A map shorter than the position has no character to replace.
    if (std::size_t(n) <= world.nextMap.size())
      world.nextMap[std::size_t(n - 1)] = char('0' + gene(g, 12) % 10);
    world.energy[std::size_t(n - 1)] = 255;
    removeCell(world, n);
    return;
  }

  // Death by chance, else perhaps a child.
  const int r1 = world.random.draw(1, 100);
  if (r1 < gene(g, 11)) {
    removeCell(world, n);
    return;
  }
  const int r2 = world.random.draw(1, 100);
  if (r2 < gene(g, 10)) reproduce(world, n, g);
}

}  // namespace

int geneSum(const ReferenceWorld& world, int position) {
  const GeneRecord& genes = world.currentGeneration[std::size_t(position - 1)];
  int s = 0;
  for (int k = 1; k <= 20; ++k) {
    s += gene(genes, k);
    if (s > 255) s -= 255;
  }
  return s;
}

ReferenceWorld::ReferenceWorld(int rowCount, int columnCount)
    : rows(rowCount),
      columns(columnCount),
      currentGeneration(std::size_t(rowCount * columnCount)),
      nextGeneration(std::size_t(rowCount * columnCount)),
      map(std::size_t(rowCount * columnCount), '1'),
      energy(std::size_t(rowCount * columnCount), 255) {}

ReferenceWorld referenceWorldOf(const SavedWorld& saved, RandomSource random) {
  ReferenceWorld world(classicRows, classicColumns);
  for (int n = 1; n <= positionsOf(world); ++n) {
    world.currentGeneration[std::size_t(n - 1)] = saved.genes[std::size_t(n - 1)];
    world.nextGeneration[std::size_t(n - 1)] = saved.genes[std::size_t(n - 1)];
  }
  world.map = saved.map;
  world.energy = saved.energy;
  world.mutationFrequency = saved.mutationFrequency;
  world.cycleNumber = saved.cycleNumber == 0 ? 1 : saved.cycleNumber;
  world.random = std::move(random);
  return world;
}

void runReferenceCycle(ReferenceWorld& world) {
  world.nextMap = world.map;
  for (int n = 1; n <= positionsOf(world); ++n) processPosition(world, n);
  world.currentGeneration = world.nextGeneration;
  world.cycleNumber += 1;
  world.map = world.nextMap;
}

}  // namespace tavo::reference
