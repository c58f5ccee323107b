// The Newick trees of a real `tavo batch` run as the researchers' own readers take them: R's ape,
// Biopython, ete3 and DendroPy from Debian, each checked against the run's phylogeny CSV (every
// taxon once, by its id, under its ancestor, with its branch's length).

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/testseed.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

const std::string readers = std::string(TAVO_SOURCE_DIR) + "/tests/support/newickreaders";

bool has(const std::string& command) {
  return runCommand(command + " >/dev/null 2>&1").status == 0;
}

TEST(NewickReaders, ApeBiopythonEte3AndDendropyReadEveryTreeOfARun) {
  if (!has("Rscript -e 'library(ape)'")) GTEST_SKIP() << "needs r-cran-ape";
  if (!has("/usr/bin/python3 -c 'import Bio.Phylo, ete3, dendropy'"))
    GTEST_SKIP() << "needs python3-biopython, python3-ete3 and python3-dendropy";
  const std::uint64_t seed = freshTestSeed();
  SCOPED_TRACE(seedText(seed));
  const struct {
    const char* name;
    const char* options;
    bool loneFounder;  // the late cell's taxon stays even when the cell dies at once
  } cases[] = {
      {"the ancestry of the living", "", false},
      {"every taxon that ever lived", "--phylogeny-all", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    fs::copy_file(std::string(TAVO_SOURCE_DIR) + "/examples/gress.cel", folder / "gress.cel");
    // A cell placed in the last cycle, with no mutation, founds a tree of its own taxon alone.
    folder.make("late.events", "200 mutation 0\n200 cell 3,3 gress.cel\n");
    const std::string run =
        "cd " + shellQuoted(folder.path().string()) + " && " + TAVO_BIN_DIR +
        "/tavo batch --cycles 200 --mutation 40 --seed " + std::to_string(seed) +
        " --cell 12,40=gress.cel --cell 5,10=gress.cel --events late.events --quiet"
        " --phylogeny p.csv --newick t.nwk " +
        c.options + " 2>&1";
    const CommandResult ran = runCommand(run);
    ASSERT_EQ(ran.status, 0) << ran.output;
    const std::string trees = folder.read("t.nwk");
    if (c.loneFounder) {
      EXPECT_TRUE(std::regex_search(trees, std::regex(R"((^|\n)\(t([0-9]+):0\)t\2;\n)")))
          << "no lone founder among the trees";
    }

    for (const std::string& reader :
         {"Rscript " + readers + ".R", "/usr/bin/python3 " + readers + ".py"}) {
      const CommandResult read = runCommand("cd " + shellQuoted(folder.path().string()) + " && " +
                                            reader + " p.csv t.nwk 2>&1");
      EXPECT_EQ(read.status, 0) << reader << ":\n" << read.output;
    }
  }
}

}  // namespace
}  // namespace tavo::testing
