// tavodyr as a program: with replies piped in, and typed in a real terminal (a tmux pane).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/celldesigner/designerreplies.h"
#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo {
namespace {

using testing::eventually;
using testing::fileText;
using testing::shellQuoted;

const std::string program = std::string(TAVO_BIN_DIR) + "/tavodyr";
// The leading line break leaves row 1 of the screen blank, so the pane tests find the heading on
// row 2. The bytes C3 A5 are "å" in UTF-8.
const std::string title = "\nTAVO Celledesigner.\nSkriv inn navn p\xC3\xA5 ny fil: ";

std::string bytesOneToTwenty() {
  std::string bytes;
  for (char gene = 1; gene <= 20; ++gene) bytes += gene;
  return bytes;
}

// Runs the program in `folder` with `input` on a pipe; the output followed by "status N".
std::string pipedRun(const testing::TempFolder& folder, const std::string& input) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell reads it.
  std::ofstream(folder.path() / "input.txt") << input;
  // The semicolon before `echo` prints the status after a failing run too; `&&` would print it
  // only after status 0.
  return testing::commandOutput("cd " + shellQuoted(folder.path().string()) +
                                " && LC_ALL=C.UTF-8 " + shellQuoted(program) +
                                " < input.txt; echo status $?");
}

TEST(DesignerProgram, PipedRepliesWriteTheCellAndATranscript) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  std::string expected = title + "celle\n";
  for (int gene = 1; gene <= 20; ++gene) {
    // A pipe echoes nothing, so the program itself writes each reply after its question, as in " 7
    // ? 7".
    expected += " " + std::to_string(gene) + " ? " + std::to_string(gene) + "\n";
  }
  EXPECT_EQ(pipedRun(folder, "celle\n" + testing::repliesOneToTwenty()), expected + "status 0\n");
  EXPECT_EQ(folder.read("celle"), bytesOneToTwenty());
}

TEST(DesignerProgram, AValueOutsideAByteEndsWithTheReportAndStatus1) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  const std::string expected = title + "c\n 1 ? 9\n 2 ? 256\n" +
                               "En feil oppstod. Sjekk at filnavnet er gyldig,\n"
                               "og at filen ikke er i bruk. Kode: 5 \nstatus 1\n";
  // The run ends at 256, so the reply 3 is left unread and no third question appears in the
  // output.
  EXPECT_EQ(pipedRun(folder, "c\n9\n256\n3\n"), expected);
  EXPECT_EQ(folder.read("c"), "\x09");
}

TEST(DesignerProgram, InputEndingEarlyKeepsTheGenesAccepted) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  const std::string output = pipedRun(folder, "c\n4\n5\n");
  // Two replies answer genes 1 and 2; the third question meets the end of the input, and the
  // report starts on a fresh line.
  EXPECT_NE(output.find(" 3 ? \nEn feil oppstod."), std::string::npos) << output;
  EXPECT_NE(output.find("Kode: 62 \nstatus 1\n"), std::string::npos) << output;
  EXPECT_EQ(folder.read("c"), "\x04\x05");
}

TEST(DesignerTerminal, PipedRepliesReadAsTheDialogue) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  std::ofstream(folder.path() / "input.txt") << "celle\n" << testing::repliesOneToTwenty();
  // The second command prints the exit status, which tells the test that the program has ended and
  // the rows can be read.
  testing::TmuxPane pane(folder.path(), shellQuoted(program) + " < input.txt\necho status $?");
  ASSERT_TRUE(pane.waitForText("status 0")) << pane.dump();
  EXPECT_EQ(pane.row(1), "");
  EXPECT_EQ(pane.row(2), "TAVO Celledesigner.");
  EXPECT_EQ(pane.row(3), "Skriv inn navn p\xC3\xA5 ny fil: celle");
  for (int gene = 1; gene <= 20; ++gene) {
    // The heading takes rows 1 to 3, so gene 1 stands on row 4 and gene 20 on row 23.
    EXPECT_EQ(pane.row(3 + gene), " " + std::to_string(gene) + " ? " + std::to_string(gene))
        << "gene " << gene;
  }
  EXPECT_EQ(folder.read("celle"), bytesOneToTwenty());
}

TEST(DesignerTerminal, TypedRepliesAreAskedForAgainUntilTheyFit) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  testing::TmuxPane pane(folder.path(), shellQuoted(program) + "\necho status $?");
  ASSERT_TRUE(pane.waitForText("Skriv inn navn p\xC3\xA5 ny fil: ")) << pane.dump();
  pane.sendText("c\xC3\xB8");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(pane.waitForRow(4, " 1 ?")) << pane.dump();
  // Each reply waits for the answer to the one before: the terminal echoes typed-ahead lines
  // at once, which would mix them into the dialogue.
  pane.sendText("abc");
  pane.sendKeys({"Enter"});
  // The rejected "abc" stays on row 4 and "Redo from start" takes row 5, so the repeated question,
  // without its gene number, is on row 6.
  ASSERT_TRUE(pane.waitForRow(6, "?")) << pane.dump();
  pane.sendText("32768");
  pane.sendKeys({"Enter"});
  // 32768 is one more than a signed 16-bit integer holds. Its answer takes two rows, 7 and 8,
  // which moves the next question to row 9.
  ASSERT_TRUE(pane.waitForRow(9, "?")) << pane.dump();
  pane.sendText("7.5");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(pane.waitForRow(10, " 2 ?")) << pane.dump();
  EXPECT_EQ(pane.row(3), "Skriv inn navn p\xC3\xA5 ny fil: c\xC3\xB8");
  EXPECT_EQ(pane.row(4), " 1 ? abc");
  EXPECT_EQ(pane.row(5), "Redo from start");
  EXPECT_EQ(pane.row(6), "? 32768");
  EXPECT_EQ(pane.row(7), "Overflow");
  EXPECT_EQ(pane.row(8), "Redo from start");
  EXPECT_EQ(pane.row(9), "? 7.5");
  EXPECT_EQ(pane.row(10), " 2 ?");
  // -1 fits 16 bits, so it is not asked for again as 32768 was, but it does not fit a byte and
  // ends the program with code 5.
  pane.sendText("-1");
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(pane.waitForText("status 1")) << pane.dump();
  EXPECT_EQ(pane.row(10), " 2 ? -1");
  EXPECT_EQ(pane.row(11), "En feil oppstod. Sjekk at filnavnet er gyldig,");
  // A pane row is compared without its trailing blank; the piped output has a space after the 5.
  EXPECT_EQ(pane.row(12), "og at filen ikke er i bruk. Kode: 5");
  // The name goes to the file system in the terminal's own encoding.
  EXPECT_EQ(fileText(folder.path() / "c\xC3\xB8"), "\x08");
}

TEST(DesignerTerminal, CtrlCEndsAtOnce) {
  testing::TempFolder folder{testing::MakeCurrent::yes};
  testing::TmuxPane pane(folder.path(), shellQuoted(program) + "\necho status $?");
  ASSERT_TRUE(pane.waitForText("Skriv inn navn p\xC3\xA5 ny fil: ")) << pane.dump();
  pane.sendText("c");
  pane.sendKeys({"Enter"});
  // The first question shows that the name has been taken, so Ctrl-C arrives while the program
  // waits for a gene.
  ASSERT_TRUE(pane.waitForRow(4, " 1 ?")) << pane.dump();
  pane.sendKeys({"C-c"});
  // 130 is the shell's status for a program ended by SIGINT: 128 plus signal number 2.
  EXPECT_TRUE(pane.waitForText("status 130")) << pane.dump();
  EXPECT_EQ(fileText(folder.path() / "c"), "");
}

}  // namespace
}  // namespace tavo
