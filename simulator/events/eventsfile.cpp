/*
 * Turns the text of an events file into Event values and writes an Event back as a line.
 * parseEvents cuts the text into lines, tokensOf splits each into tokens, and a Words cursor hands
 * these from front to back to timeOf, then actionOf, then finish, which refuses leftovers. The
 * cursor is the shared state: each reader takes its own words and leaves the next one in place, so
 * the order of calls is the grammar. Any reader gives up through an EventsError that carries the
 * line number. In the other direction eventLine joins timeText and ActionText, with quotedName
 * choosing a form of each file name that the tokenizer reads back.
 */
#include "simulator/events/eventsfile.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "shared/codepage.h"
#include "shared/mapfile.h"
#include "shared/numbers.h"
#include "simulator/commandline.h"

namespace tavo {

namespace {

// One word of a line with its escapes already decoded. A quoted token never equals a keyword, so
// `log "off"` opens a log file named off while `log off` closes the log.
struct Token {
  std::string text;
  bool quoted = false;
  bool operator==(std::string_view word) const { return !quoted && text == word; }
};

// The carriage return counts as blank so that a line ending in CR LF, cut at the LF, leaves no
// stray character on its last token.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A text of the line as a message shows it, in quotes: a control byte (a NUL, an escape that
// would retitle the terminal) and a byte that is no UTF-8 character as \xHH, so that the message
// is whole and only shows.
std::string shown(std::string_view text) {
  std::string out = "\"";
  const auto escape = [&](unsigned char byte) {
    // Backslash, x, two digits and the closing NUL: five characters.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
  };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const std::optional<char32_t> character = nextUtf8(text, at);
    // A byte that nextUtf8 cannot decode counts as control, as do 0x00-0x1f, 0x7f and the range
    // 0x80-0x9f, which some terminals obey as well.
    const bool control =
        !character || *character < 0x20 || (*character >= 0x7f && *character < 0xa0);
    if (!control && *character != '"' && *character != '\\') {
      out += text.substr(from, at - from);
    } else if (character && (*character == '"' || *character == '\\')) {
      out += '\\';
      out += static_cast<char>(*character);
    } else {
      // The span from `from` to `at` may hold several bytes, each escaped by itself: U+0085,
      // stored as c2 85, shows as \xc2\x85.
      for (std::size_t k = from; k < at; ++k) escape(static_cast<unsigned char>(text[k]));
    }
  }
  return out + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted name from the opening quote at `at`; `at` ends behind the closing one.
Token quotedToken(std::string_view line, std::size_t& at, int number) {
  std::string text;
  for (++at; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      ++at;
      // The closing quote must be followed by a blank, a comment or the line's end. Otherwise
      // `"a"b` would pass silently as two tokens.
      if (at < line.size() && !isBlank(line[at]) && line[at] != '#')
        throw EventsError(number, "a closing quote must end the name");
      return {text, true};
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    if (at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) {
      // Stepping onto the escaped character here keeps the loop from seeing it as a closing quote
      // or as the start of another escape.
      text += line[++at];
    } else if (at + 3 < line.size() && line[at + 1] == 'x' && hexDigit(line[at + 2]) >= 0 &&
               hexDigit(line[at + 3]) >= 0) {
      // `\x41` gives 4 * 16 + 1 = 65, the letter A. `at` moves 3 on to the last digit, and the
      // loop's own step then leaves the escape behind.
      text += static_cast<char>(hexDigit(line[at + 2]) * 16 + hexDigit(line[at + 3]));
      at += 3;
    } else {
      throw EventsError(number, "a backslash in quotes must be \\\", \\\\ or \\xHH");
    }
  }
  throw EventsError(number, "a quoted name has no closing quote");
}

// Splits a line at blanks; a line that is blank or only a comment gives no tokens. A `#` outside
// quotes ends the line even in the middle of a word, so `save a#b` is read as `save a`.
std::vector<Token> tokensOf(std::string_view line, int number) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    if (isBlank(line[at])) {
      ++at;
    } else if (line[at] == '#') {
      break;
    } else if (line[at] == '"') {
      tokens.push_back(quotedToken(line, at, number));
    } else {
      const std::size_t start = at;
      while (at < line.size() && !isBlank(line[at]) && line[at] != '#') {
        // A quote may only open a token. One inside a bare word is refused rather than kept, since
        // the writer puts such names in quotes.
        if (line[at] == '"') throw EventsError(number, "a name with a quote is written in quotes");
        ++at;
      }
      tokens.push_back({std::string(line.substr(start, at - start)), false});
    }
  }
  return tokens;
}

// The tokens of one line, read from the front.
class Words {
 public:
  Words(std::vector<Token> tokens, int number) : tokens_(std::move(tokens)), number_(number) {}

  bool atEnd() const { return next_ == tokens_.size(); }
  // Call only when atEnd() is false; unlike take, it does not check.
  const Token& peek() const { return tokens_[next_]; }
  int number() const { return number_; }

  // The reference points into tokens_, which does not change after construction, so it stays valid
  // through later calls for as long as this object lives.
  const Token& take(const char* what) {
    if (atEnd()) fail(std::string("missing ") + what);
    return tokens_[next_++];
  }
  // For keywords, numbers and hexadecimal digits: a quoted token is refused, so quotes are left to
  // file names.
  std::string takeWord(const char* what) {
    const Token& token = take(what);
    if (token.quoted) fail(std::string("expected ") + what + ", not a quoted name");
    return token.text;
  }
  // Takes a quoted or a bare token, even a bare keyword. Callers for which a keyword has a meaning
  // at this place must therefore peek first.
  std::string takeName() {
    const Token& name = take("a file name");
    if (name.text.empty()) fail("a file name cannot be empty");
    return name.text;
  }
  void finish() const {
    if (!atEnd()) fail("unexpected " + shown(tokens_[next_].text) + " at the end of the line");
  }
  [[noreturn]] void fail(const std::string& what) const { throw EventsError(number_, what); }

 private:
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  int number_;
};

// Accepts 0 to `largest`, both included. fail does not return, so the value is present when it is
// read below.
std::uint64_t numberIn(Words& words, std::string_view text, const char* what,
                       std::uint64_t largest) {
  const std::optional<std::uint64_t> value = decimalNumber(text, largest);
  if (!value)
    words.fail(std::string(what) + " must be a whole number from 0 to " + std::to_string(largest) +
               ", not " + shown(text));
  return *value;
}

// Two lowercase digits a byte, the high half first, so that 10 becomes `0a` and the length is
// exactly twice the count.
std::string hexText(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// The inverse of hexText, which also takes capital digits. An odd length or a character that is no
// hexadecimal digit gives no value instead of a partial result.
std::optional<std::string> bytesOfHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The length must match exactly, neither padded nor cut: for 32 bytes the word has 64 digits.
template <std::size_t size>
std::array<std::uint8_t, size> fixedBytes(Words& words, const char* what) {
  const std::string text = words.takeWord(what);
  const std::optional<std::string> bytes = bytesOfHex(text);
  if (!bytes || bytes->size() != size)
    words.fail(std::string(what) + " must be " + std::to_string(2 * size) + " hexadecimal digits");
  std::array<std::uint8_t, size> result{};
  for (std::size_t i = 0; i < size; ++i) result[i] = static_cast<std::uint8_t>((*bytes)[i]);
  return result;
}

// --- WHEN ---

EventTime repeatingTime(Words& words, std::string_view text) {
  // The caller has found a colon in the text, so `first` is valid. For `10:5:30` the colons are at
  // 2 and 4, the start is `10`, the interval is the 4 - 2 - 1 = 1 character `5`, and the end is
  // `30`: moments 10, 15, 20, 25 and 30.
  const std::size_t first = text.find(':');
  const std::size_t second = text.find(':', first + 1);
  const std::string_view start = text.substr(0, first);
  const std::string_view interval =
      text.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
  Repeating repeating;
  // `begin` leaves the start empty, because the counter at the run's start is not known while the
  // text is read.
  if (start != "begin") repeating.start = numberIn(words, start, "a start", largestCycle);
  repeating.interval = numberIn(words, interval, "an interval", largestCycle);
  // With an interval of 0 the next moment would be the same one again.
  if (repeating.interval == 0) words.fail("an interval must be at least 1");
  if (second != std::string_view::npos) {
    const std::string_view end = text.substr(second + 1);
    if (end == "end") {
      repeating.until = RepeatEnd::runEnd;
    } else {
      repeating.until = RepeatEnd::cycle;
      repeating.endCycle = numberIn(words, end, "an end", largestCycle);
      // Can be checked only for a written start; one that is `begin` has no number yet. An end
      // equal to the start is allowed and gives a single moment.
      if (repeating.start && repeating.endCycle < *repeating.start)
        words.fail("the end comes before the start");
    }
  }
  return repeating;
}

// Serves both reading and writing, so a measure is written with the word it is read by. A new
// measure needs its row here and its word in the message of conditionTime.
constexpr std::array<std::pair<Measure, std::string_view>, 4> measureNames = {{
    {Measure::individuals, "individuals"},
    {Measure::species, "species"},
    {Measure::roots, "roots"},
    {Measure::taxa, "taxa"},
}};

std::string_view measureName(Measure measure) {
  for (const auto& [each, name] : measureNames)
    if (each == measure) return name;
  return {};
}

// Reads what follows `when`. `after` is the cycle number from which the condition is armed, 0 when
// the line names none.
EventTime conditionTime(Words& words, std::uint64_t after) {
  const std::string what = words.takeWord("a condition");
  // Extinction takes no comparison or number, so any word after it is already the action.
  if (what == "extinct") return WhenExtinct{after};
  WhenCount count;
  count.after = after;
  const auto named = std::find_if(measureNames.begin(), measureNames.end(),
                                  [&](const auto& each) { return each.second == what; });
  if (named == measureNames.end())
    words.fail("the condition " + shown(what) +
               " is none of extinct, individuals, species, roots, taxa");
  count.measure = named->first;
  const std::string comparison = words.takeWord("<= or >=");
  if (comparison == "<=") {
    count.comparison = Comparison::atMost;
  } else if (comparison == ">=") {
    count.comparison = Comparison::atLeast;
  } else {
    words.fail("expected <= or >=, not " + shown(comparison));
  }
  count.threshold = numberIn(words, words.takeWord("a number"), "a count", largestCycle);
  return count;
}

// The first word decides the form: `when`, `after`, a word with a colon, or else a plain cycle
// number. `after 0 when extinct` gives the same value as `when extinct`.
EventTime timeOf(Words& words) {
  const std::string text = words.takeWord("a cycle number");
  if (text == "when") return conditionTime(words, 0);
  if (text == "after") {
    const std::uint64_t after =
        numberIn(words, words.takeWord("a cycle number"), "a cycle number", largestCycle);
    const std::string when = words.takeWord("when");
    if (when != "when") words.fail("expected when after the cycle number, not \"" + when + "\"");
    return conditionTime(words, after);
  }
  if (text.find(':') != std::string::npos) return repeatingTime(words, text);
  return AtCycle{numberIn(words, text, "a cycle number", largestCycle)};
}

// --- ACTION ---

std::int16_t mutationIn(Words& words) {
  const std::string text = words.takeWord("a mutation frequency");
  const std::optional<std::int16_t> frequency = mutationFrequencyIn(text);
  if (!frequency)
    words.fail("a mutation frequency must be from -32768 to 32767, not " + shown(text));
  return *frequency;
}

EventAction cellAction(Words& words, WorldSize size) {
  const std::string where = words.takeWord("ROW,COL");
  // Tested before the place is read, so that a file name put where the position belongs gets a
  // message about the form and not about the bounds.
  if (where.find(',') == std::string::npos) words.fail("a position is written ROW,COL");
  const std::optional<MapPlace> place = mapPlaceIn(where, size);
  if (!place)
    words.fail("a position is ROW,COL with " + mapPlaceBounds(size) + ", not " + shown(where));
  PlaceCell cell;
  cell.row = place->row;
  cell.column = place->column;
  // Only the bare word starts written genes; a file called genes has to stand in quotes.
  if (!words.atEnd() && words.peek() == "genes") {
    words.take("genes");
    cell.genes = fixedBytes<geneCount>(words, "the genes");
  } else {
    cell.file = words.takeName();
  }
  return cell;
}

EventAction mapAction(Words& words, WorldSize size) {
  SetTerrain terrain;
  if (!words.atEnd() && words.peek() == "hex") {
    words.take("hex");
    const std::optional<std::string> bytes = bytesOfHex(words.takeWord("the terrain"));
    // The classic world limits the length first, with a message of its own. This also catches bad
    // digits there, so the next check matters for worlds of other sizes.
    if (size.isClassic() && (!bytes || bytes->empty() || bytes->size() > mapLineKept))
      words.fail("the terrain must be 1 to " + std::to_string(mapLineKept) +
                 " characters written as pairs of hexadecimal digits");
    // Must come before terrainFault, which is given the decoded bytes.
    if (!bytes) words.fail("the terrain must be written as pairs of hexadecimal digits");
    if (const std::optional<std::string> fault = terrainFault(*bytes, size)) words.fail(*fault);
    terrain.terrain = *bytes;
  } else {
    terrain.file = words.takeName();
  }
  return terrain;
}

// The hash is optional and is only stored here; reading the events opens no file.
EventAction loadAction(Words& words) {
  LoadStatus load{words.takeName(), std::nullopt};
  if (!words.atEnd() && words.peek() == "sha256") {
    words.take("sha256");
    load.sha256 = fixedBytes<32>(words, "the SHA-256 hash");
  }
  return load;
}

EventAction logAction(Words& words, WorldSize size) {
  const Token& first = words.take("a file name or off");
  // Decided before the world's size is looked at, so `log off` is accepted even where a log cannot
  // be opened.
  if (first == "off") return LogOff{};
  if (!keepsStatisticsLog(size)) words.fail(noStatisticsLog());
  if (first.text.empty()) words.fail("a file name cannot be empty");
  LogOn log{first.text, false};
  if (!words.atEnd() && words.peek() == "append") {
    words.take("append");
    log.append = true;
  }
  return log;
}

// Dispatches on the action's name, and each branch takes just its own arguments. The closing fail
// does not return, which is why no value follows it.
EventAction actionOf(Words& words, EventsReader reader, WorldSize size) {
  const std::string name = words.takeWord("an action");
  if (name == "mutation") return SetMutation{mutationIn(words)};
  if (name == "cell") return cellAction(words, size);
  if (name == "map") return mapAction(words, size);
  if (name == "load") return loadAction(words);
  if (name == "save") return SaveStatus{words.takeName()};
  if (name == "log") return logAction(words, size);
  if (name == "stop") return Stop{};
  if (name == "pause") {
    if (reader == EventsReader::batch) words.fail("a batch run cannot pause");
    return Pause{};
  }
  words.fail("unknown action " + shown(name));
}

// --- writing ---

// The words that a bare name could be taken for.
bool isKeyword(std::string_view name) {
  for (std::string_view word : {"off", "hex", "genes", "append", "sha256"})
    if (name == word) return true;
  return false;
}

// Writes the shortest form: an `after` of 0 and the end of an endless repetition are left out,
// which timeOf reads back as the same values.
std::string timeText(const EventTime& time) {
  if (const auto* at = std::get_if<AtCycle>(&time)) return std::to_string(at->cycle);
  if (const auto* repeating = std::get_if<Repeating>(&time)) {
    std::string text = repeating->start ? std::to_string(*repeating->start) : "begin";
    text += ":" + std::to_string(repeating->interval);
    if (repeating->until == RepeatEnd::runEnd) text += ":end";
    if (repeating->until == RepeatEnd::cycle) text += ":" + std::to_string(repeating->endCycle);
    return text;
  }
  if (const auto* extinct = std::get_if<WhenExtinct>(&time))
    return (extinct->after > 0 ? "after " + std::to_string(extinct->after) + " " : "") +
           "when extinct";
  // The other three alternatives have returned by now, so std::get cannot throw here.
  const auto& count = std::get<WhenCount>(time);
  return (count.after > 0 ? "after " + std::to_string(count.after) + " " : "") + "when " +
         std::string(measureName(count.measure)) +
         (count.comparison == Comparison::atMost ? " <= " : " >= ") +
         std::to_string(count.threshold);
}

// One overload for each alternative of EventAction; std::visit does not compile if a new action
// lacks one.
struct ActionText {
  std::string operator()(const SetMutation& set) const {
    return "mutation " + std::to_string(set.frequency);
  }
  std::string operator()(const PlaceCell& cell) const {
    const std::string where =
        "cell " + std::to_string(cell.row) + "," + std::to_string(cell.column) + " ";
    // A file, when set, wins over the genes, which are then not written. The terrain below follows
    // the same rule.
    if (cell.file) return where + quotedName(*cell.file);
    return where + "genes " + hexText(cell.genes.data(), cell.genes.size());
  }
  std::string operator()(const SetTerrain& terrain) const {
    if (terrain.file) return "map " + quotedName(*terrain.file);
    // Read as unsigned bytes, because a negative char would make hexText index outside its digits.
    return "map hex " + hexText(reinterpret_cast<const std::uint8_t*>(terrain.terrain.data()),
                                terrain.terrain.size());
  }
  std::string operator()(const LoadStatus& load) const {
    std::string text = "load " + quotedName(load.file);
    if (load.sha256) text += " sha256 " + hexText(load.sha256->data(), load.sha256->size());
    return text;
  }
  std::string operator()(const SaveStatus& save) const { return "save " + quotedName(save.file); }
  std::string operator()(const LogOn& log) const {
    return "log " + quotedName(log.file) + (log.append ? " append" : "");
  }
  std::string operator()(const LogOff&) const { return "log off"; }
  std::string operator()(const Stop&) const { return "stop"; }
  std::string operator()(const Pause&) const { return "pause"; }
};

}  // namespace

bool needsLineage(const std::vector<Event>& events) {
  return std::any_of(events.begin(), events.end(), [](const Event& event) {
    // Null for the other kinds of time, which never need the lineage.
    const auto* count = std::get_if<WhenCount>(&event.time);
    return count && (count->measure == Measure::roots || count->measure == Measure::taxa);
  });
}

std::string noStatisticsLog() {
  return "the statistics log counts to " +
         std::to_string(std::numeric_limits<std::int16_t>::max()) +
         ": a world of more positions has none; --csv writes its records";
}

std::vector<Event> parseEvents(std::string_view text, EventsReader reader, WorldSize size) {
  std::vector<Event> events;
  std::uint64_t lastStamp = 0;  // the cycle numbers since the last load start here
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a further line feed `end` is npos, and substr then takes all the rest, so a last
    // line needs no line end.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so that messages and Event::line agree
    // with the numbers an editor shows.
    ++number;
    Words words(tokensOf(line, number), number);
    if (words.atEnd()) continue;
    // The braces matter: initializers in a braced list are evaluated from left to right, so the
    // time is taken from `words` before the action. Function arguments in parentheses would not
    // promise that order.
    Event event{timeOf(words), actionOf(words, reader, size), number};
    words.finish();
    if (const auto* at = std::get_if<AtCycle>(&event.time)) {
      // Equal stamps are allowed: 5, 5, 8 passes, while 5, 3 is refused. Repeating and `when`
      // events neither are checked nor move the mark. A load's own stamp is compared here before
      // the load clears the mark.
      if (at->cycle < lastStamp)
        words.fail("cycle " + std::to_string(at->cycle) + " comes after cycle " +
                   std::to_string(lastStamp) + " with no load between");
      lastStamp = at->cycle;
    }
    // A load may move the counter back: the lines after it wait for the loaded numbering.
    if (std::holds_alternative<LoadStatus>(event.action)) lastStamp = 0;
    events.push_back(std::move(event));
  }
  return events;
}

std::string quotedName(std::string_view name) {
  // An empty name has to be written as a pair of quotes, since bare it would vanish from the line.
  bool bare = !name.empty() && !isKeyword(name);
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Besides the blank and the characters with a meaning in the language, this catches control
    // bytes and everything from 0x7f up, so a name with any non-ASCII letter is quoted.
    if (byte <= ' ' || byte >= 0x7f || c == '#' || c == '"' || c == '\\') bare = false;
  }
  if (bare) return std::string(name);
  std::string text = "\"";
  for (const char c : name) {
    // Unsigned, so that a high byte compares as 0x80 or more and prints as two digits instead of a
    // sign-extended number.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < ' ' || byte >= 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

// Event::line is not written; parseEvents numbers the events anew from where they stand.
std::string eventLine(const Event& event) {
  return timeText(event.time) + " " + std::visit(ActionText{}, event.action);
}

}  // namespace tavo
