#pragma once
// Scenario tests of the operator console: a fresh world in a fresh folder (the database names are
// fixed, so each test works in its own current folder), and keys that arrive one by one while
// the program waits, as a user types them.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "simulator/core/operations.h"
#include "simulator/interactive/console/menu.h"
#include "simulator/interactive/display.h"
#include "simulator/interactive/simulator.h"
#include "tests/support/tempfolder.h"

namespace tavo::testing {

inline constexpr char enter = '\r';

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
    clearGeneDatabase(sim.world);
    sim.screen.setColours(15, 0);
    sim.screen.clear();
    drawMap(sim);
    sim.keyboard.pump = [this](Keyboard& keyboard, Wait wait) { deliverNext(keyboard, wait); };
  }

  // Keys for the program to read; each is delivered only when the program waits for one.
  void script(const std::vector<Typed>& steps) {
    for (const Typed& step : steps)
      pending_.insert(pending_.end(), step.keys.begin(), step.keys.end());
  }
  bool scriptDone() const { return pending_.empty() && !sim.keyboard.hasKey(); }

  // Opens the console on the script, which must end by leaving it with F.
  void runConsole(const std::vector<Typed>& steps) {
    script(steps);
    openMenu(sim);
    EXPECT_TRUE(scriptDone()) << "keys left unread";
  }

  // Runs the console on the keys and stops it where it waits for the next one, to look at the
  // screen as the operator sees it then.
  void typeInConsole(const std::vector<Typed>& steps) {
    script(steps);
    EXPECT_THROW(openMenu(sim), ScriptEnded);
  }

  // Runs the console until a Failure ends it; gives its code (0 when none came).
  int failureCode(const std::vector<Typed>& steps) {
    script(steps);
    try {
      openMenu(sim);
    } catch (const Failure& failure) {
      return failure.code();
    }
    return 0;
  }

  void placeGenes(int position, const GeneRecord& genes) { placeCell(sim.world, position, genes); }

  std::string row(int r) const { return sim.screen.trimmedRow(r); }
  std::string fullRow(int r) const { return sim.screen.rowText(r); }
  std::pair<int, int> cursor() const { return {sim.screen.row(), sim.screen.column()}; }

  TempFolder folder{MakeCurrent::yes};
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
