/*
 * Decides which events are due at a value of the cycle counter and hands them out one at a time.
 * The constructor files each event by index as stamped, repeating or conditional. The caller asks
 * nextDue until it returns null, runs a cycle, then gives cycleEnded the counts, which pick the
 * conditions due at the next moment. Due conditions go first, then stamped and repeating events
 * merged by index. state and restore carry the progress across a save, and the queues are rebuilt
 * from it.
 */
#include "simulator/events/eventschedule.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace tavo {

namespace {

// Stands for no moment at all. The largest real moment is noMoment - 1, hence the checks before 1
// is added to a cycle.
constexpr std::uint64_t noMoment = ScheduleState::noMoment;

// The first moment at or after `from` at which the repeating event acts, if any.
std::optional<std::uint64_t> firstAtOrAfter(const Repeating& repeating, std::uint64_t from,
                                            std::uint64_t begin, std::uint64_t end) {
  const std::uint64_t start = repeating.start.value_or(begin);
  std::uint64_t moment = start;
  if (from > start) {
    // Rounds up to whole intervals, so interval must not be 0. With start 10 and interval 5, from
    // 12 gives (2 + 4) / 5 = 1 step and moment 15; from 15 gives (5 + 4) / 5 = 1 step and 15
    // again.
    const std::uint64_t steps = (from - start + repeating.interval - 1) / repeating.interval;
    // Dividing instead of multiplying finds a moment past noMoment - 1 before the next line could
    // overflow.
    if (steps > (noMoment - 1 - start) / repeating.interval) return std::nullopt;
    moment = start + steps * repeating.interval;
  }
  switch (repeating.until) {
    case RepeatEnd::never: return moment;
    case RepeatEnd::runEnd: return moment <= end ? std::optional(moment) : std::nullopt;
    case RepeatEnd::cycle:
      return moment <= repeating.endCycle ? std::optional(moment) : std::nullopt;
  }
  return std::nullopt;
}

std::uint64_t valueOf(Measure measure, const CycleCounts& counts) {
  switch (measure) {
    case Measure::individuals: return counts.individuals;
    case Measure::species: return counts.species;
    case Measure::roots: return counts.roots;
    case Measure::taxa: return counts.taxa;
  }
  return 0;
}

// The cycle number from which a condition is armed.
std::uint64_t armedFrom(const EventTime& time) {
  if (const auto* extinct = std::get_if<WhenExtinct>(&time)) return extinct->after;
  return std::get<WhenCount>(time).after;
}

// Individuals, species, roots or taxa, at most or at least: the eight lists of waiting
// conditions.
constexpr std::size_t groupCount = 8;
// Must agree with groupOf, which gives "at most" the even numbers and "at least" the odd ones.
bool isAtMost(std::size_t group) { return group % 2 == 0; }

// Reversed on purpose: the standard heap keeps its largest element in front, so "later is smaller"
// puts the earliest moment there and, at equal moments, the lowest index.
struct Soonest {
  template <typename Upcoming>
  bool operator()(const Upcoming& a, const Upcoming& b) const {
    return a.moment != b.moment ? a.moment > b.moment : a.index > b.index;
  }
};

}  // namespace

std::optional<std::uint64_t> latestMoment(const EventTime& time, std::uint64_t begin,
                                          std::uint64_t end) {
  if (const auto* at = std::get_if<AtCycle>(&time))
    return at->cycle <= end ? std::optional(at->cycle) : std::nullopt;
  const auto* repeating = std::get_if<Repeating>(&time);
  // A condition may come true at any cycle, so the end of the run is its latest moment.
  if (!repeating) return end;
  const std::uint64_t start = repeating->start.value_or(begin);
  const std::uint64_t last =
      repeating->until == RepeatEnd::cycle ? std::min(end, repeating->endCycle) : end;
  if (start > last) return std::nullopt;
  // Rounds down to the last repeat: start 10, interval 5 and last 23 give 10 + 13 / 5 * 5 = 20.
  return start + (last - start) / repeating->interval * repeating->interval;
}

EventSchedule::EventSchedule(std::vector<Event> events, std::uint64_t begin, std::uint64_t end)
    : events_(std::move(events)), begin_(begin), end_(end) {
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const EventTime& time = events_[i].time;
    if (std::holds_alternative<AtCycle>(time)) {
      stamped_.push_back(i);
    } else if (std::holds_alternative<Repeating>(time)) {
      repeating_.push_back(i);
    } else {
      conditions_.push_back(i);
      const auto* count = std::get_if<WhenCount>(&time);
      if (count && count->measure == Measure::species) needsSpecies_ = true;
    }
  }
  fired_.assign(conditions_.size(), false);
  sortConditions();
}

// cycleEnded undoes this numbering with group / 2: measure 1 with "at least" gives group 3, and 3
// / 2 is 1 again.
std::size_t EventSchedule::groupOf(std::size_t condition) const {
  const EventTime& time = events_[conditions_[condition]].time;
  const auto* count = std::get_if<WhenCount>(&time);
  if (!count) return 0;  // extinct: individuals at most 0
  return std::size_t(count->measure) * 2 + (count->comparison == Comparison::atLeast ? 1 : 0);
}

// Rebuilds the waiting lists from the conditions that have neither fired nor are due. Each list
// ends with the condition easiest to meet, so cycleEnded can stop at the first one that fails. For
// "at most" 10 and 50 the 50 stands last: a count of 30 takes it and stops at 10.
void EventSchedule::sortConditions() {
  for (auto& group : waiting_) group.clear();
  std::vector<bool> pending(conditions_.size(), false);
  for (std::size_t k = nextDueCondition_; k < due_.size(); ++k) pending[due_[k]] = true;
  for (std::size_t i = 0; i < conditions_.size(); ++i) {
    if (fired_[i] || pending[i]) continue;
    const auto* count = std::get_if<WhenCount>(&events_[conditions_[i]].time);
    waiting_[groupOf(i)].push_back({count ? count->threshold : 0, i});
  }
  for (std::size_t group = 0; group < groupCount; ++group) {
    std::sort(waiting_[group].begin(), waiting_[group].end(),
              [&](const Threshold& a, const Threshold& b) {
                if (a.value != b.value)
                  return isAtMost(group) ? a.value < b.value : a.value > b.value;
                return a.condition > b.condition;
              });
  }
}

void EventSchedule::pushUpcoming(std::size_t index, std::uint64_t from) {
  const std::optional<std::uint64_t> moment =
      firstAtOrAfter(std::get<Repeating>(events_[index].time), from, begin_, end_);
  if (!moment) return;
  upcoming_.push_back({*moment, index});
  std::push_heap(upcoming_.begin(), upcoming_.end(), Soonest{});
}

// The queue of repeating events, moved on to the moment `cycle`: forward, only the events whose
// moments were passed over move; back, it is made anew.
void EventSchedule::placeUpcoming(std::uint64_t cycle) {
  // A second call for the same cycle takes the other branch and moves nothing, so an event already
  // handed out at this moment is not queued again.
  if (upcomingFrom_ == noMoment || cycle < upcomingFrom_) {
    upcoming_.clear();
    for (const std::size_t index : repeating_) {
      // Restored in the middle of a moment: the events of it up to momentLine_ have acted.
      const bool acted = cycle == momentCycle_ && events_[index].line <= momentLine_;
      const std::optional<std::uint64_t> moment =
          firstAtOrAfter(std::get<Repeating>(events_[index].time), cycle, begin_, end_);
      if (!moment) continue;
      if (*moment == cycle && acted) {
        if (cycle == noMoment - 1) continue;
        const std::optional<std::uint64_t> later =
            firstAtOrAfter(std::get<Repeating>(events_[index].time), cycle + 1, begin_, end_);
        if (later) upcoming_.push_back({*later, index});
      } else {
        upcoming_.push_back({*moment, index});
      }
    }
    std::make_heap(upcoming_.begin(), upcoming_.end(), Soonest{});
  } else {
    while (!upcoming_.empty() && upcoming_.front().moment < cycle) {
      std::pop_heap(upcoming_.begin(), upcoming_.end(), Soonest{});
      const std::size_t index = upcoming_.back().index;
      upcoming_.pop_back();
      pushUpcoming(index, cycle);
    }
  }
  upcomingFrom_ = cycle;
}

// An event can change the counter, for instance by loading a world. Coming back to a cycle already
// visited with no cycle run in between would repeat for ever, so it throws: 100 to 50 and back to
// 100 is such a loop.
void EventSchedule::enterMoment(std::uint64_t cycle) {
  if (cycle == momentCycle_) return;
  if (std::find(visited_.begin(), visited_.end(), cycle) != visited_.end())
    throw EventsLoop(cycle, lastLine_);
  visited_.push_back(cycle);
  momentCycle_ = cycle;
  momentLine_ = 0;
}

const Event* EventSchedule::nextDue(std::uint64_t cycle) {
  enterMoment(cycle);
  if (nextDueCondition_ < due_.size()) {
    const std::size_t condition = due_[nextDueCondition_++];
    // Marked when handed out, not when it became due, so a state saved in between still lists it
    // as due.
    fired_[condition] = true;
    const Event& event = events_[conditions_[condition]];
    lastLine_ = event.line;
    return &event;
  }
  placeUpcoming(cycle);
  // A stamp the counter has passed never comes: it no longer holds back the ones after it.
  while (nextStamped_ < stamped_.size() &&
         std::get<AtCycle>(events_[stamped_[nextStamped_]].time).cycle < cycle)
    ++nextStamped_;
  // Only the front stamp is looked at, so one for a later cycle holds back those listed after it.
  const bool stampDue = nextStamped_ < stamped_.size() &&
                        std::get<AtCycle>(events_[stamped_[nextStamped_]].time).cycle == cycle;
  const bool repeatDue = !upcoming_.empty() && upcoming_.front().moment == cycle;
  if (!stampDue && !repeatDue) return nullptr;
  std::size_t index = 0;
  // The lower index acts first: a repeating event at index 1 goes before a stamped one at index 3.
  if (stampDue && (!repeatDue || stamped_[nextStamped_] < upcoming_.front().index)) {
    index = stamped_[nextStamped_++];
  } else {
    std::pop_heap(upcoming_.begin(), upcoming_.end(), Soonest{});
    index = upcoming_.back().index;
    upcoming_.pop_back();
    // Queued again from the next cycle on, so it acts once in each moment.
    if (cycle < noMoment - 1) pushUpcoming(index, cycle + 1);
  }
  momentLine_ = events_[index].line;
  lastLine_ = momentLine_;
  return &events_[index];
}

// Call it only when nextDue has returned null. due_ is emptied here, and a condition still in it
// would be in no waiting list either.
void EventSchedule::cycleEnded(const CycleCounts& counts) {
  momentCycle_ = noMoment;  // a cycle ran: whatever the counter shows next is a new moment
  visited_.clear();
  due_.clear();
  nextDueCondition_ = 0;
  for (std::size_t group = 0; group < groupCount; ++group) {
    const std::uint64_t value = valueOf(Measure(group / 2), counts);
    std::vector<Threshold>& waiting = waiting_[group];
    // A condition that holds but is not armed yet (`after`) waits on, in its place.
    std::vector<Threshold> unarmed;
    while (!waiting.empty() &&
           (isAtMost(group) ? value <= waiting.back().value : value >= waiting.back().value)) {
      if (counts.cycle >= armedFrom(events_[conditions_[waiting.back().condition]].time))
        due_.push_back(waiting.back().condition);
      else
        unarmed.push_back(waiting.back());
      waiting.pop_back();
    }
    // They were taken from the back, so inserting them in reverse restores the order of the list.
    waiting.insert(waiting.end(), unarmed.rbegin(), unarmed.rend());
  }
  // The groups were searched one after another; sorting puts the conditions back in the order of
  // the events.
  std::sort(due_.begin(), due_.end());
}

// Going back to an earlier cycle by hand is then not taken for a loop.
void EventSchedule::counterSetByHand() { visited_.clear(); }

ScheduleState EventSchedule::state() const {
  ScheduleState state{begin_,       nextStamped_,
                      fired_,       std::vector<bool>(conditions_.size(), false),
                      momentCycle_, momentLine_};
  // Only conditions not yet handed out are marked; those handed out are in `fired`.
  for (std::size_t k = nextDueCondition_; k < due_.size(); ++k) state.due[due_[k]] = true;
  return state;
}

// Expects a schedule built from the same events, since the flags are matched by position.
// Conditions beyond the end of the saved lists count as neither fired nor due.
void EventSchedule::restore(const ScheduleState& state, std::uint64_t cycle) {
  begin_ = state.begin;
  nextStamped_ = state.nextStamped;
  fired_ = state.fired;
  fired_.resize(conditions_.size(), false);
  due_.clear();
  nextDueCondition_ = 0;
  for (std::size_t i = 0; i < conditions_.size() && i < state.due.size(); ++i)
    if (state.due[i] && !fired_[i]) due_.push_back(i);
  // Has to follow the filling of fired_ and due_, which it reads to leave those conditions out.
  sortConditions();
  // The save's own moment: what of it had acted when the world was saved.
  visited_.clear();
  if (state.momentCycle == cycle || state.momentCycle == ScheduleState::savedMoment) {
    momentCycle_ = cycle;
    momentLine_ = state.momentLine;
    visited_.push_back(cycle);
  } else {
    momentCycle_ = noMoment;
    momentLine_ = 0;
  }
  // Makes the next placeUpcoming build its queue anew, where momentLine_ tells which repeating
  // events have already acted.
  upcomingFrom_ = noMoment;
}

}  // namespace tavo
