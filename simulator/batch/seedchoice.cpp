#include "simulator/batch/seedchoice.h"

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

// --seed wins; a checkpoint's own generator resumes its run; else a seed from the clock, shown
// so that the run can be repeated. A checkpoint whose generator is damaged cannot resume its
// run: that is said, and a log it was to continue is left alone.
SeedChoice chooseGenerator(const BatchOptions& options, const LoadedGenerator& loaded) {
  const LoadedDraws& draws = loaded.draws;
  if (draws.warning && options.append) {
    throw Refusal{*options.load,
                  "the generator record is damaged; a run seeded anew would not "
                  "continue " +
                      *options.log};
  }
  if (draws.warning) std::fprintf(stderr, "tavo batch: %s\n", draws.warning->c_str());
  if (!draws.seed) return {"resumed", std::nullopt};
  return {std::to_string(*draws.seed), draws.seed};
}

}  // namespace tavo::batch
