/*
 * Runs one competition from its filled world to the end, turning the cell counts of each cycle
 * into a replicate, and pools replicates into a summary. Founders holds the side each root taxon
 * was drawn for, and count adds up the living taxa by root, so genomes are never compared. Watch
 * takes the counts cycle by cycle, says when the run may stop early and fills in the rest. Its see
 * must be called for cycle 0 first, then after each cycle run, and finish last.
 */
#include "simulator/analyze/compete.h"

#include <cmath>

#include "simulator/core/engine.h"
#include "simulator/core/lineage.h"
#include "simulator/core/operations.h"

namespace tavo::analyze {

namespace {

enum Side : std::uint8_t { sideA = 0, sideB = 1 };

struct Counts {
  int a = 0;
  int b = 0;
};

// Which side each root taxon belongs to, by its slot: the founders are placed before any birth,
// and a root's slot is never reused while its tree lives.
struct Founders {
  std::vector<std::uint8_t> sideOfRoot;
};

Founders fill(World& world, const CompeteSetup& setup) {
  Founders founders;
  // The density as a count of millionths, so that the draw is a whole number.
  const auto filledMillionths = static_cast<int>(std::lround(setup.density * 1e6));
  for (int position = 1; position <= world.size.positions(); ++position) {
    // At density 0.25 the threshold is 250000, and a draw of 250000 or more leaves the position
    // empty. A full map skips this draw, which changes how many numbers a seed's stream has spent
    // by the first cycle.
    if (filledMillionths < 1000000 && world.random.draw(0, 999999) >= filledMillionths) continue;
    const Side side = world.random.draw(0, 1) == 0 ? sideA : sideB;
    placeCell(world, position, side == sideA ? setup.a : setup.b);
    const std::int32_t slot = world.lineage->taxonAt[std::size_t(position)];
    // Slots passed over by the resize read 0, the same as sideA, so only a slot recorded here
    // carries a meaning.
    if (founders.sideOfRoot.size() <= std::size_t(slot))
      founders.sideOfRoot.resize(std::size_t(slot) + 1);
    founders.sideOfRoot[std::size_t(slot)] = side;
  }
  return founders;
}

// Credits each living taxon's cells to the side of its root, so descendants with a changed genome
// still count for their founder's side.
Counts count(const Lineage& lineage, const Founders& founders) {
  Counts counts;
  for (const std::int32_t slot : lineage.living) {
    const Taxon& taxon = lineage.taxa[std::size_t(slot)];
    const auto cells = static_cast<int>(taxon.numOrgs);
    if (founders.sideOfRoot[std::size_t(taxon.root)] == sideA) {
      counts.a += cells;
    } else {
      counts.b += cells;
    }
  }
  return counts;
}

// What the replicate has seen so far, world by world.
class Watch {
 public:
  Watch(const CompeteSetup& setup, CompeteReplicate& replicate)
      : setup_(setup), replicate_(replicate) {}

  void see(std::uint64_t cycle, Counts counts) {
    if (cycle == 0) {
      replicate_.a0 = counts.a;
      replicate_.b0 = counts.b;
    }
    // Tested from cycle 0 up to and including the window's last cycle, and never undone: 4 cells
    // against 3000 at cycle 3 cost the replicate its s even if that side recovers.
    if (cycle <= setup_.window && std::min(counts.a, counts.b) < fewestCells)
      replicate_.censored = true;
    if (cycle == setup_.window) {
      replicate_.aWindow = counts.a;
      replicate_.bWindow = counts.b;
    }
    // An empty world leaves the last share standing, which also avoids dividing 0 by 0.
    if (counts.a + counts.b > 0) replicate_.share = double(counts.a) / (counts.a + counts.b);
    // The first fixation stands even if the winner dies out later. Sides that vanish in the same
    // cycle leave it at neither.
    if (replicate_.fixed == Fixed::neither && !replicate_.fixedAt) {
      if (counts.b == 0 && counts.a > 0) fix(Fixed::a, cycle);
      if (counts.a == 0 && counts.b > 0) fix(Fixed::b, cycle);
    }
    if (setup_.every != 0 && cycle % setup_.every == 0)
      replicate_.series.emplace_back(counts.a, counts.b);
    last_ = counts;
  }

  // Nothing the replicate measures can change any more.
  bool settled(std::uint64_t cycle) const {
    // A censored replicate has no s to wait for, so it may stop before the window ends; aWindow
    // and bWindow then stay 0.
    const bool windowDone = replicate_.censored || cycle >= setup_.window;
    if (!windowDone) return false;
    if (last_.a == 0 && last_.b == 0) return true;
    // A series needs the survivor's real counts up to T, so here only an empty world ends the run
    // early.
    if (setup_.every != 0) return false;
    // With A gone, aLives can only be false. With B gone, A might still die out before T, which
    // matters when survival is measured.
    if (last_.a == 0) return true;
    return last_.b == 0 && setup_.survival == Survival::unmeasured;
  }

  // The cycles after an early stop: the series goes on as it stands.
  void finish(std::uint64_t cycle) {
    // Starts one past the last cycle seen, whose counts are already in the series; a run that
    // reached T adds nothing.
    for (cycle += 1; cycle <= setup_.cycles; ++cycle) {
      if (setup_.every != 0 && cycle % setup_.every == 0)
        replicate_.series.emplace_back(last_.a, last_.b);
    }
    replicate_.aLives = last_.a > 0;
    // Uncensored means both sides held at least fewestCells from the start through the window, so
    // neither logarithm meets a zero. Going from 100:100 to 200:100 in 25 cycles gives s = ln 2 /
    // 25, about 0.028.
    if (!replicate_.censored) {
      const double start = std::log(double(replicate_.a0) / replicate_.b0);
      const double end = std::log(double(replicate_.aWindow) / replicate_.bWindow);
      replicate_.s = (end - start) / double(setup_.window);
    }
  }

 private:
  void fix(Fixed side, std::uint64_t cycle) {
    replicate_.fixed = side;
    replicate_.fixedAt = cycle;
  }

  // Held by reference: the setup and the replicate must outlive the Watch.
  const CompeteSetup& setup_;
  CompeteReplicate& replicate_;
  Counts last_;
};

}  // namespace

CompeteReplicate runCompetition(const CompeteSetup& setup, std::uint64_t seed) {
  CompeteReplicate replicate;
  replicate.seed = seed;
  World world = trialWorld(setup.world, seed);
  // Has to precede fill, which looks up each founder's taxon in the lineage.
  startLineage(world, TaxaKept::ancestry);
  const Founders founders = fill(world, setup);
  Watch watch(setup, replicate);
  watch.see(0, count(*world.lineage, founders));
  std::uint64_t cycle = 0;
  while (cycle < setup.cycles && !watch.settled(cycle)) {
    endIfStopped(setup.world);
    advanceCycle(world, Census::skip);
    cycle += 1;
    watch.see(cycle, count(*world.lineage, founders));
  }
  watch.finish(cycle);
  return replicate;
}

CompeteSummary summariseCompetition(const std::vector<CompeteReplicate>& replicates) {
  CompeteSummary summary;
  summary.replicates = replicates.size();
  std::vector<double> s;
  std::vector<double> shares;
  std::size_t fixedA = 0;
  std::size_t living = 0;
  for (const CompeteReplicate& each : replicates) {
    if (each.s) s.push_back(*each.s);
    summary.censored += each.censored ? 1 : 0;
    if (each.share) shares.push_back(*each.share);
    fixedA += each.fixed == Fixed::a ? 1 : 0;
    summary.unresolved += each.fixed == Fixed::neither ? 1 : 0;
    living += each.aLives ? 1 : 0;
  }
  summary.s = meanWithInterval(s);
  summary.share = meanWithInterval(shares);
  // Taken over all replicates, unresolved ones included: 12 fixed for A, 5 for B and 3 for neither
  // give 12 of 20.
  summary.pFix = wilson(fixedA, replicates.size());
  summary.survival = wilson(living, replicates.size());
  return summary;
}

}  // namespace tavo::analyze
