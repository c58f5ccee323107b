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
  std::vector<std::uint8_t> bytes;
  putWord(bytes, state.schedule.begin);
  putWord(bytes, state.schedule.nextStamped);
  putWord(bytes, state.schedule.fired.size());
  for (const bool fired : state.schedule.fired) bytes.push_back(fired ? 1 : 0);
  const std::string log = state.log.value_or("");
  putWord(bytes, log.size());
  bytes.insert(bytes.end(), log.begin(), log.end());
  return bytes;
}

std::optional<RunEventsState> decodeRunEvents(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  RunEventsState state;
  std::uint64_t next = 0;
  std::uint64_t whens = 0;
  std::span<const std::uint8_t> fired;
  std::uint64_t logLength = 0;
  std::span<const std::uint8_t> log;
  if (!reader.word(state.schedule.begin) || !reader.word(next) || !reader.word(whens) ||
      !reader.take(whens, fired) || !reader.word(logLength) || !reader.take(logLength, log) ||
      !reader.atEnd())
    return std::nullopt;
  state.schedule.nextStamped = std::size_t(next);
  for (const std::uint8_t byte : fired) {
    if (byte > 1) return std::nullopt;
    state.schedule.fired.push_back(byte == 1);
  }
  if (logLength > 0) state.log = std::string(log.begin(), log.end());
  return state;
}

}  // namespace tavo
