// The files a batch run reads, each read once: from a pipe (process substitution, a FIFO) the run
// uses what it hashes, and it goes as from the file itself.

#include <gtest/gtest.h>

#include <string>

#include "shared/sha256.h"
#include "tests/simulator/batch/batchtest.h"

namespace tavo::testing {
namespace {

struct PipedInputs : BatchTest {
  // Runs `command` in the folder under bash; its exit status.
  int bash(const std::string& command) const {
    return runCommand("cd " + shellQuoted(folder.path().string()) + " && bash -c " +
                      shellQuoted(command) + " >out.txt 2>err.txt")
        .status;
  }

  // The digest the manifest gives its input number `index`.
  std::string recordedDigest(const std::string& manifest, int index) const {
    return commandOutput("cd " + shellQuoted(folder.path().string()) + " && /usr/bin/python3 -c " +
                         shellQuoted("import json\nprint(json.load(open('" + manifest +
                                     "'))['inputs'][" + std::to_string(index) +
                                     "]['sha256'], end='')"));
  }

  std::string digestOf(const std::string& name) const {
    return hexDigits(sha256OfFile(folder.file(name)));
  }
};

TEST_F(PipedInputs, EachInputIsReadOnceAndItsDigestIsOfWhatTheRunUsed) {
  ASSERT_EQ(tavo("batch --cycles 40 --seed 5 --save start.sav --cell 12,40=gress.cel").status, 0);
  folder.make("plan.events", "5 mutation 60\n9 cell 3,3 gress.cel\n");
  const std::string tavoBatch = std::string(TAVO_BIN_DIR) + "/tavo batch --cycles 20 --seed 7 ";
  const struct {
    const char* name;
    std::string fromFile;  // the arguments naming the file itself
    std::string fromPipe;  // the same, through a pipe
    std::string file;      // the file whose digest the manifest's first input is
  } cases[] = {
      {"a cell", "--cell 12,40=gress.cel", "--cell 12,40=<(cat gress.cel)", "gress.cel"},
      {"a map", "--map variert.kart --cell 12,40=gress.cel",
       "--map <(cat variert.kart) --cell 12,40=gress.cel", "variert.kart"},
      {"a status file", "--load start.sav", "--load <(cat start.sav)", "start.sav"},
      {"an events file", "--events plan.events --cell 12,40=gress.cel",
       "--events <(cat plan.events) --cell 12,40=gress.cel", "gress.cel"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(bash(tavoBatch + c.fromFile + " --save file.sav --manifest file.json"), 0)
        << c.name << ": " << folder.read("err.txt");
    EXPECT_EQ(bash(tavoBatch + c.fromPipe + " --save pipe.sav --manifest pipe.json"), 0)
        << c.name << ": " << folder.read("err.txt");
    EXPECT_TRUE(folder.read("pipe.sav") == folder.read("file.sav")) << c.name;
    EXPECT_EQ(recordedDigest("pipe.json", 0), digestOf(c.file)) << c.name;
    EXPECT_EQ(recordedDigest("pipe.json", 0), recordedDigest("file.json", 0)) << c.name;
  }
  EXPECT_EQ(recordedDigest("pipe.json", 1), digestOf("plan.events"));

  // An event's load through a FIFO: the digest it checks is of the world it loads. The writer
  // holds the FIFO open before the run starts, so that the run never finds it without one.
  const std::string digest = digestOf("start.sav");
  folder.make("load.events", "3 load start.fifo sha256 " + digest + "\n");
  ASSERT_EQ(
      bash("mkfifo start.fifo && exec 3<>start.fifo && { cat start.sav >&3 & } && exec 3>&- && " +
           tavoBatch + "--events load.events --save pipe.sav --manifest pipe.json"),
      0)
      << folder.read("err.txt");
  folder.make("load.events", "3 load start.sav sha256 " + digest + "\n");
  ASSERT_EQ(bash(tavoBatch + "--events load.events --save file.sav"), 0) << folder.read("err.txt");
  EXPECT_TRUE(folder.read("pipe.sav") == folder.read("file.sav"));
  EXPECT_EQ(recordedDigest("pipe.json", 1), digest);
}

}  // namespace
}  // namespace tavo::testing
