// When events act: a run of cycles modelled without a world, the counter moving as a run's
// would (0, then 1 before the first cycle; one up a cycle; a load setting it), and the trace of
// every event that acts as "cycle:line".

#include "simulator/events/eventschedule.h"

#include "simulator/core/statusimage.h"
#include "simulator/events/schedulestate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tavo::testing {
namespace {

struct RunShape {
  std::uint64_t begin = 0;
  std::uint64_t cycles = 0;  // cycles to run
  // Individuals at the end of the cycle that leaves the counter at the given value.
  std::function<std::uint64_t(std::uint64_t)> individuals = [](std::uint64_t) { return 5; };
};

// A load's file is named after the cycle number it holds: "at-40.sav".
std::uint64_t loadedCycle(const Event& event) {
  const std::string& file = std::get<LoadStatus>(event.action).file;
  return std::stoull(file.substr(3));
}

struct Trace {
  std::string acted;
  std::uint64_t counter = 0;
  std::uint64_t cyclesRun = 0;
};

// Works through the moment the counter shows; false when a `stop` ended the run.
bool actAt(EventSchedule& schedule, Trace& trace) {
  while (const Event* event = schedule.nextDue(trace.counter)) {
    trace.acted += std::to_string(trace.counter) + ":" + std::to_string(event->line) + " ";
    if (std::holds_alternative<Stop>(event->action)) return false;
    if (std::holds_alternative<LoadStatus>(event->action)) trace.counter = loadedCycle(*event);
  }
  return true;
}

bool runCycles(EventSchedule& schedule, Trace& trace, const RunShape& run, std::uint64_t until) {
  while (trace.cyclesRun < until) {
    ++trace.counter;
    ++trace.cyclesRun;
    const CycleCounts counts{run.individuals(trace.counter), 1};
    for (const Event* event : schedule.conditionsMet(counts)) {
      trace.acted +=
          "when" + std::to_string(trace.counter) + ":" + std::to_string(event->line) + " ";
      if (std::holds_alternative<Stop>(event->action)) return false;
    }
    if (!actAt(schedule, trace)) return false;
  }
  return true;
}

std::string traceOf(const std::string& text, const RunShape& run) {
  EventSchedule schedule(parseEvents(text, EventsReader::batch), run.begin == 0 ? 1 : run.begin,
                         (run.begin == 0 ? 1 : run.begin) + run.cycles);
  Trace trace{"", run.begin, 0};
  if (!actAt(schedule, trace)) return trace.acted + "stopped";
  if (trace.counter == 0) {
    trace.counter = 1;
    if (!actAt(schedule, trace)) return trace.acted + "stopped";
  }
  if (!runCycles(schedule, trace, run, run.cycles)) return trace.acted + "stopped";
  return trace.acted;
}

TEST(EventSchedule, EventsActAtTheirMomentsInFileOrder) {
  const struct {
    const char* name;
    std::string text;
    RunShape run;
    std::string expected;
  } cases[] = {
      {"stamps, the start-up moment and the one before the first cycle",
       "0 mutation 1\n1 mutation 2\n3 mutation 3\n3 mutation 4\n",
       {0, 5},
       "0:1 1:2 3:3 3:4 "},
      {"a stamp at the end acts after the last cycle",
       "6 mutation 1\n7 mutation 2",
       {0, 5},
       "6:1 "},
      {"repeating from 0", "0:2 mutation 1", {0, 5}, "0:1 2:1 4:1 6:1 "},
      {"repeating from begin to end", "begin:2:end mutation 1", {10, 5}, "10:1 12:1 14:1 "},
      {"repeating to a cycle", "2:2:4 mutation 1", {0, 8}, "2:1 4:1 "},
      {"one moment, file order",
       "2 mutation 1\n0:2 mutation 2\n2 mutation 3\n",
       {0, 4},
       "0:2 2:1 2:2 2:3 4:2 "},
      {"stamps the run starts past never act", "5 mutation 1\n12 mutation 2\n", {10, 5}, "12:2 "},
      {"a load moves the counter back", "5 load at-2.sav\n3 mutation 1\n", {0, 5}, "5:1 3:2 "},
      {"a stamp that a load jumps over stays behind",
       "2 load at-40.sav\n10 mutation 1\n41 mutation 2\n",
       {0, 3},
       "2:1 41:3 "},
      {"stop ends the run", "3 stop\n4 mutation 1\n", {0, 9}, "3:1 stopped"},
      {"a condition acts once, before the moment's timed events",
       "0:1 mutation 1\nwhen individuals <= 2 mutation 2\n",
       {0, 4, [](std::uint64_t cycle) { return cycle >= 3 ? 1 : 5; }},
       "0:1 1:1 2:1 when3:2 3:1 4:1 5:1 "},
      {"when extinct stop",
       "when extinct stop\n",
       {0, 9, [](std::uint64_t cycle) { return cycle >= 4 ? 0 : 5; }},
       "when4:1 stopped"},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(traceOf(testCase.text, testCase.run), testCase.expected) << testCase.name;
}

TEST(EventSchedule, ARestoredScheduleGoesOnAsTheUnbrokenOne) {
  const std::string text =
      "begin:3 mutation 1\n4 mutation 2\n4 mutation 3\n9 mutation 4\n"
      "when individuals >= 7 mutation 5\nwhen individuals <= 3 mutation 6\n";
  const RunShape run{0, 12, [](std::uint64_t cycle) { return cycle == 5 ? 8 : 4; }};
  const std::vector<Event> events = parseEvents(text, EventsReader::batch);

  EventSchedule unbroken(events, 1, 13);
  Trace whole{"", 0, 0};
  ASSERT_TRUE(actAt(unbroken, whole));
  whole.counter = 1;
  ASSERT_TRUE(actAt(unbroken, whole));
  ASSERT_TRUE(runCycles(unbroken, whole, run, 6));  // the checkpoint: counter 7
  const ScheduleState kept = unbroken.state();
  const std::size_t before = whole.acted.size();
  ASSERT_TRUE(runCycles(unbroken, whole, run, 12));

  EventSchedule resumed(events, 7, 13);
  resumed.restore(kept, 7);
  Trace rest{"", 7, 6};
  ASSERT_TRUE(actAt(resumed, rest));  // the checkpoint's own moment acted before it was taken
  ASSERT_TRUE(runCycles(resumed, rest, run, 12));
  EXPECT_EQ(rest.acted, whole.acted.substr(before));
  EXPECT_EQ(whole.acted, "1:1 4:1 4:2 4:3 when5:5 7:1 9:4 10:1 13:1 ");
}

TEST(EventSchedule, SpeciesAreCountedOnlyWhenAConditionAsksForThem) {
  EXPECT_FALSE(EventSchedule(parseEvents("when extinct stop\n1 stop", EventsReader::batch), 1, 2)
                   .needsSpecies());
  EXPECT_TRUE(EventSchedule(parseEvents("when species >= 3 stop", EventsReader::batch), 1, 2)
                  .needsSpecies());
}

TEST(EventSchedule, ACheckpointKeepsTheStateBesideTheLineageAndOnlyWhole) {
  const RunEventsState state{{7, 3, {true, false, true}}, "second log.log"};
  const std::vector<std::uint8_t> bytes = encodeRunEvents(state);
  EXPECT_EQ(decodeRunEvents(bytes), state);
  EXPECT_EQ(decodeRunEvents(encodeRunEvents({{1, 0, {}}, std::nullopt})),
            (RunEventsState{{1, 0, {}}, std::nullopt}));
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(decodeRunEvents(std::span(bytes).first(cut))) << "cut at " << cut;
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(decodeRunEvents(longer));

  for (const std::vector<std::uint8_t>& lineage :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(300, 0x5a)}) {
    SavedWorld saved;
    saved.map = "1";
    saved.lineage = lineage;
    saved.schedule = bytes;
    std::vector<std::uint8_t> image;
    encodeStatus(saved, image);
    const std::optional<SavedWorld> back = decodeStatus(image);
    ASSERT_TRUE(back) << lineage.size();
    EXPECT_EQ(back->schedule, bytes) << lineage.size();
    EXPECT_EQ(back->lineage, lineage) << lineage.size();
    // Saved again over it without events: the old state is no longer there.
    saved.schedule.clear();
    encodeStatus(saved, image);
    EXPECT_TRUE(decodeStatus(image)->schedule.empty()) << lineage.size();
    // Damaged, it is not there either.
    saved.schedule = bytes;
    encodeStatus(saved, image);
    image.back() ^= 1;
    EXPECT_TRUE(decodeStatus(image)->schedule.empty()) << lineage.size();
  }
}

}  // namespace
}  // namespace tavo::testing
