/*
 * Turns a run's event state into a flat byte string and back. Encoding appends field after field,
 * and decoding walks a Reader through the same order, so the two must change together. Bytes that
 * run short, are left over or hold a flag out of range yield nothing rather than a partly filled
 * state.
 */
#include "simulator/events/schedulestate.h"

#include "shared/littleendian.h"

namespace tavo {

namespace {

void putWord(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
  bytes.resize(bytes.size() + 8);
  putLittleEndian(bytes.data() + bytes.size() - 8, value);
}

// Reads the layout from the front; every read says whether the bytes held it.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool word(std::uint64_t& value) {
    if (bytes_.size() - at_ < 8) return false;
    value = littleEndianAt<std::uint64_t>(bytes_.data() + at_);
    at_ += 8;
    return true;
  }
  bool take(std::uint64_t count, std::span<const std::uint8_t>& taken) {
    // Comparing with the bytes left, not adding `count` to `at_`, keeps a huge count from
    // wrapping: with 10 bytes left, 2^64 - 1 is refused before it is narrowed.
    if (bytes_.size() - at_ < count) return false;
    taken = bytes_.subspan(at_, std::size_t(count));
    at_ += std::size_t(count);
    return true;
  }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> encodeRunEvents(const RunEventsState& state) {
  const ScheduleState& schedule = state.schedule;
  std::vector<std::uint8_t> bytes;
  putWord(bytes, schedule.begin);
  putWord(bytes, schedule.nextStamped);
  putWord(bytes, schedule.fired.size());
  for (std::size_t i = 0; i < schedule.fired.size(); ++i) {
    // `due` may be shorter than `fired`; a missing entry counts as not due. Acted wins over due,
    // so an event marked as both is stored as 1.
    const bool due = i < schedule.due.size() && schedule.due[i];
    bytes.push_back(schedule.fired[i] ? 1 : due ? 2 : 0);
  }
  // No log and an empty name both become length 0, which decoding reads as no log.
  const std::string log = state.log.value_or("");
  putWord(bytes, log.size());
  bytes.insert(bytes.end(), log.begin(), log.end());
  putWord(bytes, schedule.momentCycle);
  putWord(bytes, static_cast<std::uint64_t>(schedule.momentLine));
  bytes.push_back(state.logSwitched ? 1 : 0);
  return bytes;
}

std::optional<RunEventsState> decodeRunEvents(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  RunEventsState state;
  ScheduleState& schedule = state.schedule;
  std::uint64_t next = 0;
  std::uint64_t whens = 0;
  std::span<const std::uint8_t> fired;
  std::uint64_t logLength = 0;
  std::span<const std::uint8_t> log;
  if (!reader.word(schedule.begin) || !reader.word(next) || !reader.word(whens) ||
      !reader.take(whens, fired) || !reader.word(logLength) || !reader.take(logLength, log))
    return std::nullopt;
  // Bytes may end after the log name, leaving the later fields at their defaults; once anything
  // follows, exactly 17 bytes must.
  if (!reader.atEnd()) {
    std::uint64_t line = 0;
    std::span<const std::uint8_t> switched;
    if (!reader.word(schedule.momentCycle) || !reader.word(line) || !reader.take(1, switched) ||
        !reader.atEnd() || line > std::uint64_t(ScheduleState::everyLine) || switched[0] > 1)
      return std::nullopt;
    schedule.momentLine = static_cast<int>(line);
    state.logSwitched = switched[0] == 1;
  }
  schedule.nextStamped = std::size_t(next);
  for (const std::uint8_t byte : fired) {
    if (byte > 2) return std::nullopt;
    schedule.fired.push_back(byte == 1);
    schedule.due.push_back(byte == 2);
  }
  if (logLength > 0) state.log = std::string(log.begin(), log.end());
  return state;
}

}  // namespace tavo
