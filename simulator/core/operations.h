#pragma once
// What changes a world between cycles, one operation for each change, called alike by the
// operator's console, batch runs and tests. Between cycles both generations hold the same
// records, and every operation keeps it so; the lineage, when one is kept, follows, and so does
// individualCount: after any operation it counts the cells that stand (a front end that shows
// an older count keeps its own).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "shared/basictypes.h"
#include "shared/random.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/world.h"

namespace tavo {

// The cell at `position` from now on, in both generations (the empty record removes the cell
// that stood there).
void placeCell(World& world, int position, const GeneRecord& genes);

// The terrain in force from the next cycle on, as it is: its length and characters are not
// checked (a character that is no digit is terrain 0, a position beyond its end too).
void setTerrain(World& world, std::string map);

void setMutationFrequency(World& world, std::int16_t frequency);

// Every cell removed, each as a placed empty record removes it (it leaves its taxon); the
// terrain, energies, cycle number and mutation frequency stay.
void clearWorld(World& world);

// The cycles a world at `counter` may still run: the counter ends at the largest cycle number,
// which every reader of a saved world takes.
constexpr std::uint64_t cyclesLeftFrom(std::uint64_t counter) {
  return largestCycle - std::min(firstCycleAt(counter), largestCycle);
}
// "from cycle C at most N cycles can be counted": why a run of more cycles is refused.
std::string tooManyCycles(std::uint64_t counter);

// A run begins: a world at cycle 0 now stands at cycle 1, the number of its first cycle. True
// when it stood at 0, so that a front end acts the events of cycle 1 after those of cycle 0.
bool startRun(World& world);

// Where a run's draws come from once a saved world is applied.
enum class DrawsAfterLoad {
  asBefore,        // the run's own draws go on: the clock's, or its seeded generator's
  savedGenerator,  // the file's generator resumes the run it was saved from
  givenSeed,       // PCG32 from the seed the run was given
  clockSeed,       // PCG32 from a seed taken from the clock, which the run shows
};
// Who loads: the operator's H, or a batch run's --load (and the Python module's load).
enum class Loader { console, batch };
// The rule for every front end: the console keeps to the run's own draws unless the run is
// seeded and the file has a generator; a batch run takes its seed, else the file's generator,
// else a seed from the clock.
DrawsAfterLoad drawsAfterLoad(Loader loader, bool seedGiven, bool fileHasGenerator);

// Who loads, with what seed: the console's is the run's own (a seeded run counts as given
// one), a batch run's and the Python module's the one they were given.
struct LoadRequest {
  Loader loader = Loader::console;
  std::optional<std::uint64_t> seed;
  std::string file;  // the name the warning gives the file
};

// What a load did to the run's draws.
struct LoadedDraws {
  DrawsAfterLoad draws = DrawsAfterLoad::asBefore;
  // The seed the draws start from anew (a given seed, or the clock's); none when they go on.
  std::optional<std::uint64_t> seed;
  // "FILE: the generator record is damaged; seeded anew with N": the file meant to resume its
  // run's draws and cannot, which the user is told.
  std::optional<std::string> warning;
};

// Where a seed comes from when none is given: the clock, but a test's own for the tests.
using ClockSeed = std::uint64_t (*)();

// The run's draws from PCG32 seeded with `seed`, else with a seed from the clock; returns the
// seed, which the run shows so that it can be repeated.
std::uint64_t seedRun(World& world, std::optional<std::uint64_t> seed,
                      ClockSeed clockSeed = seedFromClock);

// The saved world in place of the world's own, and its draws as drawsAfterLoad says for the
// loader. The world keeps its lineage from the file (or founds new roots) when it keeps one.
LoadedDraws applySavedWorld(World& world, const SavedWorld& saved, const LoadRequest& request = {},
                            ClockSeed clockSeed = seedFromClock);

}  // namespace tavo
