#include "simulator/events/eventschedule.h"

#include <limits>
#include <variant>

namespace tavo {

namespace {

constexpr std::uint64_t noMoment = std::numeric_limits<std::uint64_t>::max();

bool holds(const EventTime& time, const CycleCounts& counts) {
  if (std::holds_alternative<WhenExtinct>(time)) return counts.individuals == 0;
  const auto& count = std::get<WhenCount>(time);
  const std::uint64_t value =
      count.measure == Measure::individuals ? counts.individuals : counts.species;
  return count.comparison == Comparison::atMost ? value <= count.threshold
                                                : value >= count.threshold;
}

}  // namespace

EventSchedule::EventSchedule(std::vector<Event> events, std::uint64_t begin, std::uint64_t end)
    : events_(std::move(events)), begin_(begin), end_(end), momentCycle_(noMoment) {
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const EventTime& time = events_[i].time;
    if (std::holds_alternative<AtCycle>(time))
      stamped_.push_back(i);
    else if (std::holds_alternative<Repeating>(time))
      repeating_.push_back(i);
    else
      conditions_.push_back(i);
  }
  fired_.assign(conditions_.size(), false);
}

bool EventSchedule::repeatsAt(const Repeating& repeating, std::uint64_t cycle) const {
  const std::uint64_t start = repeating.start.value_or(begin_);
  if (cycle < start || (cycle - start) % repeating.interval != 0) return false;
  switch (repeating.until) {
    case RepeatEnd::never: return true;
    case RepeatEnd::runEnd: return cycle <= end_;
    case RepeatEnd::cycle: return cycle <= repeating.endCycle;
  }
  return false;
}

const Event* EventSchedule::nextDue(std::uint64_t cycle) {
  if (cycle != momentCycle_) {
    momentCycle_ = cycle;
    momentLine_ = 0;
  }
  // A stamp the counter has passed never comes: it no longer holds back the ones after it.
  while (nextStamped_ < stamped_.size() &&
         std::get<AtCycle>(events_[stamped_[nextStamped_]].time).cycle < cycle)
    ++nextStamped_;
  const Event* due = nullptr;
  if (nextStamped_ < stamped_.size() &&
      std::get<AtCycle>(events_[stamped_[nextStamped_]].time).cycle == cycle)
    due = &events_[stamped_[nextStamped_]];
  for (const std::size_t index : repeating_) {
    const Event& event = events_[index];
    if (due && event.line > due->line) break;
    if (event.line > momentLine_ && repeatsAt(std::get<Repeating>(event.time), cycle)) {
      due = &event;
      break;
    }
  }
  if (!due) return nullptr;
  if (std::holds_alternative<AtCycle>(due->time)) ++nextStamped_;
  momentLine_ = due->line;
  return due;
}

std::vector<const Event*> EventSchedule::conditionsMet(const CycleCounts& counts) {
  momentCycle_ = noMoment;  // a cycle ran: whatever the counter shows next is a new moment
  std::vector<const Event*> met;
  for (std::size_t i = 0; i < conditions_.size(); ++i) {
    if (fired_[i] || !holds(events_[conditions_[i]].time, counts)) continue;
    fired_[i] = true;
    met.push_back(&events_[conditions_[i]]);
  }
  return met;
}

bool EventSchedule::needsSpecies() const {
  for (const std::size_t index : conditions_) {
    const auto* count = std::get_if<WhenCount>(&events_[index].time);
    if (count && count->measure == Measure::species) return true;
  }
  return false;
}

ScheduleState EventSchedule::state() const { return {begin_, nextStamped_, fired_}; }

void EventSchedule::restore(const ScheduleState& state, std::uint64_t cycle) {
  begin_ = state.begin;
  nextStamped_ = state.nextStamped;
  fired_ = state.fired;
  fired_.resize(conditions_.size(), false);
  // That moment's events acted before the checkpoint was written.
  momentCycle_ = cycle;
  momentLine_ = events_.empty() ? 0 : events_.back().line;
}

}  // namespace tavo
