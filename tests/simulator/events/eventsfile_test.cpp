// Events files as text: what each line means, the lines refused with their line number and
// reason, and lines written for the journal reading back as the events they were made from.

#include "simulator/events/eventsfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo::testing {
namespace {

using namespace std::string_literals;

// Parses text that should hold a single event and returns that event, so that a table row can be
// compared in one expression. A refusal is not caught here: the EventsError leaves the calling
// test and fails it. The defaults suit the batch reader and the classic world; a caller overrides
// them for a line that needs something else.
Event onlyEvent(const std::string& line, EventsReader reader = EventsReader::batch,
                WorldSize size = classicSize) {
  const std::vector<Event> events = parseEvents(line, reader, size);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in a
  // function that returns void.
  EXPECT_EQ(events.size(), 1u) << line;
  // front() on an empty vector is undefined, so a default Event goes back and the caller's
  // comparison still runs.
  return events.empty() ? Event{} : events.front();
}

GeneRecord distinctGenes() {
  GeneRecord genes{};
  // Steps of 0x11 from 0x01, cut to a byte: index 14 gives 0xEF, index 15 gives 0x100 and so 0x00,
  // index 19 gives 0x44. The twenty values differ, so a swapped or shifted gene shows. The
  // hexadecimal texts in the tests below spell out this record, so they change together.
  for (std::size_t i = 0; i < genes.size(); ++i) genes[i] = static_cast<std::uint8_t>(0x11 * i + 1);
  return genes;
}

TEST(EventsFile, LinesMeanWhatTheySay) {
  const GeneRecord genes = distinctGenes();
  std::array<std::uint8_t, 32> hash{};
  // Runs from 0xFF down to 0xE0, the bytes that the sha256 row writes in capitals. The genes row
  // uses small letters, so both forms of hexadecimal digit are covered.
  for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<std::uint8_t>(255 - i);
  // The last member of an expected Event is its line number, 1 here because each text is one line.
  // Quotes decide between readings: log off becomes LogOff while log "off" names a file, and #
  // starts a comment outside quotes but belongs to the name inside them. In start:interval:end,
  // 100:5:200 gives Repeating{100, 5, RepeatEnd::cycle, 200}, and begin leaves the start as
  // nullopt. Hexadecimal pairs are bytes: 3132390a is "129" and a newline.
  const struct {
    std::string line;
    Event expected;
  } cases[] = {
      {"5000 mutation 200", {AtCycle{5000}, SetMutation{200}, 1}},
      {"0 mutation -32768", {AtCycle{0}, SetMutation{-32768}, 1}},
      {"  7\tmutation 0   # dull", {AtCycle{7}, SetMutation{0}, 1}},
      {"10000 cell 12,40 gress.cel", {AtCycle{10000}, PlaceCell{12, 40, "gress.cel", {}}, 1}},
      {"1 cell 23,80 genes 0112233445566778899aabbccddeef0011223344",
       {AtCycle{1}, PlaceCell{23, 80, std::nullopt, genes}, 1}},
      {"1 map variert.kart", {AtCycle{1}, SetTerrain{"variert.kart", ""}, 1}},
      {"1 map hex 3132390a", {AtCycle{1}, SetTerrain{std::nullopt, "129\n"}, 1}},
      {"3 load ck.sav", {AtCycle{3}, LoadStatus{"ck.sav", std::nullopt}, 1}},
      {"3 load ck.sav sha256 "
       "FFFEFDFCFBFAF9F8F7F6F5F4F3F2F1F0EFEEEDECEBEAE9E8E7E6E5E4E3E2E1E0",
       {AtCycle{3}, LoadStatus{"ck.sav", hash}, 1}},
      {"0:1000 save snap-{cycle}.sav", {Repeating{0, 1000}, SaveStatus{"snap-{cycle}.sav"}, 1}},
      {"begin:10:end log run.log append",
       {Repeating{std::nullopt, 10, RepeatEnd::runEnd}, LogOn{"run.log", true}, 1}},
      {"100:5:200 log off", {Repeating{100, 5, RepeatEnd::cycle, 200}, LogOff{}, 1}},
      {"when extinct stop", {WhenExtinct{}, Stop{}, 1}},
      {"when species >= 100 stop",
       {WhenCount{Measure::species, Comparison::atLeast, 100}, Stop{}, 1}},
      {"when individuals <= 0 save \"last one.sav\"",
       {WhenCount{Measure::individuals, Comparison::atMost, 0}, SaveStatus{"last one.sav"}, 1}},
      {"when roots <= 1 stop", {WhenCount{Measure::roots, Comparison::atMost, 1}, Stop{}, 1}},
      {"when taxa >= 50 save many.sav",
       {WhenCount{Measure::taxa, Comparison::atLeast, 50}, SaveStatus{"many.sav"}, 1}},
      {"after 500 when individuals <= 50 stop",
       {WhenCount{Measure::individuals, Comparison::atMost, 50, 500}, Stop{}, 1}},
      {"after 7 when extinct stop", {WhenExtinct{7}, Stop{}, 1}},
      {"9 save \"a\\\"b\\\\c\\x9b#d\"", {AtCycle{9}, SaveStatus{"a\"b\\c\x9b#d"}, 1}},
      {"9 log \"off\"", {AtCycle{9}, LogOn{"off", false}, 1}},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(onlyEvent(testCase.line), testCase.expected) << testCase.line;
  // Stands outside the table because the table is read as a batch run, where pause is refused.
  EXPECT_EQ(onlyEvent("2 pause", EventsReader::interactive), (Event{AtCycle{2}, Pause{}, 1}));
}

TEST(EventsFile, BadLinesAreRefusedWithTheirNumberAndReason) {
  // Several rows sit just past a limit: 32768 is refused as a frequency where -32768 is taken
  // above, and 1891 pairs of digits are one character more than the 1890 allowed. The row with
  // both an empty name and a short hash expects the complaint about the name, which fixes the
  // order of the two checks.
  const struct {
    // A std::string, so that the rows with the s suffix keep their NUL and what follows it; a
    // plain literal would end there. One row splits its literal before "2J" because a \x escape
    // takes in every hexadecimal digit after it.
    std::string text;
    int line;
    std::string reason;  // a part of the message
  } cases[] = {
      {"# a comment\n\n5 mutate 3\n", 3, "unknown action \"mutate\""},
      {"5", 1, "missing an action"},
      {"x mutation 3", 1, "a cycle number must be"},
      {"05 mutation 3", 1, "a cycle number must be"},
      {"9007199254740992 stop", 1, "a cycle number must be"},
      {"5 mutation 32768", 1, "a mutation frequency must be"},
      {"5 mutation ten", 1, "a mutation frequency must be"},
      {"5 stop now", 1, "unexpected \"now\""},
      {"5 pause", 1, "a batch run cannot pause"},
      {"10 stop\n5 stop", 2, "cycle 5 comes after cycle 10 with no load between"},
      {"0:0 stop", 1, "an interval must be at least 1"},
      {"20:5:10 stop", 1, "the end comes before the start"},
      {"end:5 stop", 1, "a start must be"},
      {"when hungry stop", 1, "none of extinct, individuals, species, roots, taxa"},
      {"after x when extinct stop", 1, "a cycle number must be"},
      {"after 5 extinct stop", 1, "expected when after the cycle number"},
      {"after 5", 1, "missing"},
      {"after 5 when roots = 1 stop", 1, "expected <= or >="},
      {"when species < 3 stop", 1, "expected <= or >="},
      {"when species >= stop", 1, "a count must be"},
      {"1 cell 24,1 gress.cel", 1, "ROW 1 to 23 and COL 1 to 80"},
      {"1 cell 1,0 gress.cel", 1, "ROW 1 to 23 and COL 1 to 80"},
      {"1 cell 12-40 gress.cel", 1, "ROW,COL"},
      {"1 cell 1,1", 1, "missing a file name"},
      {"1 cell 1,1 genes 00", 1, "the genes must be 40 hexadecimal digits"},
      {"1 map hex 3", 1, "the terrain must be 1 to 1890 characters"},
      {"1 map hex " + std::string(2 * 1891, '1'), 1, "the terrain must be 1 to 1890 characters"},
      {"1 load a.sav sha256 12", 1, "the SHA-256 hash must be 64 hexadecimal digits"},
      {"1 save \"open", 1, "no closing quote"},
      {"1 save \"a\"b", 1, "a closing quote must end the name"},
      {"1 save a\"b\"", 1, "written in quotes"},
      {"1 save \"a\\nb\"", 1, "a backslash in quotes"},
      {"1 \"stop\"", 1, "expected an action, not a quoted name"},
      // A name that names nothing fails before the run, not at its moment.
      {"5 save \"\"", 1, "a file name cannot be empty"},
      {"5 log \"\"", 1, "a file name cannot be empty"},
      {"5 log \"\" append", 1, "a file name cannot be empty"},
      {"5 load \"\"", 1, "a file name cannot be empty"},
      {"5 load \"\" sha256 12", 1, "a file name cannot be empty"},
      {"5 map \"\"", 1, "a file name cannot be empty"},
      {"5 cell 1,1 \"\"", 1, "a file name cannot be empty"},
      // What the line holds is shown, never sent to the terminal: control bytes, C1 controls and
      // what is no UTF-8 as \xHH, a NUL too, and the message goes on after it.
      {"5 mutate\x1b]0;PWNED\x07", 1, "unknown action \"mutate\\x1b]0;PWNED\\x07\""},
      {"5 stop now\0more"s, 1, "unexpected \"now\\x00more\" at the end of the line"},
      {"5 mutation 1\x7f\xc2\x9b"
       "2J",
       1, "not \"1\\x7f\\xc2\\x9b2J\""},
      {"5 mutation \xff\xc3", 1, "not \"\\xff\\xc3\""},
      {"\x1b[2J\0 stop"s, 1, "not \"\\x1b[2J\\x00\""},
      {"when \"a\\\"b\\\\c\" stop", 1, "expected a condition, not a quoted name"},
      {"when a\\b stop", 1, "the condition \"a\\\\b\" is none of"},
      {"5 stop s\xc3\xb8k", 1, "unexpected \"s\xc3\xb8k\""},
  };
  for (const auto& testCase : cases) {
    try {
      parseEvents(testCase.text, EventsReader::batch, classicSize);
      // Reached only when nothing was thrown. It does not end the test, so the remaining rows
      // still run.
      ADD_FAILURE() << "taken: " << testCase.text;
    } catch (const EventsError& error) {
      EXPECT_EQ(error.line(), testCase.line) << testCase.text;
      EXPECT_NE(std::string(error.what()).find(testCase.reason), std::string::npos)
          << testCase.text << ": " << error.what();
    }
  }
}

// A world of another size: positions within its rows and columns, a terrain of all its digits,
// and no statistics log for more positions than its 16-bit counts count.
TEST(EventsFile, AWorldOfAnotherSizeBoundsItsLines) {
  // 5 rows of 9 make 45 positions, the number of digits a terrain given in hexadecimal must have
  // here.
  const WorldSize small{5, 9};
  // 200 x 200 is 40000 positions, more than the 32767 a signed 16-bit count can hold. The 181 x
  // 181 world in the table has 32761 and keeps its log.
  const WorldSize large{200, 200};
  // Ten pairs for the digits 0 to 9, then 35 pairs "33" for the digit 3: 45 characters in 90
  // hexadecimal digits. substr(2) drops one pair and leaves 44; putting 41, the letter A, in its
  // place restores the length, so that row can fail only on its content.
  const std::string digits45 = "30313233343536373839" + std::string(2 * 35, '3');
  const struct {
    std::string text;
    WorldSize size;
    std::string reason;  // empty: taken; else a part of the message
  } cases[] = {
      {"1 cell 5,9 gress.cel", small, ""},
      {"1 cell 6,1 gress.cel", small, "ROW 1 to 5 and COL 1 to 9, not \"6,1\""},
      {"1 cell 1,10 gress.cel", small, "ROW 1 to 5 and COL 1 to 9"},
      {"1 cell 23,80 gress.cel", small, "ROW 1 to 5 and COL 1 to 9"},
      {"1 cell 1,1 gress.cel", WorldSize{1, 1}, ""},
      {"1 cell 1,2 gress.cel", WorldSize{1, 1}, "ROW 1 to 1 and COL 1 to 1"},
      {"1 cell 200,200 gress.cel", large, ""},
      {"1 map hex " + digits45, small, ""},
      {"1 map hex " + digits45.substr(2), small, "a world of 5x9 is 45 digits, not 44"},
      {"1 map hex " + digits45 + "30", small, "a world of 5x9 is 45 digits, not 46"},
      {"1 map hex 41" + digits45.substr(2), small, "digits 0 to 9 only"},
      {"1 map hex 3", small, "pairs of hexadecimal digits"},
      {"1 map small.map", small, ""},
      {"1 log run.log", WorldSize{181, 181}, ""},
      {"1 log run.log", large, "a world of more positions has none; --csv writes its records"},
      {"1 log off", large, ""},
  };
  for (const auto& c : cases) {
    try {
      parseEvents(c.text, EventsReader::batch, c.size);
      EXPECT_EQ(c.reason, "") << "taken: " << c.text;
    } catch (const EventsError& error) {
      // Needed beside the search below: an empty reason is found in every string, so a line
      // wrongly refused would otherwise pass.
      EXPECT_NE(c.reason, "") << c.text << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.text << ": " << error.what();
    }
  }
}

TEST(EventsFile, ALoadLetsTheCycleNumbersStartAgain) {
  // Cycle 150 after 200 would be refused as out of order, as 5 after 10 is above, if no load stood
  // between them.
  const std::vector<Event> events = parseEvents(
      "100 save a.sav\n200 load a.sav\n150 mutation 3\n# end\n", EventsReader::batch, classicSize);
  // Stops the test here if the count is wrong, since events[2] would then read past the end.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], (Event{AtCycle{150}, SetMutation{3}, 3}));
}

TEST(EventsFile, WrittenLinesReadBackAsTheEventsTheyWereMadeFrom) {
  std::string everyByte;
  // NUL is left out. The counter is an int because an unsigned char would wrap from 255 to 0 and
  // never end the loop.
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  // Names that would be misread if written bare: blanks and # end or cut a word, and off, hex,
  // genes, append and sha256 are also words of the format. everyByte adds control bytes, the
  // newline and bytes that are not UTF-8.
  const std::vector<std::string> names = {"plain.sav",   "with blank", "hash#mark", "quote\"d",
                                          "back\\slash", "off",        "hex",       "genes",
                                          "append",      "sha256",     everyByte};
  for (const std::string& name : names) {
    // Line number 1 throughout, because each event is written and then read back as a text of its
    // own, and the comparison includes that number.
    const std::vector<Event> events = {
        {AtCycle{4}, SaveStatus{name}, 1},
        {AtCycle{4}, LogOn{name, true}, 1},
        {AtCycle{4}, PlaceCell{3, 7, name, {}}, 1},
        {AtCycle{4}, SetTerrain{name, ""}, 1},
        {AtCycle{4}, LoadStatus{name, std::nullopt}, 1},
    };
    for (const Event& event : events) {
      const std::string line = eventLine(event);
      // A raw newline would split the event into two lines of the journal, so the one in everyByte
      // must be written as an escape.
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      EXPECT_EQ(onlyEvent(line), event) << line;
    }
  }
  // The bytes 1 to 200, within the 1890 characters allowed. In the classic size a terrain may hold
  // more than digits, and those bytes must survive too.
  const Event terrain{AtCycle{0}, SetTerrain{std::nullopt, everyByte.substr(0, 200)}, 1};
  EXPECT_EQ(onlyEvent(eventLine(terrain)), terrain);
  const Event genes{WhenCount{Measure::species, Comparison::atMost, 2},
                    PlaceCell{1, 80, std::nullopt, distinctGenes()}, 1};
  // The exact text is checked as well as the way back, since a writer and a reader sharing one
  // mistake would still agree with each other.
  EXPECT_EQ(eventLine(genes),
            "when species <= 2 cell 1,80 genes "
            "0112233445566778899aabbccddeef0011223344");
  EXPECT_EQ(onlyEvent(eventLine(genes)), genes);
  // Covers the optional starting cycle on both kinds of condition, and a count without one; a
  // writer that dropped "after" would read back as a different event.
  for (const Event& event :
       {Event{WhenCount{Measure::roots, Comparison::atMost, 1, 300}, Stop{}, 1},
        Event{WhenCount{Measure::taxa, Comparison::atLeast, 9}, Stop{}, 1},
        Event{WhenExtinct{12}, Stop{}, 1}}) {
    EXPECT_EQ(onlyEvent(eventLine(event)), event) << eventLine(event);
  }
  EXPECT_EQ(eventLine({WhenCount{Measure::roots, Comparison::atMost, 1, 300}, Stop{}, 1}),
            "after 300 when roots <= 1 stop");
}

}  // namespace
}  // namespace tavo::testing
