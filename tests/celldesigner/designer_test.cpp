/*
 * Runs the designer inside the test process, with string streams in place of the terminal. Each
 * test hands its whole input to runDesignerOn, which returns the transcript and failure code, and
 * then compares these or the file left on disk. Files are named without a path, so a test makes
 * its temporary folder the current one before the run. The tables cover rounding, rejected
 * replies, values outside a byte and input that ends early.
 */
#include "celldesigner/designer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "shared/failures.h"
#include "tests/celldesigner/designerreplies.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

const std::string title = "\nTAVO Celledesigner.\nSkriv inn navn p\xC3\xA5 ny fil: ";
// The tests append the code, a space and a line break, as in "5 \n".
const std::string reportStart =
    "En feil oppstod. Sjekk at filnavnet er gyldig,\nog at filen ikke er i bruk. Kode: ";

// A failureCode of 0 means that runDesigner returned without throwing a Failure.
struct Outcome {
  std::string transcript;
  int failureCode = 0;
};

// One run of the designer on the given input, as main runs it, report included.
Outcome runDesignerOn(const std::string& input, ReplyEcho echo = ReplyEcho::byDesigner) {
  // The locale is set for the whole process, so it stays in force for the tests that follow.
  std::setlocale(LC_ALL, "C.UTF-8");
  std::istringstream in(input);
  std::ostringstream out;
  LineConsole console(in, out);
  Designer designer{console, echo};
  Outcome outcome;
  try {
    runDesigner(designer);
  } catch (const Failure& failure) {
    outcome.failureCode = failure.code();
    // The report goes to the same console as the dialogue, so the transcript must be taken after
    // it. Exceptions other than Failure pass through and fail the test.
    reportDesignerFailure(designer, failure.code());
  }
  outcome.transcript = out.str();
  return outcome;
}

TEST(Designer, WritesTwentyGenesAndShowsTheDialogue) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  const Outcome outcome = runDesignerOn("celle\n" + testing::repliesOneToTwenty());
  EXPECT_EQ(outcome.failureCode, 0);
  std::string expected = title + "celle\n";
  for (int gene = 1; gene <= 20; ++gene) {
    expected += " " + std::to_string(gene) + " ? " + std::to_string(gene) + "\n";
  }
  EXPECT_EQ(outcome.transcript, expected);
  std::string bytes;
  for (char gene = 1; gene <= 20; ++gene) bytes += gene;
  EXPECT_EQ(folder.read("celle"), bytes);
}

TEST(Designer, ATerminalEchoesTheRepliesItself) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  const Outcome outcome =
      runDesignerOn("c\n" + testing::repliesOneToTwenty(), ReplyEcho::byTerminal);
  std::string expected = title;
  // With a terminal doing the echo, neither the replies nor their line breaks are in the
  // designer's output, so the questions run together: " 1 ?  2 ? " and so on.
  for (int gene = 1; gene <= 20; ++gene) expected += " " + std::to_string(gene) + " ? ";
  EXPECT_EQ(outcome.transcript, expected);
}

TEST(Designer, TwentyEmptyRepliesGiveTwentyZeroBytes) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  const Outcome outcome = runDesignerOn("tom\n" + std::string(20, '\n'));
  EXPECT_EQ(outcome.failureCode, 0);
  // The explicit length matters: a plain "\0" literal would make an empty string.
  EXPECT_EQ(folder.read("tom"), std::string(20, '\0'));
}

struct ValueCase {
  std::string reply;
  std::uint8_t stored = 0;
};

TEST(Designer, AcceptedRepliesAreRoundedHalfToEven) {
  // Ties go to the even neighbour: 7.5 gives 8, but 6.5 gives 6 and 254.5 gives 254. Rounding
  // comes before the range check, so -0.4 and 255.4 are accepted as 0 and 255. The values 13 and
  // 26 are control characters in ASCII and must reach the file unchanged.
  const std::vector<ValueCase> cases = {
      {"255", 0xFF}, {"7.5", 8},     {"6.5", 6},  {"2.5", 2},     {"  12  ", 12},
      {"+3", 3},     {"1e1", 10},    {"-0.4", 0}, {"13", 0x0D},   {"26", 0x1A},
      {"0", 0},      {"255.4", 255}, {".5", 0},   {"254.5", 254},
  };
  for (const ValueCase& c : cases) {
    testing::TempFolder folder{testing::MakeCurrent::yes};
    // The tested reply is for gene 1; nineteen empty replies fill the other genes with zeros and
    // let the run finish.
    const Outcome outcome = runDesignerOn("g\n" + c.reply + "\n" + std::string(19, '\n'));
    EXPECT_EQ(outcome.failureCode, 0) << "reply \"" << c.reply << "\"";
    const std::string bytes = folder.read("g");
    // This must stop the test on a wrong length, since bytes[0] is read next.
    ASSERT_EQ(bytes.size(), 20u) << "reply \"" << c.reply << "\"";
    // Where char is signed, the byte FF would compare as -1 without the cast.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), c.stored) << "reply \"" << c.reply << "\"";
  }
}

struct RedoCase {
  std::string reply;
  std::string answer;
};

TEST(Designer, ARejectedReplyIsAskedForAgainForTheSameGene) {
  // 32768 and -32769 lie just outside the signed 16-bit range, so they get the extra "Overflow"
  // line. Spaces around a number are accepted elsewhere, but the one inside "1 2" is not.
  const std::vector<RedoCase> cases = {
      {"abc", "Redo from start\n"},
      {"1,2", "Redo from start\n"},
      {"1 2", "Redo from start\n"},
      {"12a", "Redo from start\n"},
      {"0x10", "Redo from start\n"},
      {"32768", "Overflow\nRedo from start\n"},
      {"-32769", "Overflow\nRedo from start\n"},
      {"1e9", "Overflow\nRedo from start\n"},
  };
  for (const RedoCase& c : cases) {
    testing::TempFolder folder{testing::MakeCurrent::yes};
    const Outcome outcome = runDesignerOn("r\n" + c.reply + "\n42\n" + std::string(19, '\n'));
    EXPECT_EQ(outcome.failureCode, 0) << "reply \"" << c.reply << "\"";
    // The repeated question is a bare "? ", and question 2 follows the accepted 42, which shows
    // that the rejected reply did not use up gene 1.
    const std::string expectedStart =
        title + "r\n 1 ? " + c.reply + "\n" + c.answer + "? 42\n 2 ? \n";
    EXPECT_EQ(outcome.transcript.substr(0, expectedStart.size()), expectedStart)
        << "reply \"" << c.reply << "\"";
    // 2A is 42 in hexadecimal. It comes first, so nothing was stored for the rejected reply.
    EXPECT_EQ(folder.read("r"), "\x2A" + std::string(19, '\0')) << "reply \"" << c.reply << "\"";
  }
}

struct EndCase {
  std::string name;
  std::string replies;
  std::string fileBytes;
};

TEST(Designer, AValueOutsideAByteEndsWithCode5KeepingTheGenesBefore) {
  // All these values end the run instead of being asked for again. -32768 still fits 16 bits, so
  // it is no overflow, and 255.5 is a tie that goes to the even 256.
  const std::vector<EndCase> cases = {
      {"256 on gene 2", "255\n256\n", "\xFF"},
      {"-1 on gene 4", "1\n2\n3\n-1\n", "\x01\x02\x03"},
      {"-32768 on gene 1", "-32768\n", ""},
      {"255.5 rounds to 256", "255.5\n", ""},
  };
  for (const EndCase& c : cases) {
    testing::TempFolder folder{testing::MakeCurrent::yes};
    // Twenty more valid replies follow the bad value, so the run cannot be ending for lack of
    // input.
    const Outcome outcome = runDesignerOn("v\n" + c.replies + testing::repliesOneToTwenty());
    EXPECT_EQ(outcome.failureCode, failure::illegalFunctionCall) << c.name;
    EXPECT_EQ(folder.read("v"), c.fileBytes) << c.name;
    const std::string ending = "\n" + reportStart + "5 \n";
    // The sizes are unsigned, so a transcript shorter than the ending would wrap the subtraction
    // below.
    ASSERT_GE(outcome.transcript.size(), ending.size()) << c.name;
    EXPECT_EQ(outcome.transcript.substr(outcome.transcript.size() - ending.size()), ending)
        << c.name;
  }
}

TEST(Designer, AnExistingFileIsReplacedEvenWhenTheFirstValueFails) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  folder.make("gammel", std::string(20, 'x'));
  const Outcome outcome = runDesignerOn("gammel\n300\n");
  EXPECT_EQ(outcome.failureCode, failure::illegalFunctionCall);
  // The old file must be emptied, not removed: its twenty bytes are gone although 300 stored
  // nothing.
  ASSERT_TRUE(folder.exists("gammel"));
  EXPECT_EQ(folder.read("gammel"), "");
}

// A dialogue that ends before its twentieth gene: the failure, the transcript up to the report,
// and the file as it is left (none at all when the name never came).
TEST(Designer, EndsBeforeTheLastGene) {
  struct Case {
    const char* name;
    std::string input;
    ReplyEcho echo;
    int code;
    std::string transcript;
    const char* file;  // nullptr: the folder stays empty
    std::string fileBytes;
  };
  // In the "kort" case the last reply, 8, has no line break but still counts as gene 2, so the
  // input runs out at question 3. The first two cases have a reply left over, which shows that the
  // name itself ended the run.
  const Case cases[] = {
      {"an empty name ends before the first gene", "\n1\n", ReplyEcho::byDesigner,
       failure::badFileNameOrNumber, title + "\n" + reportStart + "52 \n", nullptr, ""},
      {"a missing folder ends with code 76", "ingen/celle\n1\n", ReplyEcho::byDesigner,
       failure::pathNotFound, title + "ingen/celle\n" + reportStart + "76 \n", nullptr, ""},
      {"end of input ends with code 62 on a fresh line", "kort\n9\n8", ReplyEcho::byTerminal,
       failure::inputPastEnd, title + " 1 ?  2 ?  3 ? \n" + reportStart + "62 \n", "kort",
       "\x09\x08"},
      {"end of input before the name creates no file", "", ReplyEcho::byDesigner,
       failure::inputPastEnd, title + "\n" + reportStart + "62 \n", nullptr, ""},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder{testing::MakeCurrent::yes};
    const Outcome outcome = runDesignerOn(c.input, c.echo);
    EXPECT_EQ(outcome.failureCode, c.code) << c.name;
    EXPECT_EQ(outcome.transcript, c.transcript) << c.name;
    if (c.file == nullptr) {
      // An empty folder proves that not even a file of zero length was created.
      EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.name;
    } else {
      EXPECT_EQ(folder.read(c.file), c.fileBytes) << c.name;
    }
  }
}

}  // namespace
}  // namespace tavo
