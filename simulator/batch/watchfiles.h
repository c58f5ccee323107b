#pragma once
// The files a watched run (`tavo batch --watch DIR`) keeps in DIR for a viewer, each replaced
// whole at most every --watch-every milliseconds of wall time and once more at the end:
//
//   state.json    the run's facts: seed, cycle, individuals, species, cycles a second, cycles
//                 and seconds left, finished or not (and how it ended), the map's rows and
//                 columns, the wall time of the write and the pace of the writes
//   map.bin       rows x columns positions in order, two bytes each as a PC's text screen holds
//                 them: the symbol (code page 865) and the colour, background * 16 + foreground,
//                 drawn by the interactive map's rule
//   series.csv    the log's values at the sampled cycles, in the log's CSV form
//   clades.json   the largest clades at the same cycles, while a lineage is kept
//
// The run opens no socket and starts no thread for them, and nothing it does depends on them:
// its own outputs are the same bytes with and without --watch.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/batch/outputs.h"
#include "simulator/batch/watchsamples.h"
#include "simulator/core/engine.h"
#include "simulator/core/world.h"

namespace tavo {

// What state.json says besides the world's own counts.
struct WatchFacts {
  std::string seed;  // as the summary line shows it
  std::uint64_t cyclesDone = 0;
  std::uint64_t cyclesTotal = 0;
  double seconds = 0;  // since the run began
  bool finished = false;
  std::string end;  // with finished: "done", "extinct", "stopped", "signal", "failure"
  std::uint64_t everyMs = 500;
  std::int64_t updatedMs = 0;  // the write's wall time, milliseconds since 1970
};

std::string watchStateJson(World& world, const WatchFacts& facts);

// The map as map.bin holds it.
std::vector<std::uint8_t> watchMapBytes(World& world);

class WatchFiles {
 public:
  // Makes DIR when it is missing and holds its lock for the run (Refusal when another run
  // watches into it); a failure is the folder's.
  WatchFiles(const std::string& folder, std::uint64_t everyMs, std::string seed);

  // After each cycle: a sample when one is due, the files when their time has come.
  void afterCycle(World& world, const CycleReport& report, std::uint64_t cyclesDone,
                  std::uint64_t cyclesTotal);
  // At the end of the run, whatever ended it.
  void finish(World& world, std::uint64_t cyclesDone, const std::string& end);

 private:
  void write(World& world, WatchFacts facts);
  void writeFiles(World& world, const WatchFacts& facts);

  std::string folder_;
  std::chrono::milliseconds every_;
  WatchFacts facts_;
  ReplaceLock lock_;
  WatchSamples series_;
  // The clades cost more the more taxa the lineage holds: fewer of them.
  WatchSamples clades_{512, 4};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point nextWrite_{};
  bool stopped_ = false;  // a write failed: said once, and the run goes on unwatched
};

}  // namespace tavo
