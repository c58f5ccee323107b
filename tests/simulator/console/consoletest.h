#pragma once
// Scenario tests of the operator console: a fresh world in a fresh folder (the database names are
// fixed, so each test works in its own current folder), and keys that arrive one by one while
// the program waits, as a user types them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "simulator/console/menu.h"
#include "simulator/display.h"
#include "simulator/simulator.h"

namespace tavo::testing {

inline constexpr char enter = '\r';

// A folder of its own for one test, made the current folder while the test runs.
class CurrentFolder {
 public:
  CurrentFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-console-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  ~CurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline std::string bytesOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void makeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One step of a key script: a key, or a text typed one character at a time.
struct Typed {
  Typed(Key key) : keys{key} {}
  Typed(const std::string& text) {
    for (const char c : text) keys.push_back(Key::of(static_cast<std::uint8_t>(c)));
  }
  std::vector<Key> keys;
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() {
    openGeneDatabase(sim.world);
    for (int position = 1; position <= databaseRecords; ++position) {
      sim.world.currentGeneration.write(position, GeneRecord{});
      sim.world.nextGeneration.write(position, GeneRecord{});
    }
    sim.screen.setColours(15, 0);
    sim.screen.clear();
    drawMap(sim);
    sim.keyboard.pump = [this](Keyboard& keyboard, Wait wait) { deliverNext(keyboard, wait); };
  }

  // Keys for the program to read; each is delivered only when the program waits for one.
  void script(std::vector<Typed> steps) {
    for (const Typed& step : steps) pending_.insert(pending_.end(), step.keys.begin(), step.keys.end());
  }
  bool scriptDone() const { return pending_.empty() && !sim.keyboard.hasKey(); }

  // Opens the console on the script, which must end by leaving it with F.
  void runConsole(std::vector<Typed> steps) {
    script(std::move(steps));
    openMenu(sim);
    EXPECT_TRUE(scriptDone()) << "keys left unread";
  }

  // Runs the console on the keys and stops it where it waits for the next one, to look at the
  // screen as the operator sees it then.
  void typeInConsole(std::vector<Typed> steps) {
    script(std::move(steps));
    EXPECT_THROW(openMenu(sim), ScriptEnded);
  }

  // Runs the console until a Failure ends it; gives its code (0 when none came).
  int failureCode(std::vector<Typed> steps) {
    script(std::move(steps));
    try {
      openMenu(sim);
    } catch (const Failure& failure) {
      return failure.code();
    }
    return 0;
  }

  void placeGenes(int position, const GeneRecord& genes) {
    sim.world.currentGeneration.write(position, genes);
    sim.world.nextGeneration.write(position, genes);
  }

  std::string row(int r) const { return sim.screen.trimmedRow(r); }
  std::string fullRow(int r) const { return sim.screen.rowText(r); }
  std::pair<int, int> cursor() const { return {sim.screen.row(), sim.screen.column()}; }

  CurrentFolder folder;
  Simulator sim;

 private:
  void deliverNext(Keyboard& keyboard, Wait wait) {
    if (wait == Wait::no) return;
    if (pending_.empty()) throw ScriptEnded();
    const Key key = pending_.front();
    pending_.pop_front();
    keyboard.deliver(key);
  }

  std::deque<Key> pending_;
};

}  // namespace tavo::testing
