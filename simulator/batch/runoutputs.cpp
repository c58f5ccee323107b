/*
 * Turns the command line's options into the list of files a run writes, and takes hold of those
 * files. outputsOf builds that list from the options alone; filesOf copies it and adds what the
 * events write, with everything the run reads; lockOutputs locks from such a list. The two logs go
 * another way: openLog locks each as it opens it, and the lock travels with the writer. The option
 * strings tie these together, since lockOutputs picks out the logs by them.
 */
#include "simulator/batch/runoutputs.h"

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
#include "shared/cellfile.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/inputfile.h"
#include "shared/mapfile.h"
#include "shared/posixfile.h"
#include "shared/sha256.h"
#include "shared/signals.h"
#include "shared/wholefile.h"
#include "simulator/batch/batchlog.h"
#include "simulator/batch/lineageoutputs.h"
#include "simulator/batch/manifest.h"
#include "simulator/batch/outputs.h"
#include "simulator/batch/progress.h"
#include "simulator/batch/runevents.h"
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

// A log (or its CSV), locked; with --load and --append first cut back to the loaded cycle.
LogWriter openLog(const std::string& path, LogForm form, const BatchOptions& options,
                  double loadedCycle) {
  return withFile(path, [&] {
    PosixFile file = openLockedForAppending(path);
    // Both options are needed: without --load there is no cycle to cut back to, and without
    // --append an old log may not be continued. The file is already locked here, so the cut
    // happens under the lock.
    if (options.append && options.load) {
      LogCut cut;
      try {
        cut =
            form == LogForm::csv ? cutCsvAfter(path, loadedCycle) : cutLogAfter(path, loadedCycle);
      } catch (const NotALog&) {
        throw Refusal{path, form == LogForm::csv
                                ? "not a CSV file of the log's records; it is left as it was"
                                : "not a statistics log; it is left as it was"};
      }
      // An unfinished last record is reported even when no whole one went: 3 records and a broken
      // one after cycle 5000 give "removed 3 record(s) and an incomplete one logged after cycle
      // 5000".
      if (cut.records > 0 || cut.partial) {
        std::fprintf(
            stderr, "tavo batch: %s: removed %" PRIu64 " record(s)%s logged after cycle %.0f\n",
            path.c_str(), cut.records, cut.partial ? " and an incomplete one" : "", loadedCycle);
      }
    }
    // The length is asked after the cut, so it is what remains of the log that counts.
    if (!mayAppendTo(file.length(), options.append))
      throw Refusal{path, notEmptyText("log", "give --append")};
    // The writer takes over the locked file, so the log stays locked after this function returns.
    return LogWriter(std::move(file), form);
  });
}

// An option not given adds no entry. The kind set here decides which sort of lock lockOutputs
// takes.
std::vector<BatchOutput> outputsOf(const BatchOptions& options) {
  std::vector<BatchOutput> outputs;
  if (options.log) outputs.push_back({"--log", *options.log, OutputKind::appended, Content::log});
  if (options.save) {
    outputs.push_back({"--save", *options.save, OutputKind::replaced, Content::worldSaved});
  }
  const LineageFiles& lineage = options.lineage;
  if (lineage.diversity)
    outputs.push_back({"--diversity", *lineage.diversity, OutputKind::appended});
  if (lineage.abundance)
    outputs.push_back({"--abundance", *lineage.abundance, OutputKind::appended});
  if (lineage.phylogeny)
    outputs.push_back({"--phylogeny", *lineage.phylogeny, OutputKind::replaced});
  if (lineage.newick) outputs.push_back({"--newick", *lineage.newick, OutputKind::replaced});
  if (lineage.population)
    outputs.push_back({"--population", *lineage.population, OutputKind::replaced});
  if (options.csv) outputs.push_back({"--csv", *options.csv, OutputKind::appended});
  if (options.manifest) outputs.push_back({"--manifest", *options.manifest, OutputKind::replaced});
  return outputs;
}

RunFiles filesOf(const BatchOptions& options, const std::vector<Event>& events,
                 const std::vector<BatchOutput>& outputs) {
  RunFiles files{outputs, {}};
  if (options.load) files.read.push_back({"--load", *options.load, true});
  if (options.map) files.read.push_back({"--map", *options.map});
  for (const CellPlacement& cell : options.cells) files.read.push_back({"--cell", cell.file});
  if (options.events) files.read.push_back({"--events", *options.events});
  for (const Event& event : events) {
    const std::string option = "--events line " + std::to_string(event.line);
    if (const auto* save = std::get_if<SaveStatus>(&event.action)) {
      // The name stands as the events file gives it; the cycle number is worked in by nameForCycle
      // only when the save acts.
      files.written.push_back(
          {option, save->file, OutputKind::replaced, Content::worldSavedByEvent});
    } else if (const auto* log = std::get_if<LogOn>(&event.action)) {
      files.written.push_back({option, log->file, OutputKind::appended, Content::log});
    } else if (const auto* load = std::get_if<LoadStatus>(&event.action)) {
      // Must come before the fileReadBy branch, which also answers for a load but would add it
      // without the flag that --load's file carries too.
      files.read.push_back({option, load->file, true});
    } else if (const std::optional<std::string> file = fileReadBy(event.action)) {
      files.read.push_back({option, *file});
    }
  }
  return files;
}

// The locks last as long as the returned value, so the caller has to keep it. If one output fails,
// the exception drops the locks already taken.
HeldLocks lockOutputs(const std::vector<BatchOutput>& outputs) {
  HeldLocks locks;
  for (const BatchOutput& output : outputs) {
    if (output.option == "--log" || output.option == "--csv") continue;
    withFile(output.path, [&] {
      if (output.kind == OutputKind::replaced)
        locks.replaced.emplace_back(output.path);
      else
        locks.appended.push_back(openLockedForAppending(output.path));
    });
  }
  return locks;
}

}  // namespace tavo::batch
