// Saves cut short: tavo saves its world with L over and over, and each time it is killed
// (SIGKILL, nothing to clean up) at a random moment of the save. Every time the name must hold a
// whole status file, byte for byte the old one or the new one, which the next tavo loads with H;
// and the folder may hold no other leftover than the one temporary file the killed save wrote.
//
// The status file carries a long tail, which every save copies, so that the saves last long
// enough for the kills to land inside them as often as after them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <random>
#include <span>
#include <string>
#include <thread>

#include "simulator/core/statusimage.h"
#include "tests/reliability/programs.h"
#include "tests/support/folderfiles.h"
#include "tests/support/testseed.h"

namespace tavo::reliability {
namespace {

namespace fs = std::filesystem;
using testing::temporaryFiles;

const std::string menuLine =
    "C - ny Celle     K - nytt Kart   V - Vis gener   M - Mutasjonsfrekvens";
constexpr int rounds = 50;
constexpr std::size_t tailBytes = std::size_t{8} << 20;

std::optional<SavedWorld> decoded(const std::string& file) {
  return decodeStatus(testing::bytesOf(file));
}

// The file a whole save of `world` over `old` leaves: the layout over the old bytes.
std::string saveOver(const std::string& old, const SavedWorld& world) {
  std::vector<std::uint8_t> image(old.begin(), old.end());
  encodeStatus(world, image);
  return {image.begin(), image.end()};
}

// Gone, and its files closed: a killed tavo's threads may still be ending when its first thread
// already shows as a zombie, and until the last one has ended the database keeps its lock, so a
// tavo started then would find the folder taken.
bool processGone(const std::string& pid, const fs::path& database) {
  const std::string stat = fileText("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  const bool ended =
      stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
  if (!ended) return false;
  const int descriptor = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return true;
  const bool unlocked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  ::close(descriptor);
  return unlocked;
}

class InterruptedSave : public ::testing::Test {
 protected:
  InterruptedSave() : pane(scratch.path(), "exec sleep 600") { pane.allowWaitsOf(longDeadline); }

  // A fresh tavo in the pane, waiting in its console.
  std::string startTavo() {
    std::filesystem::remove(scratch / "tavo.pid");
    pane.respawn("cd " + shellQuoted(scratch.path().string()) +
                 " && export LC_ALL=C.UTF-8 TERM=xterm-256color && echo $$ > tavo.pid && exec " +
                 shellQuoted(program("tavo")));
    EXPECT_TRUE(pane.waitForRow(24, menuLine)) << pane.dump();
    return std::to_string(std::atoi(fileText(scratch / "tavo.pid").c_str()));
  }

  // A console command that asks on row 1; done once row 1 shows the map again.
  void command(const std::string& letter, const std::string& prompt, const std::string& answer) {
    pane.sendText(letter);
    ASSERT_TRUE(pane.waitForRowStart(1, prompt)) << pane.dump();
    pane.sendText(answer);
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForRow(1, "")) << pane.dump();
  }

  // M shows the frequency in force before it asks for the new one.
  void setFrequency(int expectedBefore, int value) {
    pane.sendText("m");
    ASSERT_TRUE(pane.waitForRowStart(1, "Mutasjonsfrekvens")) << pane.dump();
    EXPECT_EQ(pane.row(1), "Mutasjonsfrekvens 1-1000 (" + std::to_string(expectedBefore) + "):");
    pane.sendText(std::to_string(value));
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForRow(1, "")) << pane.dump();
  }

  // L over status.sav, answered J when asked whether to replace it: the save starts.
  void saveOverStatus() {
    pane.sendText("l");
    ASSERT_TRUE(pane.waitForRowStart(1, "Filnavn:")) << pane.dump();
    pane.sendText("status.sav");
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForRowStart(1, "Filen eksisterer.")) << pane.dump();
    pane.sendText("j");
    pane.sendKeys({"Enter"});
  }

  TempFolder scratch;
  TmuxPane pane;
};

TEST_F(InterruptedSave, EveryKillLeavesTheOldStatusOrTheNewOneWhole) {
  const fs::path status = scratch / "status.sav";
  writeFile(scratch / "a.kart", std::string(1840, '2'));
  writeFile(scratch / "b.kart", std::string(1840, '5'));
  writeFile(
      scratch / "celle.cel",
      std::string(
          "\x00\x02\x02\x00\x00\x00\x00\x00\x01\x28\x03\x02\x0f\x05\x08\x0f\x0f\x0f\x0f\x0f", 20));

  // The first save, whole; then its tail.
  startTavo();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(command("k", "Filnavn:", "a.kart"));
  // The cell below the top row, which the commands' prompts cover.
  for (int row = 1; row < 6; ++row) pane.sendKeys({"Down"});
  ASSERT_NO_FATAL_FAILURE(command("c", "Filnavn:", "celle.cel"));
  ASSERT_NO_FATAL_FAILURE(setFrequency(10, 100));
  ASSERT_NO_FATAL_FAILURE(command("l", "Filnavn:", "status.sav"));
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(eventually([&] { return fs::exists(status); }, longDeadline));
  {
    std::string tail(tailBytes, '\0');
    for (std::size_t k = 0; k < tail.size(); ++k) tail[k] = static_cast<char>(k * 7 + k / 4096);
    std::ofstream(status, std::ios::binary | std::ios::app)
        .write(tail.data(), static_cast<std::streamsize>(tail.size()));
  }

  const std::uint64_t seed = testing::freshTestSeed();
  SCOPED_TRACE(testing::seedText(seed));
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 60000);
  int keptOld = 0;
  int keptNew = 0;
  int killedMidSave = 0;
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string old = fileText(status);
    const std::optional<SavedWorld> oldWorld = decoded(old);
    ASSERT_TRUE(oldWorld.has_value()) << "the file under the name is a whole status file";
    const int leftoversBefore = temporaryFiles(scratch.path());

    // H, then a change the save must carry: a new frequency, and every other round a new map.
    const std::string pid = startTavo();
    ASSERT_FALSE(HasFailure()) << pane.dump();
    ASSERT_NO_FATAL_FAILURE(command("h", "Filnavn:", "status.sav"));
    SavedWorld world = *oldWorld;
    world.mutationFrequency = static_cast<std::int16_t>(100 + round);
    ASSERT_NO_FATAL_FAILURE(setFrequency(oldWorld->mutationFrequency, world.mutationFrequency));
    if (round % 2 == 1) {
      const bool toB = oldWorld->map[0] == '2';
      ASSERT_NO_FATAL_FAILURE(command("k", "Filnavn:", toB ? "b.kart" : "a.kart"));
      world.map = std::string(1840, toB ? '5' : '2');
    }
    ASSERT_NO_FATAL_FAILURE(saveOverStatus());
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(std::stoi(pid), SIGKILL);
    ASSERT_TRUE(
        eventually([&] { return processGone(pid, scratch / "currdna.dnm"); }, longDeadline));

    const std::string now = fileText(status);
    const std::string whole = saveOver(old, world);
    ASSERT_TRUE(now == old || now == whole)
        << "the name holds neither the old save nor the new one, " << now.size() << " bytes";
    (now == old ? keptOld : keptNew) += 1;
    const int leftovers = temporaryFiles(scratch.path());
    EXPECT_LE(leftovers, leftoversBefore + 1)
        << "only the killed save's temporary file may be left";
    killedMidSave += leftovers > leftoversBefore ? 1 : 0;
  }
  std::cout << "kept the old save " << keptOld << " times, the new one " << keptNew << " times; "
            << killedMidSave << " kills left the temporary file of a save under way\n";

  // A last tavo, not confused by the leftovers: it loads the file and saves it once more, whole.
  const std::string last = fileText(status);
  const std::optional<SavedWorld> lastWorld = decoded(last);
  ASSERT_TRUE(lastWorld.has_value());
  startTavo();
  ASSERT_NO_FATAL_FAILURE(command("h", "Filnavn:", "status.sav"));
  ASSERT_NO_FATAL_FAILURE(setFrequency(lastWorld->mutationFrequency, 7));
  ASSERT_NO_FATAL_FAILURE(saveOverStatus());
  ASSERT_TRUE(pane.waitForRow(1, "")) << pane.dump();
  pane.sendKeys({"Escape"});
  SavedWorld expected = *lastWorld;
  expected.mutationFrequency = 7;
  ASSERT_TRUE(
      eventually([&] { return fileText(status) == saveOver(last, expected); }, longDeadline));
}

}  // namespace
}  // namespace tavo::reliability
