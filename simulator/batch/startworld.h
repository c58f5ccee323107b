#pragma once
// A batch run's start: the files it reads, each once and whole, its events file checked before
// anything else, and the world they make, with its draws.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/sha256.h"
#include "simulator/batch/manifest.h"
#include "simulator/commandline.h"
#include "simulator/core/operations.h"
#include "simulator/core/world.h"
#include "simulator/events/eventsfile.h"

namespace tavo::batch {

// The files the run reads, each read once and whole: what the manifest's digests are of is what
// the run uses, also from a pipe.
struct Inputs {
  std::map<std::string, std::vector<std::uint8_t>> bytes;  // by the name given
  std::vector<ManifestInput> manifest;

  const std::vector<std::uint8_t>& of(const std::string& file) const { return bytes.at(file); }
  std::string textOf(const std::string& file) const {
    const std::vector<std::uint8_t>& read = of(file);
    return {read.begin(), read.end()};
  }
};

// What a loaded status file brings besides its world.
struct LoadedGenerator {
  LoadedDraws draws;
  std::vector<std::uint8_t> events;  // the checkpoint's state of its run's events
};

// The events file's text, read whole before anything else (none without --events).
std::string eventsTextOf(const BatchOptions& options, std::optional<Sha256>& digest);
Inputs readInputs(const BatchOptions& options, const std::optional<Sha256>& eventsDigest);
// The world's size: --size, the loaded world's or the classic one. A --size that is not the
// loaded world's is refused, and so is a cell beyond the world, a statistics log for a world of
// more positions than it counts.
WorldSize worldSizeOf(const BatchOptions& options, const Inputs& inputs);
// The events of the text for a world of `size`: a bad line is a usage error.
std::vector<Event> eventsOf(const BatchOptions& options, const std::string& text, WorldSize size);
LoadedGenerator prepareWorld(World& world, const BatchOptions& options, const Inputs& inputs,
                             bool lineage);

void requireCountableCycles(const World& world, const BatchOptions& options);
void refuseLoadsBack(const std::vector<Event>& events, const BatchOptions& options,
                     std::uint64_t begin);

}  // namespace tavo::batch
