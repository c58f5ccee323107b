#pragma once
// Everything one interactive run of the simulator holds: the screen model, the keyboard, the
// world, the console state, the statistics log and the pace. Tests make a fresh one; main
// wires it to the terminal.

#include <chrono>
#include <optional>
#include <string>

#include "shared/console/keyboard.h"
#include "shared/console/textscreen.h"
#include "simulator/commandline.h"
#include "simulator/core/world.h"
#include "simulator/events/eventschedule.h"
#include "simulator/events/journal.h"
#include "simulator/interactive/console/consolestate.h"
#include "simulator/interactive/genefiles.h"
#include "simulator/interactive/outputlocks.h"
#include "simulator/interactive/paceladder.h"
#include "simulator/runfiles/abundancefile.h"
#include "simulator/runfiles/switchedlog.h"

namespace tavo {

struct Simulator {
  // Attaches the world's seam: F1 is noticed between steps, and a short gene record shows the
  // bell and the number of its first missing byte at the cursor and waits for a key.
  Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  TextScreen screen;
  Keyboard keyboard;
  World world;
  // The cells the last full map draw counted: what row 24 shows, which the operator's cells
  // placed since join only at the next draw (the world's own count has them at once).
  int drawnIndividuals = 0;
  ConsoleState console;
  SwitchedLog statistics;  // the statistics log, as S and the events switch it
  // F1 (or the space bar) was pressed, or a single step is due: the console opens once the
  // cycle in progress has ended.
  bool menuRequested = false;
  Pace pace;
  LineageFiles lineageFiles;  // written at every L and at the end, while the world keeps a lineage
  AbundanceFile abundance;    // rows at every cycle the statistics log records
  Journal journal;            // open when the session is journaled
  OutputLocks outputLocks;    // on the files the options name, from start-up to the end
  std::optional<EventSchedule> events;               // an events file's, when one was given
  std::string eventsFile;                            // its name
  std::chrono::steady_clock::time_point lastBeat{};  // when the last cycle at a limited pace ended
  bool paceShown = false;                            // row 25 ends in the "Tempo" text
};

// The gene sum of position n's current record, with the data error shown on the screen.
int geneSum(Simulator& sim, int position);

}  // namespace tavo
