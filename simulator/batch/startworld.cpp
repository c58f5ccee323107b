#include "simulator/batch/startworld.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/appendlock.h"
#include "shared/basictypes.h"
#include "shared/bytes.h"
#include "shared/cellfile.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/inputfile.h"
#include "shared/mapfile.h"
#include "shared/numbers.h"
#include "shared/posixfile.h"
#include "shared/sha256.h"
#include "shared/signals.h"
#include "shared/wholefile.h"
#include "simulator/batch/batchlog.h"
#include "simulator/batch/lineageoutputs.h"
#include "simulator/batch/manifest.h"
#include "simulator/batch/outputs.h"
#include "simulator/batch/progress.h"
#include "simulator/batch/watchfiles.h"
#include "simulator/core/census.h"
#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"
#include "simulator/core/operations.h"
#include "simulator/core/sampling.h"
#include "simulator/core/statusimage.h"
#include "simulator/core/worldchange.h"
#include "simulator/events/eventactions.h"
#include "simulator/events/eventschedule.h"
#include "simulator/events/eventsfile.h"
#include "simulator/events/schedulestate.h"
#include "simulator/runfiles/cyclename.h"
#include "simulator/runfiles/rescue.h"
#include "simulator/runfiles/statusfile.h"
#include "simulator/runfiles/switchedlog.h"

namespace tavo::batch {

// The terrain of the --map file for a world of `size`; a map of another shape is refused.
std::string mapOf(const std::string& file, const Inputs& inputs, WorldSize size) {
  try {
    return withFile(file, [&] { return terrainFor(inputs.textOf(file), size); });
  } catch (const MapShapeError& error) {
    throw Refusal{file, error.what()};
  }
}

// The start-up world and its draws, then the inputs in the order a user would give them in the
// console. The world keeps its lineage when a lineage file or an event's condition (`lineage`)
// asks for it.
LoadedGenerator prepareWorld(World& world, const BatchOptions& options, const Inputs& inputs,
                             bool lineage) {
  useCompactGenerations(world);
  LoadedGenerator loaded;
  std::vector<std::uint8_t> savedLineage;
  if (options.load) {
    const std::optional<SavedWorld> saved = decodeStatus(inputs.of(*options.load));
    if (!saved) throw Refusal{*options.load, "not a valid status file"};
    loaded = {
        applyChange(world, change::LoadWorld{*saved, {Loader::batch, options.seed, *options.load}}),
        saved->schedule};
    savedLineage = saved->lineage;
  } else {
    loaded.draws.seed = seedRun(world, options.seed);
  }
  if (options.lineage.any() || lineage) startLineageOf(world, options, savedLineage);
  if (options.map) applyChange(world, change::SetTerrain{mapOf(*options.map, inputs, world.size)});
  for (const CellPlacement& cell : options.cells)
    applyChange(world, change::PlaceCell{world.size.positionAt(cell.row, cell.column),
                                         cellRecordOf(inputs.of(cell.file))});
  if (options.mutation) applyChange(world, change::SetMutation{*options.mutation});
  // A new world stays at cycle 0 until the events of that moment have acted.
  return loaded;
}

// The cycle number must be able to count every cycle asked for.
void requireCountableCycles(const World& world, const BatchOptions& options) {
  const auto counter = static_cast<std::uint64_t>(world.cycleNumber);
  if (options.cycles > cyclesLeftFrom(counter))
    throw Refusal{options.load.value_or("--cycles"), tooManyCycles(counter)};
}

std::string eventsTextOf(const BatchOptions& options, std::optional<Sha256>& digest) {
  if (!options.events) return {};
  const std::string& path = *options.events;
  std::string text = withFile(path, [&] { return readEventsText(path); });
  digest = sha256Of(bytesOf(text));
  return text;
}

std::vector<Event> eventsOf(const BatchOptions& options, const std::string& text, WorldSize size) {
  if (!options.events) return {};
  try {
    return parseEvents(text, EventsReader::batch, size);
  } catch (const EventsError& error) {
    throw Refusal{*options.events + ":" + std::to_string(error.line()), error.what(), 2};
  }
}

namespace {

// Refuses the loaded world with `refusal`; a file that is no status file at all is refused as
// none first, as prepareWorld refuses it.
[[noreturn]] void refuseLoaded(const BatchOptions& options, const Inputs& inputs,
                               const Refusal& refusal) {
  if (!decodeStatus(inputs.of(*options.load)))
    throw Refusal{*options.load, "not a valid status file"};
  throw refusal;
}

// The cells placed after --load without --size were read for any size; they must lie in the
// loaded world.
void requireCellsWithin(const BatchOptions& options, const Inputs& inputs, WorldSize size) {
  for (const CellPlacement& cell : options.cells) {
    if (cell.row > size.rows || cell.column > size.columns)
      refuseLoaded(options, inputs,
                   {"--cell",
                    std::to_string(cell.row) + "," + std::to_string(cell.column) +
                        " lies beyond the loaded world: " + mapPlaceBounds(size),
                    2});
  }
}

}  // namespace

WorldSize worldSizeOf(const BatchOptions& options, const Inputs& inputs) {
  WorldSize size = options.size.value_or(classicSize);
  // A file that holds no world of a size is refused as no status file when it is loaded.
  const std::optional<WorldSize> held =
      options.load ? statusSizeOf(inputs.of(*options.load)) : std::nullopt;
  if (held) {
    const WorldSize loaded = *held;
    if (options.size && *options.size != loaded)
      refuseLoaded(options, inputs,
                   {*options.load,
                    "a world of " + worldSizeText(loaded) + ", not the " + worldSizeText(size) +
                        " of --size",
                    2});
    size = loaded;
    requireCellsWithin(options, inputs, size);
  }
  if (options.log && !keepsStatisticsLog(size)) throw Refusal{"--log", noStatisticsLog(), 2};
  return size;
}

// Run to a cycle number, a load that sets the counter back could keep the run from ever getting
// there: refused before the run, for every file that is there to be read (one an event of the
// run writes first is seen when the load acts).
void refuseLoadsBack(const std::vector<Event>& events, const BatchOptions& options,
                     std::uint64_t begin) {
  if (!options.until) return;
  for (const Event& event : events) {
    const auto* load = std::get_if<LoadStatus>(&event.action);
    const std::optional<std::uint64_t> latest =
        load ? latestMoment(event.time, begin, *options.until) : std::nullopt;
    std::error_code error;
    if (!latest || !std::filesystem::is_regular_file(load->file, error)) continue;
    std::optional<SavedWorld> saved;
    try {
      saved = readStatusFile(load->file);
    } catch (const Failure&) {
      continue;  // said when the load acts
    }
    if (!saved || saved->cycleNumber >= static_cast<double>(*latest)) continue;
    throw Refusal{options.events.value_or("") + ":" + std::to_string(event.line),
                  "the load sets the counter back to cycle " +
                      std::to_string(static_cast<std::uint64_t>(saved->cycleNumber)) +
                      " when it acts at cycle " + std::to_string(*latest) + "; with --until " +
                      std::to_string(*options.until) + " the run might never end",
                  2};
  }
}

// Every file given on the command line, read; the events file was read first, whole.
Inputs readInputs(const BatchOptions& options, const std::optional<Sha256>& eventsDigest) {
  Inputs inputs;
  const auto add = [&](const char* option, const std::string& file, std::size_t limit) {
    auto [at, added] = inputs.bytes.try_emplace(file);
    if (added) at->second = withFile(file, [&] { return readInputFile(file, limit); });
    inputs.manifest.push_back({option, file, sha256Of(at->second)});
  };
  if (options.load) add("--load", *options.load, inputFileLimit);
  if (options.map) add("--map", *options.map, smallInputFileLimit);
  for (const CellPlacement& cell : options.cells) add("--cell", cell.file, smallInputFileLimit);
  if (options.events && eventsDigest)
    inputs.manifest.push_back({"--events", *options.events, *eventsDigest});
  return inputs;
}

}  // namespace tavo::batch
