// Experiments as files in a real terminal: a seeded session journaled, then replayed by tavo
// batch in another folder, which writes the same log and the same saved worlds, byte for byte;
// and an events file acting between the interactive program's cycles, pausing it where it says.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// Row 24 shows this text while the console is open, so the tests wait for it before they send the
// next command.
const std::string menuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";
const std::string examples = std::string(TAVO_SOURCE_DIR) + "/examples/";
const std::string tavo = std::string(TAVO_BIN_DIR) + "/tavo";

// Drives one interactive run in a terminal pane. Each step sends its keys and then waits for a
// sign on the screen or in the folder, and gives false if the sign does not come, so that the
// caller's assertion stops the test at the step that failed.
class Session {
 public:
  // The shell writes the exit status under a temporary name and then renames it, so status.txt is
  // whole as soon as it exists. That is what end() waits for.
  explicit Session(const fs::path& folder)
      : folder_(folder),
        pane_(folder,
              shellQuoted(tavo) + " --seed 77 --journal session.events\n" +
                  "echo $? > status.tmp\nmv status.tmp status.txt\n",
              "xterm") {}

  bool atMenu() {
    return eventually([&] { return pane_.row(24) == menuLine; });
  }
  // A command that asks for a file name, answered.
  bool named(const std::string& key, const std::string& name) {
    pane_.sendText(key);
    // The name is typed only once a prompt is up, since before that its letters could be read as
    // commands. The statistics command has a prompt of its own, so both texts are accepted.
    if (!eventually([&] {
          return pane_.row(1).rfind("Filnavn:", 0) == 0 ||
                 pane_.row(1).rfind("Statistikkfil:", 0) == 0;
        }))
      return false;
    pane_.sendText(name);
    pane_.sendKeys({"Enter"});
    return atMenu();
  }
  bool mutation(const std::string& value) {
    pane_.sendText("m");
    if (!eventually([&] { return pane_.row(1).rfind("Mutasjonsfrekvens", 0) == 0; })) return false;
    pane_.sendText(value);
    pane_.sendKeys({"Enter"});
    return atMenu();
  }
  // N, as many times, each cycle waited for through the log's records.
  bool steps(int count) {
    // Needs the log switched on: without it the size never grows and the wait fails. The size is
    // taken before the key is sent, so that a quick record is not missed.
    for (int k = 0; k < count; ++k) {
      const std::size_t before = logSize();
      pane_.sendText("n");
      if (!eventually([&] { return logSize() > before; }) || !atMenu()) return false;
    }
    return true;
  }
  bool saved(const std::string& name) {
    // The menu alone does not show that the save is there, so the file is waited for as well.
    return named("l", name) && eventually([&] { return fs::exists(folder_ / name); });
  }
  // Works only while the log is on; with the log off the same key asks for a file name, as named()
  // expects.
  bool logOff() {
    pane_.sendText("s");
    if (!eventually([&] { return pane_.row(1).rfind("Statistikk avsl", 0) == 0; })) return false;
    pane_.sendKeys({"Left"});  // the key that ends the message is taken as a command too
    return atMenu();
  }
  bool end() {
    pane_.sendKeys({"Escape"});
    return eventually([&] { return fs::exists(folder_ / "status.txt"); });
  }
  TmuxPane& pane() { return pane_; }

 private:
  // A log that does not exist yet counts as empty, so its first record is seen as growth too.
  std::size_t logSize() const {
    return fs::exists(folder_ / "logg.txt") ? fs::file_size(folder_ / "logg.txt") : 0;
  }

  fs::path folder_;
  TmuxPane pane_;
};

TEST(Journal, ASeededSessionReplaysByteForByte) {
  TempFolder session;
  TempFolder replay;
  fs::copy_file(examples + "gress.cel", session / "gress.cel");
  fs::copy_file(examples + "variert.kart", session / "variert.kart");
  // Makes a world from another seed, place and rate, so that loading it in mid-session changes the
  // state the replay has to reproduce.
  const CommandResult made = runCommand(
      "cd " + shellQuoted(session.path().string()) + " && " + tavo +
      " batch --cycles 30 --seed 3 --cell 5,5=gress.cel --mutation 40 --save start.sav --quiet");
  ASSERT_EQ(made.status, 0) << made.output;

  {
    Session tavoSession(session.path());
    ASSERT_TRUE(tavoSession.atMenu()) << tavoSession.pane().row(24);
    // In the start-up console: a cell in the middle, a rate, the log.
    for (int k = 0; k < 11; ++k) tavoSession.pane().sendKeys({"Down"});
    // Eleven rows down and 39 columns right of row 1, column 1 is row 12, column 40, the place the
    // journal must name.
    for (int k = 0; k < 39; ++k) tavoSession.pane().sendKeys({"Right"});
    ASSERT_TRUE(tavoSession.named("c", "gress.cel"));
    ASSERT_TRUE(tavoSession.mutation("30"));
    ASSERT_TRUE(tavoSession.named("s", "logg.txt"));
    ASSERT_TRUE(tavoSession.steps(3));
    ASSERT_TRUE(tavoSession.named("k", "variert.kart"));
    ASSERT_TRUE(tavoSession.steps(2));
    ASSERT_TRUE(tavoSession.saved("a.sav"));
    ASSERT_TRUE(tavoSession.steps(4));
    ASSERT_TRUE(tavoSession.named("h", "start.sav"));
    ASSERT_TRUE(tavoSession.steps(2));
    ASSERT_TRUE(tavoSession.mutation("5"));
    ASSERT_TRUE(tavoSession.steps(3));
    ASSERT_TRUE(tavoSession.saved("b.sav"));
    ASSERT_TRUE(tavoSession.logOff());
    ASSERT_TRUE(tavoSession.end());
  }
  EXPECT_EQ(session.read("status.txt"), "0\n");
  const std::string journal = session.read("session.events");
  // With 0 as the last argument rfind can match only at the very start of the text.
  EXPECT_EQ(journal.rfind("# tavo ", 0), 0u) << journal;
  EXPECT_NE(journal.find("; seed 77\n"), std::string::npos) << journal;
  // Cell and map must stand in the journal with their contents, which is why the replay folder
  // gets neither gress.cel nor variert.kart.
  EXPECT_NE(journal.find("\n0 cell 12,40 genes "), std::string::npos) << journal;
  // Commands before the first cycle are noted at 0. After that the counter is one more than the
  // cycles run: three steps give 4, and two and four more give 10, where the save is loaded.
  EXPECT_NE(journal.find("\n4 map hex "), std::string::npos) << journal;
  EXPECT_NE(journal.find("\n10 load start.sav sha256 "), std::string::npos) << journal;

  // The replay, in a folder of its own with the one file the journal names without its bytes.
  fs::copy_file(session / "session.events", replay / "session.events");
  fs::copy_file(session / "start.sav", replay / "start.sav");
  // The limit of 1000 lies far beyond the session, so "stopped=yes" shows that the journal's own
  // stop ended the replay.
  const CommandResult replayed =
      runCommand("cd " + shellQuoted(replay.path().string()) + " && " + tavo +
                 " batch --seed 77 --events session.events --until 1000 --quiet 2>&1");
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_NE(replayed.output.find(" stopped=yes"), std::string::npos) << replayed.output;
  for (const char* file : {"logg.txt", "a.sav", "b.sav"}) {
    ASSERT_TRUE(replay.exists(file)) << file;
    // Comparing inside EXPECT_TRUE keeps the contents of a whole save out of the failure message.
    EXPECT_TRUE(replay.read(file) == session.read(file)) << file << " differs";
  }
  // Two empty logs would also be equal, so the log must hold something for the comparison to
  // count.
  EXPECT_FALSE(replay.read("logg.txt").empty());
}

TEST(EventsInTheConsole, EventsActBetweenCyclesAndPauseOpensTheConsole) {
  TempFolder folder;
  fs::copy_file(examples + "gress.cel", folder / "gress.cel");
  folder.make("run.events",
              "0 cell 12,40 gress.cel\n0 log logg.txt\n5 pause\n8 save a.sav\n"
              "12 stop\n");
  // The same cell and log without the pause, the save and the stop, to compare the draws with.
  folder.make("batch.events", "0 cell 12,40 gress.cel\n0 log batch.txt\n");
  TmuxPane pane(folder.path(),
                shellQuoted(tavo) + " --seed 5 --events run.events\n" +
                    "echo $? > status.tmp\nmv status.tmp status.txt\n",
                "xterm");
  const auto atMenu = [&] { return eventually([&] { return pane.row(24) == menuLine; }); };
  const auto records = [&] {
    return folder.exists("logg.txt") ? folder.read("logg.txt").size() / 12 : 0;
  };
  ASSERT_TRUE(atMenu()) << pane.row(24);
  EXPECT_FALSE(pane.row(12).empty()) << "the cell of cycle 0 stands before the console opens";
  pane.sendText("f");
  // The menu already stands on row 24 when F is sent, so it proves nothing alone. Log content
  // shows that cycles have run and that this is the pause.
  ASSERT_TRUE(eventually([&] { return records() > 0 && pane.row(24) == menuLine; }));
  const std::size_t atPause = folder.read("logg.txt").size();
  pane.sendText("f");
  // Growth beyond the size at the pause shows that the second F was taken; only then does the menu
  // mean the stop at 12.
  ASSERT_TRUE(eventually([&] { return folder.read("logg.txt").size() > atPause; }));
  ASSERT_TRUE(atMenu()) << pane.row(24);
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(eventually([&] { return folder.exists("status.txt"); }));
  EXPECT_EQ(folder.read("status.txt"), "0\n");

  // The same draws as a batch run of the same events up to the stop.
  const CommandResult batch =
      runCommand("cd " + shellQuoted(folder.path().string()) + " && " + tavo +
                 " batch --seed 5 --events batch.events --until 12 --quiet 2>&1");
  ASSERT_EQ(batch.status, 0) << batch.output;
  const std::string log = folder.read("logg.txt");
  // Both runs use seed 5, so a draw taken by the pause, the save or the console could set the two
  // logs apart.
  EXPECT_EQ(log, folder.read("batch.txt")) << "the records of cycles 2 to 12";
  // Cycles 2 to 12 are eleven records of twelve lines, 132 lines in all.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 12 * 11);
  EXPECT_TRUE(folder.exists("a.sav"));
}

// A seeded session driven by an events file and journaled: the journal holds the file's events
// as well as the operator's, each at its moment and in the order they acted, its pauses as
// comments, so that tavo batch replays the whole session, byte for byte.
TEST(Journal, ASessionWithAnEventsFileReplaysByteForByte) {
  TempFolder session;
  TempFolder replay;
  fs::copy_file(examples + "gress.cel", session / "gress.cel");
  fs::copy_file(examples + "variert.kart", session / "variert.kart");
  // Mixes events for one cycle, a repeated one and a conditional one. "0:4" acts at 0, 4, 8 and
  // 12, and {cycle} becomes the counter, which gives s-0.sav to s-12.sav.
  session.make("run.events",
               "0 cell 12,40 gress.cel\n0 log logg.txt\n3 mutation 40\n5 pause\n"
               "6 map variert.kart\n0:4 save s-{cycle}.sav\n8 save a.sav\n"
               "when individuals >= 2 mutation 60\n12 stop\n");
  TmuxPane pane(session.path(),
                shellQuoted(tavo) + " --seed 5 --events run.events --journal j.events\n" +
                    "echo $? > status.tmp\nmv status.tmp status.txt\n",
                "xterm");
  const auto atMenu = [&] { return eventually([&] { return pane.row(24) == menuLine; }); };
  ASSERT_TRUE(atMenu()) << pane.row(24);  // the start-up console, after the events of cycle 0
  pane.sendText("f");
  // This save is made after the start-up console has closed, so the menu seen next belongs to the
  // pause at 5.
  ASSERT_TRUE(eventually([&] { return session.exists("s-4.sav"); }));
  ASSERT_TRUE(atMenu()) << "the pause at 5";
  // Changes by hand the rate the file set at 3, so the journal must keep both changes, each at its
  // own cycle.
  pane.sendText("m");
  ASSERT_TRUE(eventually([&] { return pane.row(1).rfind("Mutasjonsfrekvens", 0) == 0; }));
  pane.sendText("25");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(atMenu());
  pane.sendText("f");
  // The save at 8 lies behind the pause, so once it exists the next menu is the one of cycle 12.
  ASSERT_TRUE(eventually([&] { return session.exists("a.sav"); }));
  ASSERT_TRUE(atMenu()) << "the stop at 12, which pauses";
  pane.sendText("l");
  ASSERT_TRUE(eventually([&] { return pane.row(1).rfind("Filnavn:", 0) == 0; }));
  pane.sendText("b.sav");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(atMenu());
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(eventually([&] { return session.exists("status.txt"); }));
  EXPECT_EQ(session.read("status.txt"), "0\n");

  const std::string journal = session.read("j.events");
  // Each text starts with a line feed, so it matches only at the start of a line. The pauses stand
  // behind a comment sign and do not hold up the replay.
  for (const char* line : {"\n0 cell 12,40 genes ", "\n0 log logg.txt\n", "\n3 mutation 40\n",
                           "\n# 5 pause\n", "\n5 mutation 25\n", "\n6 map hex ", "\n8 save a.sav\n",
                           "\n# 12 pause\n", "\n12 save b.sav\n", "\n12 stop\n"})
    EXPECT_NE(journal.find(line), std::string::npos) << line << " in\n" << journal;
  // Looked for without its cycle, because the moment depends on when the second individual
  // appears.
  EXPECT_NE(journal.find(" mutation 60\n"), std::string::npos) << journal;

  // This session loads no saved world, so the journal is the only file the replay needs.
  fs::copy_file(session / "j.events", replay / "j.events");
  const CommandResult replayed =
      runCommand("cd " + shellQuoted(replay.path().string()) + " && " + tavo +
                 " batch --seed 5 --events j.events --until 1000 --quiet 2>&1");
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_NE(replayed.output.find(" stopped=yes"), std::string::npos) << replayed.output;
  for (const char* file :
       {"logg.txt", "s-0.sav", "s-4.sav", "s-8.sav", "s-12.sav", "a.sav", "b.sav"}) {
    ASSERT_TRUE(replay.exists(file)) << file;
    EXPECT_TRUE(replay.read(file) == session.read(file)) << file << " differs";
  }
  EXPECT_FALSE(replay.read("logg.txt").empty());
}

// Loads back and forth with no cycle between end the interactive program too, naming the line,
// with the terminal given back.
TEST(EventsInTheConsole, LoadsThatWouldGoRoundForEverEndTheProgram) {
  TempFolder folder;
  fs::copy_file(examples + "gress.cel", folder / "gress.cel");
  // Two saves one cycle apart, with counters 11 and 12, for the events below to load in turn.
  for (const char* until : {"11", "12"}) {
    const CommandResult made =
        runCommand("cd " + shellQuoted(folder.path().string()) + " && " + tavo + " batch --until " +
                   until + " --seed 1 --cell 12,40=gress.cel --quiet --save at" + until + ".sav");
    ASSERT_EQ(made.status, 0) << made.output;
  }
  // Both lines act at every cycle from 0 on. After the first has loaded 11 and the second 12, the
  // first would set the counter back to 11 without a cycle having run.
  folder.make("loop.events", "0:1 load at11.sav\n0:1 load at12.sav\n");
  // The error text goes to a file, so it can be read apart from what the program draws in the
  // pane.
  TmuxPane pane(folder.path(),
                shellQuoted(tavo) + " --seed 5 --events loop.events 2>err.txt\n" +
                    "echo $? > status.tmp\nmv status.tmp status.txt\n",
                "xterm");
  // No key is sent: the program has to end by itself.
  ASSERT_TRUE(eventually([&] { return folder.exists("status.txt"); }));
  EXPECT_EQ(folder.read("status.txt"), "1\n");
  // Only the beginning of the message is compared; it must name the events file and its first
  // line.
  EXPECT_EQ(folder.read("err.txt").rfind("tavo: loop.events:1: the counter is set back to cycle "
                                         "11, whose events have acted",
                                         0),
            0u)
      << folder.read("err.txt");
}

}  // namespace
}  // namespace tavo::testing
