/*
 * Runs the built tavostat program through shell scripts in a temporary folder and checks its exit
 * status, its output and error texts and the PNG it writes. The PNG tests decode the picture with
 * libpng and compare pixels with the shared palette. The window tests start tavostat on a virtual
 * X display, feed its input through a pipe and press a key with xdotool. Tests whose tools or font
 * are not installed are skipped.
 */
#include "plotter/program.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plotter/graphics/font.h"
#include "shared/palette.h"
#include "tests/plotter/plottesting.h"
#include "tests/plotter/runprogram.h"
#include "tests/support/tempfolder.h"

namespace tavo {
namespace {

using testing::runScript;
using testing::tavostatPath;
using testing::TempFolder;

// Individuals 80 and species 800 at cycle 5; every other curve above the plot area.
std::string smallLog() {
  // At 8 units a row the individuals dash lies at y = 290 and the species dash at y = 200, both at
  // x = 15 and 16.
  testing::LogRecord record{5, testing::allValues(2100)};
  record.values[0] = 80;
  record.values[10] = 800;
  return testing::logOf({record});
}

struct DecodedPng {
  std::vector<std::uint8_t> rgb;
  bool ok = false;
  // Packs a pixel as 0xRRGGBB, as rgbOf does for a palette entry, so the two compare directly. The
  // row width 640 is the one decode insists on; call this only when `ok` is true.
  std::uint32_t rgbAt(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3;
    return static_cast<std::uint32_t>(rgb[at]) << 16 | rgb[at + 1] << 8 | rgb[at + 2];
  }
};

// Accepts just a 640 by 350 picture stored with a palette. On any other file, or when reading
// fails, `ok` stays false.
DecodedPng decode(const std::string& path) {
  DecodedPng decoded;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return decoded;
  if (image.width != 640 || image.height != 350 || (image.format & PNG_FORMAT_FLAG_COLORMAP) == 0) {
    // Leaving between the begin and finish calls needs this release; png_image_finish_read
    // otherwise does it itself.
    png_image_free(&image);
    return decoded;
  }
  // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer from it: 640 * 350 *
  // 3 = 672000 bytes.
  image.format = PNG_FORMAT_RGB;
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
  return decoded;
}

std::uint32_t rgbOf(int colour) {
  const Rgb& rgb = palette[colour];
  return static_cast<std::uint32_t>(rgb.red) << 16 | rgb.green << 8 | rgb.blue;
}

TEST(PngOutput, DecodesToThePlotInThePaletteColours) {
  if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
  TempFolder folder;
  folder.make("stat.log", smallLog());
  ASSERT_EQ(runScript("cd " + folder.file("") + " && " + tavostatPath +
                      " --png out.png stat.log </dev/null >out.txt 2>err.txt"),
            0);
  EXPECT_EQ(TempFolder::contents(folder.file("out.txt")), "");
  const std::string bytes = TempFolder::contents(folder.file("out.png"));
  // The PNG signature takes 8 bytes and the IHDR chunk 25, together 33. Inside it 8 bytes of
  // length and type and 8 of width and height come first, which puts the bit depth at 8 + 8 + 8 =
  // 24 and the colour type at 25.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes[24], 8) << "bit depth";
  EXPECT_EQ(bytes[25], 3) << "colour type: palette";
  const DecodedPng png = decode(folder.file("out.png"));
  ASSERT_TRUE(png.ok);
  const struct {
    int x, y, colour;
    const char* what;
  } pixels[] = {{15, 290, 15, "individuals dash"}, {16, 290, 15, "individuals dash"},
                {15, 200, 14, "species dash"},     {16, 200, 14, "species dash"},
                {17, 200, 0, "plot area"},         {10, 120, 15, "vertical axis"},
                {400, 300, 15, "horizontal axis"}, {631, 300, 0, "right of the axis"},
                {9, 120, 0, "left of the axis"}};
  for (const auto& p : pixels) EXPECT_EQ(png.rgbAt(p.x, p.y), rgbOf(p.colour)) << p.what;
  // The legend's three texts in their colours: some pixel of each cell range is lit.
  const struct {
    // Text columns count from 1 and are 8 pixels wide, so columns 18 to 34 cover x = 136 to 271.
    // The installed font is used here, so the test asks for a number of lit pixels and not for
    // exact glyphs.
    int firstColumn, lastColumn, colour;
  } legend[] = {{1, 16, 15}, {18, 34, 13}, {36, 47, 14}};
  for (const auto& part : legend) {
    int lit = 0;
    for (int y = 0; y < 14; ++y) {
      for (int x = (part.firstColumn - 1) * 8; x < part.lastColumn * 8; ++x) {
        lit += png.rgbAt(x, y) == rgbOf(part.colour) ? 1 : 0;
      }
    }
    EXPECT_GT(lit, 50) << "legend in colour " << part.colour;
  }
}

TEST(PngOutput, MissingLogIsFileNotFound) {
  TempFolder folder;
  EXPECT_EQ(runScript("cd " + folder.file("") + " && " + tavostatPath +
                      " --png out.png absent.log </dev/null >out.txt 2>err.txt"),
            1);
  EXPECT_EQ(TempFolder::contents(folder.file("err.txt")),
            "tavostat: absent.log: failure 53: File not found\n");
  // A log that cannot be opened must not leave a picture behind.
  EXPECT_FALSE(std::filesystem::exists(folder.file("out.png")));
}

// --png without a log is an error in the arguments, which exits with 2, unlike the 1 of a log that
// cannot be opened.
TEST(Tavostat, OtherArgumentsShowTheUsage) {
  TempFolder folder;
  EXPECT_EQ(runScript(tavostatPath + " --png out.png </dev/null >" + folder.file("out") + " 2>" +
                      folder.file("err")),
            2);
  EXPECT_NE(TempFolder::contents(folder.file("err")).find("tavostat [--fit] --png OUT.png LOG"),
            std::string::npos);
}

TEST(Tavostat, WithoutADisplayOrTerminalNamesThePngFormBeforeReadingTheLog) {
  TempFolder folder;
  folder.make("stat.log", smallLog());
  // Either text fits after the `-u` options of env: the first removes DISPLAY, the second names a
  // display on which no server is expected.
  for (const char* display : {"-u DISPLAY", "DISPLAY=:64999"}) {
    // Asked for the log, or given it alone.
    for (const char* arguments : {"", " stat.log", " absent.log"}) {
      std::string script = "cd " + folder.file("") +
                           " && printf 'stat.log\\n' | env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";
      script += display;
      script += ' ';
      script += testing::withoutLeakCheck;
      script += tavostatPath + arguments;
      script += " >out.txt 2>err.txt";
      const int status = runScript(script);
      EXPECT_EQ(status, 1) << display << arguments;
      // An empty output shows that the question for a file name was not printed, although a name
      // waits in the pipe. With absent.log the same single error line is expected, so the missing
      // display is reported before the log is tried.
      EXPECT_EQ(TempFolder::contents(folder.file("out.txt")), "") << display << arguments;
      const std::string errors = TempFolder::contents(folder.file("err.txt"));
      EXPECT_NE(errors.find("tavostat --png OUT.png LOG"), std::string::npos) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
  }
}

// The window under a virtual X server of the test's own: tavostat gets the log name through
// a pipe, the test waits for its window and presses a key in it.
class WindowTest : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running. The members are
  // constructed before SetUp, so the display has already been tried when its name is checked.
  void SetUp() override {
    if (!testing::commandExists("Xvfb") || !testing::commandExists("xdotool")) {
      GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    if (!std::filesystem::exists(defaultFontPath)) GTEST_SKIP() << defaultFontPath << " absent";
    ASSERT_FALSE(display_.display().empty()) << "Xvfb did not start";
    folder_.make("stat.log", smallLog());
  }

  // Runs tavostat with `arguments` and `typed` as its input; once its window shows, presses
  // `key` (none when empty). Gives the exit status. The timeouts only keep a broken run from
  // hanging.
  int run(const std::string& typed, const std::string& key, const std::string& arguments = "") {
    // tavostat runs in a background subshell so that the script can look for its window meanwhile;
    // its exit status goes through status.txt, and the final `wait` lets it be written before the
    // script ends. `typed` becomes the format of a quoted printf, which turns the two characters
    // \n into a line end, so it must not contain a quote or a stray percent sign. A run stopped by
    // `timeout` gives 124, which no test here expects.
    const std::string script = "cd " + folder_.file("") + "; export DISPLAY=" + display_.display() +
                               "; unset WAYLAND_DISPLAY SDL_VIDEODRIVER; "
                               "( printf '" +
                               typed + "' | " + testing::withoutLeakCheck + "timeout 60 " +
                               tavostatPath + " " + arguments +
                               " >out.txt 2>err.txt; echo $? >status.txt ) & " +
                               (key.empty() ? std::string()
                                            : "id=$(timeout 60 xdotool search --sync --onlyvisible "
                                              "--classname tavostat | head -1); "
                                              "[ -n \"$id\" ] && xdotool key --window \"$id\" " +
                                                  key + " 2>/dev/null; ") +
                               "wait";
    runScript(script);
    // stoi reads in base 10 and stops at the line end, so the leading 0 does not change the value:
    // "01" gives 1.
    return std::stoi("0" + TempFolder::contents(folder_.file("status.txt")));
  }
  std::string output() const { return TempFolder::contents(folder_.file("out.txt")); }
  std::string errors() const { return TempFolder::contents(folder_.file("err.txt")); }

  // Each test gets a fixture of its own, and so a new folder and display. Members are destroyed in
  // reverse order, the display before the folder.
  TempFolder folder_;
  testing::VirtualDisplay display_;
};

TEST_F(WindowTest, AKeyEndsThePlot) {
  for (const char* key : {"space", "F1"}) {
    EXPECT_EQ(run("stat.log\\n", key), 0) << key;
    // The typed name and its line end come through a pipe and are not echoed, so "Bearbeider..."
    // follows the question on the same line.
    EXPECT_EQ(output(), "\nTAVOSTAT\n\nSkriv inn filnavn: Bearbeider...\n") << key;
  }
}

// A log given alone opens the window on it at once; nothing is asked or read from the input.
TEST_F(WindowTest, ALogGivenAloneIsShownWithoutAQuestion) {
  // odd.log is the small log followed by the same record with its first line, the cycle number,
  // replaced by 1e300. --fit has to leave that record out, say so, and still exit with 0.
  folder_.make("odd.log",
               smallLog() + " 1e300 \r\n" + smallLog().substr(smallLog().find('\n') + 1));
  const struct {
    const char* arguments;
    const char* key;
    int status;
    const char* errors;
  } cases[] = {
      // A key of its own for each window: the X server, never reset, can still hold the one
      // that ended the window before as pressed, and the window would take it as a repeat.
      {"stat.log", "space", 0, ""},
      {"--fit stat.log", "F1", 0, ""},
      {"--fit odd.log", "q", 0,
       "tavostat: odd.log: --fit left out 1 record whose cycle number is not a whole number "
       "below 2^53\n"},
      {"absent.log", "", 1, "tavostat: absent.log: failure 53: File not found\n"},
  };
  for (const auto& c : cases) {
    // The typed name differs from the log in the arguments: had the input been used, the plots
    // expected to succeed would end with "File not found".
    EXPECT_EQ(run("absent.log\\n", c.key, c.arguments), c.status) << c.arguments;
    EXPECT_EQ(output(), "") << c.arguments;
    EXPECT_EQ(errors(), c.errors) << c.arguments;
  }
}

// No key is given, since no window is expected. Both messages belong to standard output, after the
// question, and not to the error stream. An empty input ends the question itself, so
// "Bearbeider..." does not appear in the second run.
TEST_F(WindowTest, ANameThatCannotBeOpenedEndsOnTheTextConsole) {
  EXPECT_EQ(run("absent.log\\n", ""), 1);
  EXPECT_EQ(output(), "\nTAVOSTAT\n\nSkriv inn filnavn: Bearbeider...\nFile not found\n");
  EXPECT_EQ(run("", ""), 1);
  EXPECT_EQ(output(), "\nTAVOSTAT\n\nSkriv inn filnavn: \nInput past end of file\n");
}

}  // namespace
}  // namespace tavo
