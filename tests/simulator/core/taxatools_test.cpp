// The lineage's files as researchers' tools read them: Debian's pandas, networkx and DendroPy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "simulator/core/census.h"
#include "simulator/core/lineagetext.h"
#include "tests/simulator/core/birthtrace.h"
#include "tests/simulator/core/worldfixture.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testseed.h"

namespace tavo {
namespace {

// Debian's own Python, with the modules from its packages.
constexpr const char* python = "/usr/bin/python3";

// The modules go into one Python import statement, so a comma-separated list works and a single
// missing module makes the whole check false. A missing interpreter gives a non-zero status too.
// Errors are discarded because the caller only skips the test.
bool pythonHas(const std::string& modules) {
  const std::string command = std::string(python) + " -c 'import " + modules + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// Checks the standard's rules and that the files agree with each other and with the log.
constexpr const char* checks = R"(
import math, sys
import dendropy, networkx as nx, pandas as pd

phylogeny = pd.read_csv("phylogeny.csv")
assert phylogeny.id.is_unique
origin = dict(zip(phylogeny.id, phylogeny.origin_time))
graph = nx.DiGraph()
graph.add_nodes_from(phylogeny.id)
for taxon, ancestors in zip(phylogeny.id, phylogeny.ancestor_list):
    for ancestor in ancestors.strip("[]").split(",") if ancestors != "[]" else []:
        assert int(ancestor) < taxon, (taxon, ancestor)
        graph.add_edge(int(ancestor), taxon)
assert len(graph) == 0 or nx.is_forest(graph)  # networkx calls an empty graph no forest
assert (phylogeny.origin_time <= phylogeny.destruction_time).all()
for taxon, depth in zip(phylogeny.id, phylogeny.depth):
    assert len(nx.ancestors(graph, taxon)) == depth, taxon
living = set(phylogeny.id[phylogeny.destruction_time == math.inf])
assert (phylogeny.num_orgs[phylogeny.id.isin(living)] > 0).all()

population = pd.read_csv("population.csv")
assert set(population.taxon) == living, (set(population.taxon), living)
assert phylogeny.num_orgs.sum() == len(population)

diversity = pd.read_csv("diversity.csv")
log = pd.read_csv("log.csv")
assert list(diversity.cycle) == list(log.cycle)
assert list(diversity.species) == list(log.species)
assert list(diversity.individuals) == list(log.individuals)
last = diversity.iloc[-1]
assert last.individuals == len(population)
assert last.taxa == len(living)
ancestry = set(living)
for taxon in living:
    ancestry |= nx.ancestors(graph, taxon)
assert last.phylogenetic_diversity == graph.subgraph(ancestry).number_of_edges()

def taxon_id(node):
    label = node.taxon.label if node.taxon is not None else node.label
    assert label.startswith("t"), label
    return int(label[1:])

trees = dendropy.TreeList.get(path="tree.nwk", schema="newick")
labels = set()
for tree in trees:
    for node in tree.preorder_node_iter():
        label = taxon_id(node)
        labels.add(label)
        if node.parent_node is not None:
            parent_label = taxon_id(node.parent_node)
            # A tree that never forks holds its founder also as a tip of length 0.
            ancestry = 0 if parent_label == label else origin[label] - origin[parent_label]
            assert node.edge.length == ancestry, label
assert labels == set(phylogeny.id)
assert len(trees) == sum(1 for node in graph if graph.in_degree(node) == 0)
print("checked", len(phylogeny), "taxa in", len(trees), "trees")
)";

TEST(TaxaTools, PandasNetworkxAndDendropyReadTheFiles) {
  if (!pythonHas("networkx, pandas, dendropy"))
    GTEST_SKIP() << "needs python3-networkx, python3-pandas and python3-dendropy";
  // Both settings face the same script. It takes the living taxa as a subset of the phylogeny, so
  // it holds however many extinct ones were kept.
  const struct {
    const char* name;
    TaxaKept kept;
  } cases[] = {{"ancestry", TaxaKept::ancestry}, {"all", TaxaKept::all}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drawn anew for each case, so the two cases run different worlds. The trace below prints the
    // seed with a failure, which is what makes the run repeatable.
    const std::uint64_t seed = testing::freshTestSeed();
    SCOPED_TRACE(testing::seedText(seed));
    World world = testing::seededWorld(seed, 30);
    Lineage lineage = emptyLineage(c.kept, classicPositions);
    const GeneRecord& grass = testing::grassGenes;
    for (const int position : {300, 700, 1200, 1600}) {
      // World and lineage are filled separately and must get the same cells, since the script
      // compares the population with the living taxa.
      testing::putCell(world, position, grass);
      placeInLineage(lineage, position, grass, 1);
    }
    std::string diversity = diversityHeaderLine();
    std::string log = csvHeaderLine();
    for (int cycle = 0; cycle < 150; ++cycle) {
      testing::runTracedCycle(world, [&](const std::vector<testing::Birth>& births) {
        // All births of the cycle are noted before its one commit. The commit reads the changed
        // positions and the next generation, so it has to happen inside this callback, while they
        // describe the cycle being run.
        for (const testing::Birth& birth : births) noteBirth(lineage, birth.child, birth.parent);
        commitLineage(lineage, world.changedPositions, world.nextGeneration, world.cycleNumber + 1);
      });
      // Both texts gain one row per cycle, so the script can compare their columns as whole lists.
      // For diversity it counts edges among the living and their ancestors: living taxa 3 and 4,
      // both children of an extinct 1, give 2.
      appendDiversityRow(diversity, lineage, world.cycleNumber);
      appendCsvLine(log, takeStatistics(world));
    }
    const testing::TempFolder folder;
    // No cycle runs between the last rows and these files, so the last diversity row must match
    // the population and the phylogeny. The names are the ones the script opens.
    folder.make("phylogeny.csv", phylogenyCsv(lineage));
    // Branch lengths are differences of origin times: a taxon of origin 40 under a parent of
    // origin 12 needs length 28.
    folder.make("tree.nwk", newickText(lineage));
    folder.make("diversity.csv", diversity);
    folder.make("log.csv", log);
    folder.make("population.csv", populationText(lineage, world.size, world.map, world.energy));
    folder.make("checks.py", checks);
    // The script opens its files by relative name, hence the cd, and && turns a failed cd into a
    // failed status. Python's traceback lands in out.txt inside the folder.
    const std::string command =
        "cd '" + folder.path().string() + "' && " + python + " checks.py > out.txt 2>&1";
    const int status = std::system(command.c_str());
    // A failed Python assert exits non-zero, and its traceback becomes the message. EXPECT rather
    // than ASSERT lets the second case still run.
    EXPECT_EQ(status, 0) << folder.read("out.txt");
  }
}

}  // namespace
}  // namespace tavo
