// A seeded session in a real terminal, journaled, then replayed by tavo batch in another folder:
// the replay writes the same log and the same saved worlds, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

namespace fs = std::filesystem;

// The 70 columns the open console writes on row 24. The session takes this exact row as the sign
// that the program is ready for a command.
const std::string menuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";
const std::string examples = std::string(TAVO_SOURCE_DIR) + "/examples/";
const std::string tavo = std::string(TAVO_BIN_DIR) + "/tavo";

// Runs the program in a terminal pane and types at it as a user would. Each helper sends keys,
// then waits for something visible, a prompt, the menu or a file, and returns false when the wait
// gives up. The shell writes the exit status to status.tmp and renames it, so status.txt never
// appears half written.
class Session {
 public:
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
    // The prompt must stand on row 1 before the name is typed. The statistics command words its
    // prompt differently from the file commands, hence two texts.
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
    for (int k = 0; k < count; ++k) {
      // The size is taken before N goes out. The menu alone proves nothing, since the old one may
      // still be on the screen, so the log must be on or the wait fails.
      const std::size_t before = logSize();
      pane_.sendText("n");
      if (!eventually([&] { return logSize() > before; }) || !atMenu()) return false;
    }
    return true;
  }
  bool saved(const std::string& name) {
    return named("l", name) && eventually([&] { return fs::exists(folder_ / name); });
  }
  // Expects the log to be on, since S would otherwise ask for a name. The match stops before the
  // letter that is not ASCII.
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
  // Seed 3 and 30 cycles make a world unlike the one in the session, so the later load really
  // changes the run.
  const CommandResult made = runCommand(
      "cd " + shellQuoted(session.path().string()) + " && " + tavo +
      " batch --cycles 30 --seed 3 --cell 5,5=gress.cel --mutation 40 --save start.sav --quiet");
  ASSERT_EQ(made.status, 0) << made.output;

  {
    Session tavoSession(session.path());
    ASSERT_TRUE(tavoSession.atMenu()) << tavoSession.pane().row(24);
    // In the start-up console: a cell in the middle, a rate, the log.
    for (int k = 0; k < 11; ++k) tavoSession.pane().sendKeys({"Down"});
    // From row 1, column 1, eleven Down and 39 Right end at row 12, column 40, the place the
    // journal must name as "cell 12,40".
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
  EXPECT_EQ(journal.rfind("# tavo ", 0), 0u) << journal;
  EXPECT_NE(journal.find("; seed 77\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("\n0 cell 12,40 genes "), std::string::npos) << journal;
  // Three steps bring the cycle number to 4 when the map is loaded; two and four more bring it to
  // 10 at the load of start.sav.
  EXPECT_NE(journal.find("\n4 map hex "), std::string::npos) << journal;
  EXPECT_NE(journal.find("\n10 load start.sav sha256 "), std::string::npos) << journal;

  // The replay, in a folder of its own with the one file the journal names without its bytes.
  fs::copy_file(session / "session.events", replay / "session.events");
  fs::copy_file(session / "start.sav", replay / "start.sav");
  const CommandResult replayed =
      runCommand("cd " + shellQuoted(replay.path().string()) + " && " + tavo +
                 " batch --seed 77 --events session.events --until 1000 --quiet 2>&1");
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_NE(replayed.output.find(" stopped=yes"), std::string::npos) << replayed.output;
  for (const char* file : {"logg.txt", "a.sav", "b.sav"}) {
    ASSERT_TRUE(replay.exists(file)) << file;
    // Compared inside EXPECT_TRUE so that a difference prints the file's name and not both
    // contents.
    EXPECT_TRUE(replay.read(file) == session.read(file)) << file << " differs";
  }
  // Two empty logs would also compare equal.
  EXPECT_FALSE(replay.read("logg.txt").empty());
}

}  // namespace
}  // namespace tavo::testing
