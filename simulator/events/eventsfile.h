#pragma once
// Events files: an experiment written down, one event a line, `WHEN ACTION [ARGUMENTS]`, and
// `#` starting a comment outside quotes. The interactive program's journal is written in the
// same language, so a seeded session can be replayed by a batch run.
//
//   WHEN                      acts
//   C                         between cycles, when the cycle that starts next is C (0: before
//                             the counter becomes 1, where the start-up console acts)
//   START:INTERVAL[:END]      at START, START + INTERVAL, ... up to END; START may be `begin`
//                             (the cycle number when the run starts), END may be `end` (the
//                             last cycle the run is given)
//   when CONDITION            once, at the first cycle end where CONDITION holds: `extinct`,
//                             or `individuals`, `species`, `roots` (trees of the lineage with
//                             a living cell) or `taxa` (living taxa), then `<= N` or `>= N`;
//                             `roots` and `taxa` keep the run's lineage
//   after C when CONDITION    the same, armed at the cycle ends whose cycle number (the log's:
//                             the cycle that starts next) is C or more
//
//   ACTION                    does
//   mutation M                sets the mutation frequency (a 16-bit value, as M takes)
//   cell ROW,COL FILE         places the cell file's genes (ROW and COL within the world)
//   cell ROW,COL genes HEX40  places the 20 gene bytes written in hexadecimal
//   map FILE | map hex HEX    sets the terrain from a map file, or to the characters written in
//                             hexadecimal (the classic world: up to the 1890 a status file
//                             keeps; a world of another size: all its positions' digits)
//   load FILE [sha256 HEX64]  applies a status file (one with another hash is refused)
//   save FILE                 saves the world; `{cycle}` in the name becomes the cycle number
//   log FILE [append] | log off   switches the statistics log (none for a world of more
//                             positions than its 16-bit counts count)
//   stop                      ends a batch run (the interactive program pauses)
//   pause                     opens the interactive program's console; refused in batch runs
//
// A file name is written in double quotes when it holds a blank, a `#` or a quote, or is one of
// the words above; inside quotes `\"` and `\\` stand for themselves and `\xHH` for any byte, so
// every name a user can type can be written.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/basictypes.h"
#include "shared/sha256.h"
#include "shared/statisticsrecord.h"

namespace tavo {

// WHEN
struct AtCycle {
  std::uint64_t cycle = 0;
  bool operator==(const AtCycle&) const = default;
};
enum class RepeatEnd { never, runEnd, cycle };
struct Repeating {
  std::optional<std::uint64_t> start;  // none: `begin`
  std::uint64_t interval = 1;
  RepeatEnd until = RepeatEnd::never;
  std::uint64_t endCycle = 0;  // with RepeatEnd::cycle
  bool operator==(const Repeating&) const = default;
};
enum class Measure { individuals, species, roots, taxa };
enum class Comparison { atMost, atLeast };
struct WhenExtinct {
  std::uint64_t after = 0;  // armed from this cycle number on; 0 from the start
  bool operator==(const WhenExtinct&) const = default;
};
struct WhenCount {
  Measure measure = Measure::individuals;
  Comparison comparison = Comparison::atMost;
  std::uint64_t threshold = 0;
  std::uint64_t after = 0;
  bool operator==(const WhenCount&) const = default;
};
using EventTime = std::variant<AtCycle, Repeating, WhenExtinct, WhenCount>;

// ACTION
struct SetMutation {
  std::int16_t frequency = 10;
  bool operator==(const SetMutation&) const = default;
};
struct PlaceCell {
  int row = 1;
  int column = 1;
  std::optional<std::string> file;  // none: the genes are written in the line
  GeneRecord genes{};
  bool operator==(const PlaceCell&) const = default;
};
struct SetTerrain {
  std::optional<std::string> file;  // none: the terrain is written in the line
  std::string terrain;
  bool operator==(const SetTerrain&) const = default;
};
struct LoadStatus {
  std::string file;
  std::optional<Sha256> sha256;
  bool operator==(const LoadStatus&) const = default;
};
struct SaveStatus {
  std::string file;
  bool operator==(const SaveStatus&) const = default;
};
struct LogOn {
  std::string file;
  bool append = false;
  bool operator==(const LogOn&) const = default;
};
struct LogOff {
  bool operator==(const LogOff&) const = default;
};
struct Stop {
  bool operator==(const Stop&) const = default;
};
struct Pause {
  bool operator==(const Pause&) const = default;
};
using EventAction = std::variant<SetMutation, PlaceCell, SetTerrain, LoadStatus, SaveStatus, LogOn,
                                 LogOff, Stop, Pause>;

struct Event {
  EventTime time;
  EventAction action;
  int line = 0;  // where it stands in its file, from 1
  bool operator==(const Event&) const = default;
};

enum class EventsReader { batch, interactive };

// A line that cannot be taken: its number and what is wrong with it.
class EventsError : public std::runtime_error {
 public:
  EventsError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// The events of a file's text for a world of `size`, in file order. The whole text is checked: a
// bad line (a position beyond the world too), a `pause` for a batch run, or cycle numbers that
// go backwards with no `load` between them throw.
std::vector<Event> parseEvents(std::string_view text, EventsReader reader, WorldSize size);

// Why a world of more positions than the statistics log counts (keepsStatisticsLog) has no
// log, for the line that refuses one.
std::string noStatisticsLog();

// Whether an event's condition counts the lineage (roots or taxa), which the run must keep.
bool needsLineage(const std::vector<Event>& events);

// One event as a line of the file (without its line end); parseEvents reads it back as it was.
std::string eventLine(const Event& event);
// A file name as it is written in a line: bare when it can be, in quotes when it must.
std::string quotedName(std::string_view name);

}  // namespace tavo
