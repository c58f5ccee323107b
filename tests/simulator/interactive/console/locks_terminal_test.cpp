// The interactive program in a real terminal beside a real tavo batch run in its folder: every
// file the program writes takes the lock the batch run holds on it, so that neither writes
// over the other's.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/simulator/batch/batchtest.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

const std::string menuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";

struct LocksTest : BatchTest {
  // The interactive program with `arguments` in a pane of its own; its stderr goes to err.txt
  // and its status to status.txt.
  TmuxPane interactive(const std::string& arguments) const {
    fs::remove(folder / "status.txt");
    return TmuxPane(folder.path(),
                    shellQuoted(std::string(TAVO_BIN_DIR) + "/tavo") + " " + arguments +
                        " 2>err.txt\necho $? > status.tmp\nmv status.tmp status.txt\n",
                    "xterm");
  }
  bool ended() const {
    return eventually([&] { return fs::exists(folder / "status.txt"); });
  }
  // The batch run that holds every kind of output, once its log shows it has started.
  void startHolding() {
    batch = start({"--cycles", "9007199254740990", "--seed", "1", "--log", "held.log", "--save",
                   "s.sav", "--cell", "12,40=gress.cel", "--phylogeny", "p.csv", "--newick",
                   "n.nwk", "--population", "pop.csv", "--abundance", "a.csv", "--quiet"});
    EXPECT_TRUE(eventually(
        [&] { return fs::exists(folder / "held.log") && fs::file_size(folder / "held.log") > 0; }));
  }
  // Its status once SIGTERM has ended it.
  int endBatch() {
    ::kill(batch, SIGTERM);
    const int status = waitFor(batch);
    batch = -1;
    return status;
  }
  void TearDown() override {
    if (batch > 0) endBatch();  // a test that stopped half-way
  }

  pid_t batch = -1;
};

// An output the options name that a running batch run holds is refused before the screen
// opens (no gene database made), in one line on stderr and status 1, and so are two outputs
// that are one file (status 2); once the batch run has ended, a session with all of them
// writes them and leaves no lock behind.
TEST_F(LocksTest, AnOutputOfTheOptionsThatABatchRunHoldsIsRefusedAtStart) {
  startHolding();
  const struct {
    const char* arguments;
    const char* message;
    const char* status;
  } cases[] = {
      {"--phylogeny p.csv", "p.csv: in use by another run", "1\n"},
      {"--newick n.nwk", "n.nwk: in use by another run", "1\n"},
      {"--population pop.csv", "pop.csv: in use by another run", "1\n"},
      {"--abundance a.csv", "a.csv: in use by another run", "1\n"},
      {"--journal held.log", "held.log: in use by another run", "1\n"},
      {"--journal j.events --newick n.nwk", "n.nwk: in use by another run", "1\n"},
      // Two of its own outputs that are one file are not taken for another run's.
      {"--phylogeny x.csv --newick ./x.csv", "./x.csv: --phylogeny and --newick are one file",
       "2\n"},
      {"--journal j.events --abundance j.events",
       "j.events: --journal and --abundance are one file", "2\n"},
  };
  for (const auto& c : cases) {
    TmuxPane pane = interactive(c.arguments);
    ASSERT_TRUE(ended()) << c.arguments << pane.dump();
    EXPECT_EQ(folder.read("status.txt"), c.status) << c.arguments;
    EXPECT_EQ(folder.read("err.txt"), std::string("tavo: ") + c.message + "\n") << c.arguments;
  }
  EXPECT_FALSE(folder.exists("currdna.dnm")) << "the screen never opened";
  for (const char* file : {"j.events", "x.csv"})
    EXPECT_FALSE(folder.exists(file)) << file << ": a refused program writes none of its outputs";
  EXPECT_EQ(folder.read("held.log").find("# tavo"), std::string::npos) << "no journal in the log";
  for (const char* file : {"p.csv", "n.nwk", "pop.csv"}) EXPECT_FALSE(folder.exists(file)) << file;

  EXPECT_EQ(endBatch(), 143);
  for (const char* file : {"p.csv", "n.nwk", "pop.csv", "a.csv"}) fs::remove(folder / file);
  TmuxPane pane = interactive(
      "--phylogeny p.csv --newick n.nwk --population pop.csv --abundance a.csv --journal j.events");
  ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << pane.dump();
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(ended());
  EXPECT_EQ(folder.read("status.txt"), "0\n") << folder.read("err.txt");
  for (const char* file : {"p.csv", "n.nwk", "pop.csv", "a.csv", "j.events"}) {
    EXPECT_TRUE(folder.exists(file)) << file;
    EXPECT_FALSE(folder.exists(std::string(file) + ".lock")) << file;
  }
}

// An events file's save or log that a running batch run holds ends the program with the error
// report, as any file an event cannot use does, and leaves the batch run's file as it was.
TEST_F(LocksTest, AnEventsFilesSaveOrLogThatABatchRunHoldsEndsTheProgram) {
  startHolding();
  for (const char* action : {"save s.sav", "log held.log append", "save pop.csv"}) {
    folder.make("run.events", std::string("0 cell 12,40 gress.cel\n2 ") + action + "\n");
    TmuxPane pane = interactive("--seed 1 --events run.events");
    ASSERT_TRUE(eventually([&] { return pane.row(24) == menuLine; })) << action << pane.dump();
    pane.sendText("f");
    ASSERT_TRUE(ended()) << action << pane.dump();
    EXPECT_EQ(folder.read("status.txt"), "1\n") << action;
    EXPECT_NE(pane.dump().find("En feil oppstod i programmet. Feilkode: 55"), std::string::npos)
        << action << pane.dump();
  }
  EXPECT_FALSE(folder.exists("s.sav")) << "the batch run's save is its own";
  EXPECT_FALSE(folder.exists("pop.csv"));
  EXPECT_EQ(endBatch(), 143);
  EXPECT_FALSE(folder.exists("s.sav.lock"));
}

}  // namespace
}  // namespace tavo::testing
