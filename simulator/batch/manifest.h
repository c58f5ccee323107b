#pragma once
// The manifest of a batch run: a JSON record of what ran, from what, and what came of it, so
// that a result can be traced back to its exact command, seed and input files.
//
//   {"program": "tavo batch", "version": "1.2.0",
//    "command_line": ["tavo", "batch", "--cycles", "1000", ...],
//    "seed": 42 | null, "resumed_from": "ck.sav" | null,
//    "inputs": [{"option": "--load", "file": "ck.sav", "sha256": "64 hex digits"}, ...],
//    "first_cycle": 1, "last_cycle": 1001,
//    "summary": {"cycles": 1000, "seconds": 0.05, "rate": 20000.0, "individuals": 812,
//                "species": 37, "extinct": false, "stopped": false},
//    "host": "node1", "started": "2026-12-25T17:00:00Z", "ended": "2026-12-25T17:00:01Z",
//    "finished": true}
//
// Texts of the user's (file names, the command line, the host) are bytes: valid UTF-8 stays as it
// is, and every other byte b is written as the escape \udcXX of U+DC00 + b, a lone surrogate that
// no UTF-8 text holds. Two different names thus never read the same, and Python's json module
// with os.fsencode gives the name's very bytes back (the surrogateescape of file names).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/sha256.h"

namespace tavo {

struct ManifestInput {
  std::string option;  // "--load", "--map", "--cell", "--events", or an event's action
  std::string file;
  Sha256 sha256{};
};

struct Manifest {
  std::vector<std::string> commandLine;
  std::optional<std::uint64_t> seed;       // none: resumed or seeded by the clock (see below)
  std::optional<std::string> resumedFrom;  // the status file whose generator goes on
  std::vector<ManifestInput> inputs;
  std::uint64_t firstCycle = 0;
  std::uint64_t lastCycle = 0;
  std::uint64_t cycles = 0;
  double seconds = 0;
  int individuals = 0;
  int species = 0;
  bool extinct = false;
  bool stopped = false;
  std::string host;
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
  bool finished = false;  // false in the manifests written with the checkpoints
};

std::string manifestText(const Manifest& manifest);

// This machine's name, as the manifest records it.
std::string hostName();

}  // namespace tavo
