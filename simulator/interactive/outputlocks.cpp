#include "simulator/interactive/outputlocks.h"

#include "shared/appendlock.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/refusal.h"

namespace tavo {

OutputLocks lockOutputs(const LineageFiles& files) {
  OutputLocks locks;
  for (const std::optional<std::string>& path : {files.phylogeny, files.newick, files.population})
    if (path) withFile(*path, [&] { locks.replaced.emplace_back(*path); });
  if (const std::optional<std::string>& path = files.abundance)
    locks.abundance = withFile(*path, [&] { return openLockedForAppending(*path); });
  return locks;
}

std::optional<std::string> snapshotOfItsOwn(const LineageFiles& files, double cycle) {
  if (!files.population) return std::nullopt;
  std::string path = snapshotName(*files.population, cycle);
  if (path == *files.population) return std::nullopt;
  return path;
}

ReplaceLock lockWhileRunning(const std::string& path) {
  try {
    return ReplaceLock(path);
  } catch (const Refusal&) {
    throw Failure(failure::fileAlreadyOpen);
  } catch (const Failure&) {
    return ReplaceLock();
  }
}

}  // namespace tavo
