/*
 * Brings a running batch to a point it can resume from: the open logs and lineage files are
 * flushed, then the world is written together with the state of its events, then a manifest marked
 * unfinished. Each step goes through attempt, whose OutputFailure, if there is one, keeps the
 * later steps from running. The end of a run shares saveWorld but passes an events state it took
 * before the logs were closed.
 */
#include "simulator/batch/checkpoint.h"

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
#include "simulator/batch/runend.h"
#include "simulator/batch/runevents.h"
#include "simulator/batch/runstate.h"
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

// The image is encoded whole in memory before writeWholeFile is called, so a failure while
// encoding leaves the file at the path untouched.
void saveWorld(const World& world, const std::string& path,
               const std::vector<std::uint8_t>& events) {
  SavedWorld saved = savedWorldOf(world);
  saved.schedule = events;
  std::vector<std::uint8_t> image;
  encodeStatus(saved, image);
  writeWholeFile(path, image, WritePolicy::strict);
}

// Everything written so far reaches its file, as it must before a save that a run killed later
// can resume from.
std::optional<OutputFailure> flushOutputs(Run& run) {
  // The first failure is the one returned: once it is set, the other log and the lineage files are
  // not tried.
  std::optional<OutputFailure> failure;
  for (LogWriter* log : {&run.log.writer, &run.csv}) {
    if (log->isOpen() && !failure)
      failure = attempt(Output::log, log->name(), [&] { log->flush(); });
  }
  // This does more than flush waiting rows: writeFiles also writes the phylogeny and the Newick
  // tree anew, from the world as it is now.
  if (run.lineage && !failure)
    failure = attempt(Output::lineage, "",
                      [&] { run.lineage->writeFiles(run.world, PopulationFile::skip); });
  return failure;
}

// Everything written so far reaches its file, and the world is saved: a run killed after this
// resumes from here.
std::optional<OutputFailure> checkpoint(Run& run) {
  // The rows must go out before the world. A world saved first could be resumed at a cycle whose
  // rows were lost, while rows past the saved cycle are cut on resume.
  std::optional<OutputFailure> failure = flushOutputs(run);
  if (!failure) {
    // Dereferenced without a test, so a caller may ask for a checkpoint only when --save was
    // given.
    const std::string& path = *run.options.save;
    failure = attempt(Output::save, path, [&] { saveWorld(run.world, path, eventsStateOf(run)); });
  }
  // A manifest that fails counts as Output::save under its own name, though the world is already
  // saved by then.
  if (!failure && run.options.manifest)
    failure = attempt(Output::save, *run.options.manifest, [&] { writeManifest(run, false); });
  return failure;
}

}  // namespace tavo::batch
