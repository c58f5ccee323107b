// When events act: a run of cycles modelled without a world, the counter moving as a run's
// would (0, then 1 before the first cycle; one up a cycle; a load setting it), and the trace of
// every event that acts as "cycle:line".

#include "simulator/events/eventschedule.h"

#include "simulator/core/statusimage.h"
#include "simulator/events/schedulestate.h"

#include <gtest/gtest.h>

#include <algorithm>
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

bool isCondition(const Event& event) {
  return std::holds_alternative<WhenExtinct>(event.time) ||
         std::holds_alternative<WhenCount>(event.time);
}

// One event of the moment the counter shows, or false when none is due; `stopped` when it was a
// `stop`.
bool actOne(EventSchedule& schedule, Trace& trace, bool& stopped) {
  const Event* event = schedule.nextDue(trace.counter);
  if (!event) return false;
  trace.acted += (isCondition(*event) ? "when" : "") + std::to_string(trace.counter) + ":" +
                 std::to_string(event->line) + " ";
  stopped = std::holds_alternative<Stop>(event->action);
  if (std::holds_alternative<LoadStatus>(event->action)) trace.counter = loadedCycle(*event);
  return true;
}

// Works through the moment the counter shows; false when a `stop` ended the run.
bool actAt(EventSchedule& schedule, Trace& trace) {
  while (const Event* event = schedule.nextDue(trace.counter)) {
    trace.acted += (isCondition(*event) ? "when" : "") + std::to_string(trace.counter) + ":" +
                   std::to_string(event->line) + " ";
    if (std::holds_alternative<Stop>(event->action)) return false;
    if (std::holds_alternative<LoadStatus>(event->action)) trace.counter = loadedCycle(*event);
  }
  return true;
}

bool runCycles(EventSchedule& schedule, Trace& trace, const RunShape& run, std::uint64_t until) {
  while (trace.cyclesRun < until) {
    ++trace.counter;
    ++trace.cyclesRun;
    schedule.cycleEnded({run.individuals(trace.counter), 1});
    if (!actAt(schedule, trace)) return false;
  }
  return true;
}

std::string traceOf(const std::string& text, const RunShape& run) {
  EventSchedule schedule(parseEvents(text, EventsReader::batch, classicSize),
                         run.begin == 0 ? 1 : run.begin,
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
  const std::vector<Event> events = parseEvents(text, EventsReader::batch, classicSize);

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

// A save written by an event in the middle of a moment: resumed from it, the events of that
// moment after the save act, those before it do not, and the rest of the run is the unbroken
// one's. Every event of the run stands in for the save in turn, conditions met at that cycle's
// end among them.
TEST(EventSchedule, ASaveInTheMiddleOfAMomentResumesAfterItself) {
  const std::string text =
      "0:4 mutation 1\n"
      "when individuals >= 7 mutation 2\n"
      "8 mutation 3\n"
      "when individuals >= 8 mutation 4\n"
      "begin:2 mutation 5\n"
      "8 mutation 6\n"
      "0:8:end mutation 7\n"
      "when individuals <= 3 mutation 8\n";
  const RunShape run{0, 12, [](std::uint64_t cycle) { return cycle == 8 ? 9 : 5; }};
  const std::vector<Event> events = parseEvents(text, EventsReader::batch, classicSize);
  const auto startOf = [&](EventSchedule& schedule, Trace& trace) {
    EXPECT_TRUE(actAt(schedule, trace));
    trace.counter = 1;
    EXPECT_TRUE(actAt(schedule, trace));
  };
  EventSchedule whole(events, 1, 13);
  Trace unbroken;
  startOf(whole, unbroken);
  ASSERT_TRUE(runCycles(whole, unbroken, run, 12));
  EXPECT_EQ(unbroken.acted,
            "0:1 0:7 1:5 3:5 4:1 5:5 7:5 when8:2 when8:4 8:1 8:3 8:6 8:7 9:5 11:5 12:1 13:5 ");

  // The run broken off after the k-th event of cycle 8's moment (conditions included).
  for (int k = 1; k <= 6; ++k) {
    EventSchedule broken(events, 1, 13);
    Trace trace;
    startOf(broken, trace);
    ASSERT_TRUE(runCycles(broken, trace, run, 6));
    ++trace.counter;
    ++trace.cyclesRun;
    broken.cycleEnded({run.individuals(trace.counter), 1});
    bool stopped = false;
    for (int acted = 0; acted < k; ++acted) ASSERT_TRUE(actOne(broken, trace, stopped)) << k;
    const ScheduleState kept = broken.state();
    const std::string before = trace.acted;

    EventSchedule resumed(events, 8, 13);
    resumed.restore(kept, 8);
    Trace rest{"", 8, 7};
    ASSERT_TRUE(actAt(resumed, rest)) << k;
    ASSERT_TRUE(runCycles(resumed, rest, run, 12)) << k;
    EXPECT_EQ(before + rest.acted, unbroken.acted) << "broken off after " << k;
  }
}

// Loads that set the counter back and forth with no cycle between would act for ever: the
// moment that comes round again says so, naming the line whose event set the counter.
TEST(EventSchedule, AMomentThatComesRoundAgainWithNoCycleIsALoop) {
  const struct {
    const char* name;
    std::string text;
    std::uint64_t counter;
    int line;
  } cases[] = {
      {"two loads back and forth", "0:1 load at-11.sav\n0:1 load at-12.sav\n", 11, 1},
      {"back to the moment a load left", "12 load at-11.sav\n11 load at-12.sav\n", 12, 2},
      {"three moments", "5 load at-6.sav\n6 load at-7.sav\n7 load at-5.sav\n", 5, 3},
  };
  for (const auto& c : cases) {
    EventSchedule schedule(parseEvents(c.text, EventsReader::batch, classicSize), 1, 100);
    Trace trace{"", c.counter, 0};
    try {
      for (int round = 0; round < 100; ++round) {
        ASSERT_TRUE(actAt(schedule, trace));
        ++trace.counter;  // a cycle
        schedule.cycleEnded({5, 1});
      }
      ADD_FAILURE() << c.name << ": no loop found: " << trace.acted;
    } catch (const EventsLoop& loop) {
      EXPECT_EQ(loop.line(), c.line) << c.name << ": " << trace.acted;
    }
  }
  // A load back with a cycle between is no loop, nor is one set by hand in the console.
  EventSchedule once(parseEvents("12 load at-11.sav\n", EventsReader::batch, classicSize), 1, 100);
  Trace trace{"", 11, 0};
  ASSERT_TRUE(actAt(once, trace));
  for (int cycle = 0; cycle < 3; ++cycle) {
    ++trace.counter;
    once.cycleEnded({5, 1});
    EXPECT_NO_THROW(actAt(once, trace));
  }
  EventSchedule byHand(parseEvents("0:1 mutation 3\n", EventsReader::batch, classicSize), 1, 100);
  Trace hand{"", 20, 0};
  ASSERT_TRUE(actAt(byHand, hand));
  hand.counter = 10;
  ASSERT_TRUE(actAt(byHand, hand));
  hand.counter = 20;
  byHand.counterSetByHand();
  EXPECT_NO_THROW(actAt(byHand, hand));
  EXPECT_EQ(hand.acted, "20:1 10:1 20:1 ");
}

// Many events of one file: what acts is found without going through the rest, whatever the
// order of their moments, and loads back and forth make the queue anew.
TEST(EventSchedule, ManyEventsActInFileOrderAtEachOfTheirMoments) {
  std::string text;
  std::string expected;
  constexpr int count = 3000;
  for (int i = 0; i < count; ++i)
    text += std::to_string(i % 7) + ":" + std::to_string(i % 5 + 1) + " mutation 1\n";
  text += "when individuals <= 3 load at-2.sav\n";
  EventSchedule schedule(parseEvents(text, EventsReader::batch, classicSize), 1, 100);
  Trace trace{"", 0, 0};
  const RunShape run{0, 12, [](std::uint64_t cycle) { return cycle == 9 ? 1 : 5; }};
  ASSERT_TRUE(actAt(schedule, trace));
  ASSERT_TRUE(runCycles(schedule, trace, run, 12));
  // The same, counted directly from the moments' rule.
  std::string direct;
  const auto moment = [&](std::uint64_t cycle) {
    for (int i = 0; i < count; ++i) {
      const std::uint64_t start = i % 7;
      const std::uint64_t interval = i % 5 + 1;
      if (cycle >= start && (cycle - start) % interval == 0)
        direct += std::to_string(cycle) + ":" + std::to_string(i + 1) + " ";
    }
  };
  moment(0);
  for (std::uint64_t cycle = 1; cycle <= 8; ++cycle) moment(cycle);
  // The condition holds at cycle 9's end, and its load sets the counter to 2 before the
  // moment's other events.
  direct += "when9:" + std::to_string(count + 1) + " ";
  for (std::uint64_t cycle = 2; cycle <= 5; ++cycle) moment(cycle);
  const auto firstDifference =
      std::mismatch(trace.acted.begin(), trace.acted.end(), direct.begin(), direct.end());
  EXPECT_TRUE(trace.acted == direct)
      << "the traces differ from "
      << std::string(firstDifference.first, trace.acted.end()).substr(0, 80) << " | "
      << std::string(firstDifference.second, direct.end()).substr(0, 80);
}

TEST(EventSchedule, TheLatestMomentAnEventCanActAtUpToTheEnd) {
  const struct {
    std::string time;
    std::optional<std::uint64_t> latest;  // with begin 10 and end 30
  } cases[] = {
      {"15", 15},      {"30", 30},      {"31", std::nullopt},   {"15:1:end", 30},     {"15:4", 27},
      {"begin:7", 24}, {"15:4:20", 19}, {"40:1", std::nullopt}, {"when extinct", 30}, {"0:100", 0},
  };
  for (const auto& c : cases) {
    const Event event =
        parseEvents(c.time + " load a.sav", EventsReader::batch, classicSize).front();
    EXPECT_EQ(latestMoment(event.time, 10, 30), c.latest) << c.time;
  }
}

TEST(EventSchedule, SpeciesAreCountedOnlyWhenAConditionAsksForThem) {
  EXPECT_FALSE(EventSchedule(
                   parseEvents("when extinct stop\n1 stop", EventsReader::batch, classicSize), 1, 2)
                   .needsSpecies());
  EXPECT_TRUE(
      EventSchedule(parseEvents("when species >= 3 stop", EventsReader::batch, classicSize), 1, 2)
          .needsSpecies());
}

TEST(EventSchedule, ACheckpointKeepsTheStateBesideTheLineageAndOnlyWhole) {
  const RunEventsState state{{7, 3, {true, false, true, false}, {false, true, false, false}, 41, 6},
                             "second log.log",
                             true};
  const std::vector<std::uint8_t> bytes = encodeRunEvents(state);
  EXPECT_EQ(decodeRunEvents(bytes), state);
  const RunEventsState none{{1, 0, {}, {}, ScheduleState::noMoment, 0}, std::nullopt, false};
  EXPECT_EQ(decodeRunEvents(encodeRunEvents(none)), none);
  // A save of the form before the moment was kept: all of its moment had acted.
  const std::vector<std::uint8_t> older(bytes.begin(), bytes.end() - 17);
  const std::optional<RunEventsState> old = decodeRunEvents(older);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->schedule.momentCycle, ScheduleState::savedMoment);
  EXPECT_EQ(old->schedule.momentLine, ScheduleState::everyLine);
  EXPECT_EQ(old->log, state.log);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    if (cut == older.size()) continue;
    EXPECT_FALSE(decodeRunEvents(std::span(bytes).first(cut))) << "cut at " << cut;
  }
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

TEST(EventSchedule, AConditionArmedLaterWaitsWithoutHoldingBackTheOthers) {
  EventSchedule schedule(parseEvents("after 10 when individuals <= 5 stop\n"
                                     "when individuals <= 3 save a.sav\n"
                                     "when roots <= 1 save b.sav\n"
                                     "after 8 when taxa >= 4 save c.sav\n",
                                     EventsReader::batch, classicSize),
                         1, 100);
  const auto due = [&](std::uint64_t cycle) {
    std::vector<int> lines;
    while (const Event* event = schedule.nextDue(cycle)) lines.push_back(event->line);
    return lines;
  };
  schedule.cycleEnded({2, 0, 2, 5, 5});  // the stop holds, but only from cycle 10 on
  EXPECT_EQ(due(5), (std::vector<int>{2}));
  schedule.cycleEnded({2, 0, 2, 5, 8});
  EXPECT_EQ(due(8), (std::vector<int>{4}));
  schedule.cycleEnded({9, 0, 1, 5, 9});
  EXPECT_EQ(due(9), (std::vector<int>{3}));
  schedule.cycleEnded({2, 0, 1, 5, 10});
  EXPECT_EQ(due(10), (std::vector<int>{1}));
  schedule.cycleEnded({0, 0, 0, 0, 11});
  EXPECT_TRUE(due(11).empty()) << "each acts once";
}

}  // namespace
}  // namespace tavo::testing
