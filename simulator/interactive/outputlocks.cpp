/*
 * Keeps output files from having two writers. lockOutputs first refuses options that name one
 * file, then locks the lineage files and hands the locks to its caller in OutputLocks. Files whose
 * names come up during the run are locked one at a time through lockWhileRunning.
 */
#include "simulator/interactive/outputlocks.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "shared/appendlock.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/filenamed.h"
#include "shared/refusal.h"

namespace tavo {

namespace {

void refuseOneFile(const InteractiveOptions& options) {
  const LineageFiles& files = options.lineage;
  const std::pair<const char*, const std::optional<std::string>&> named[] = {
      {"--journal", options.journal},
      {"--phylogeny", files.phylogeny},
      {"--newick", files.newick},
      {"--population", files.population},
      {"--abundance", files.abundance}};
  for (std::size_t a = 0; a < std::size(named); ++a) {
    // Starting past a compares each pair once and never a file with itself.
    for (std::size_t b = a + 1; b < std::size(named); ++b) {
      const auto& [first, firstPath] = named[a];
      const auto& [second, secondPath] = named[b];
      if (firstPath && secondPath && fileNamedBy(*firstPath) == fileNamedBy(*secondPath))
        throw Refusal{*secondPath, std::string(first) + " and " + second + " are one file", 2};
    }
  }
}

}  // namespace

OutputLocks lockOutputs(const InteractiveOptions& options) {
  refuseOneFile(options);
  const LineageFiles& files = options.lineage;
  OutputLocks locks;
  // The journal takes part in the clash check but gets no lock here.
  for (const std::optional<std::string>& path : {files.phylogeny, files.newick, files.population})
    if (path) withFile(*path, [&] { locks.replaced.emplace_back(*path); });
  // Appended to, not replaced, so the locked open file itself is kept.
  if (const std::optional<std::string>& path = files.abundance)
    locks.abundance = withFile(*path, [&] { return openLockedForAppending(*path); });
  return locks;
}

std::optional<std::string> snapshotOfItsOwn(const LineageFiles& files, double cycle) {
  if (!files.population) return std::nullopt;
  std::string path = snapshotName(*files.population, cycle);
  // The option's own path is already locked by lockOutputs.
  if (path == *files.population) return std::nullopt;
  return path;
}

ReplaceLock lockWhileRunning(const std::string& path) {
  try {
    return ReplaceLock(path);
  } catch (const Refusal&) {
    throw Failure(failure::fileAlreadyOpen);
  } catch (const Failure&) {
    // With an empty lock the write itself succeeds or fails.
    return ReplaceLock();
  }
}

}  // namespace tavo
