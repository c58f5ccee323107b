#include "simulator/batch/watchfiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "shared/bytes.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/signals.h"
#include "shared/wholefile.h"
#include "simulator/core/census.h"
#include "simulator/interactive/drawingrule.h"

namespace tavo {

namespace {

// The largest clades each sample keeps: what a viewer can tell apart by colour.
constexpr std::size_t cladesShown = 12;

std::int64_t wallTimeMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void writeText(const std::string& path, const std::string& text) {
  writeWholeFile(path, bytesOf(text), WritePolicy::live);
}

// The watch's own census leaves the species tally as it found it: a tally it brought up to date
// would be kept so by every later cycle's commit, a cost the run does not pay unwatched (with
// no log and no progress bar). Counting afresh at each sample and write costs far less.
template <typename Count>
auto withoutKeepingSpecies(World& world, Count count) {
  const std::uint64_t version = world.speciesVersion;
  auto counted = count();
  world.speciesVersion = version;
  return counted;
}

}  // namespace

std::string watchStateJson(World& world, const WatchFacts& facts) {
  const double rate = facts.seconds > 0 ? static_cast<double>(facts.cyclesDone) / facts.seconds : 0;
  const std::uint64_t left =
      facts.cyclesTotal > facts.cyclesDone ? facts.cyclesTotal - facts.cyclesDone : 0;
  nlohmann::ordered_json state;
  state["seed"] = facts.seed;
  state["cycle"] = static_cast<std::uint64_t>(world.cycleNumber);
  state["individuals"] = world.individualCount;
  state["species"] = withoutKeepingSpecies(world, [&] { return CountSpecies(world); });
  state["rate"] = rate;
  state["cycles_done"] = facts.cyclesDone;
  state["cycles_left"] = facts.finished ? 0 : left;
  if (facts.finished)
    state["seconds_left"] = 0.0;
  else if (rate > 0)
    state["seconds_left"] = static_cast<double>(left) / rate;
  else
    state["seconds_left"] = nullptr;
  state["finished"] = facts.finished;
  state["end"] = facts.finished ? nlohmann::ordered_json(facts.end) : nullptr;
  state["rows"] = world.size.rows;
  state["columns"] = world.size.columns;
  state["lineage"] = world.lineage.has_value();
  state["updated_ms"] = facts.updatedMs;
  state["every_ms"] = facts.everyMs;
  return state.dump() + "\n";
}

std::vector<std::uint8_t> watchMapBytes(World& world) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t(world.size.positions()) * 2);
  for (int position = 1; position <= world.size.positions(); ++position) {
    const int sum = geneSum(world, position);
    bytes.push_back(cellSymbol(sum));
    bytes.push_back(
        static_cast<std::uint8_t>(terrainValue(world.map, position) * 16 + cellColour(sum)));
  }
  return bytes;
}

WatchFiles::WatchFiles(const std::string& folder, std::uint64_t everyMs, std::string seed)
    : folder_(folder), every_(everyMs) {
  withFile(folder, [&] {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) throwErrno(errno, folder);
  });
  lock_ = withFile(folder_ + "/state.json", [&] { return ReplaceLock(folder_ + "/state.json"); });
  facts_.seed = std::move(seed);
  facts_.everyMs = everyMs;
}

void WatchFiles::afterCycle(World& world, const CycleReport& report, std::uint64_t cyclesDone,
                            std::uint64_t cyclesTotal) {
  if (stopped_) return;
  facts_.cyclesTotal = cyclesTotal;
  const bool series = series_.due(cyclesDone);
  const bool clades = world.lineage && clades_.due(cyclesDone);
  if (series || clades) {
    WatchSample sample{cyclesDone,
                       report.statistics
                           ? *report.statistics
                           : withoutKeepingSpecies(world, [&] { return takeStatistics(world); }),
                       {}};
    if (clades) {
      sample.clades = largestClades(*world.lineage, cladesShown);
      clades_.add(sample);
    }
    if (series) series_.add(std::move(sample));
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < nextWrite_) return;
  nextWrite_ = now + every_;
  WatchFacts facts = facts_;
  facts.cyclesDone = cyclesDone;
  write(world, facts);
}

void WatchFiles::finish(World& world, std::uint64_t cyclesDone, const std::string& end) {
  if (stopped_) return;
  WatchFacts facts = facts_;
  facts.cyclesDone = cyclesDone;
  facts.finished = true;
  facts.end = end;
  write(world, facts);
}

void WatchFiles::write(World& world, WatchFacts facts) {
  facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  facts.updatedMs = wallTimeMs();
  try {
    writeFiles(world, facts);
  } catch (const Failure& failure) {
    // What a viewer sees is not worth the run: it goes on, unwatched, and says so once.
    std::fprintf(stderr, "tavo batch: %s: %s; the run goes on unwatched\n", folder_.c_str(),
                 failureLine(failure.code()).c_str());
    stopped_ = true;
  } catch (const Interrupted&) {
    stopped_ = true;  // the run's own check of the signal ends it
  }
}

// The state goes last: a viewer that sees a new state finds the map and series of that moment.
void WatchFiles::writeFiles(World& world, const WatchFacts& facts) {
  writeWholeFile(folder_ + "/map.bin", watchMapBytes(world), WritePolicy::live);
  writeText(folder_ + "/series.csv", seriesCsv(series_));
  if (world.lineage) writeText(folder_ + "/clades.json", cladesJson(clades_));
  writeText(folder_ + "/state.json", watchStateJson(world, facts));
  series_.written();
  clades_.written();
}

}  // namespace tavo
