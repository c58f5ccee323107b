// A run's manifest read back by Python's json module, as the scripts that collect results read
// it: every field where it belongs, and file names of any bytes still JSON text, each of them
// giving its own bytes back.

#include "simulator/batch/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempfolder.h"
#include "tests/support/tmuxpane.h"

namespace tavo::testing {
namespace {

// Fills a manifest by hand, writes its text to a file and compares what Python prints for single
// fields. Fields left unset are checked too: resumed_from reads back as None although the command
// line holds --load, and extinct and stopped as False.
TEST(Manifest, ReadsBackInPython) {
  Manifest manifest;
  manifest.commandLine = {"tavo", "batch", "--cycles", "1000", "--load", "ck \"1\".sav"};
  manifest.seed = 42;
  // The names mix valid and invalid UTF-8. The lone byte ff and the character U+00FF (bytes c3 bf)
  // must stay two different names. In the last, ed b3 bf is the encoded form of the surrogate
  // U+DCFF, which Python itself uses to stand for a raw byte ff, and the backslash before u0001 is
  // literal text that must not turn into an escape.
  manifest.inputs = {{"--load", "ck \"1\".sav", sha256Of({})},
                     {"--map", std::string("kart\x9b\xc3\xb8.kart"), {}},
                     {"--cell",
                      std::string("g\xff"
                                  "n.cel"),
                      {}},
                     {"--cell",
                      std::string("g\xc3\xbf"
                                  "n.cel"),
                      {}},
                     {"--cell",
                      std::string("s\xed\xb3\xbf\\u0001"
                                  "0\x01\"\xf4\x90.cel"),
                      {}}};
  manifest.firstCycle = 1;
  manifest.lastCycle = 1001;
  manifest.cycles = 1000;
  // 1000 cycles in half a second give the rate 2000.0 expected below.
  manifest.seconds = 0.5;
  manifest.individuals = 812;
  manifest.species = 37;
  manifest.host = "node1";
  manifest.started = std::chrono::system_clock::from_time_t(1798218000);
  // 61 seconds carry into the minutes: 17:00:00 becomes 17:01:01.
  manifest.ended = manifest.started + std::chrono::seconds(61);
  manifest.finished = true;
  TempFolder folder;
  folder.make("manifest.json", manifestText(manifest));

  // Python's stderr is joined to its output, so a parse error shows up in the failed comparison.
  const auto python = [&](const std::string& expression) {
    return commandOutput("cd " + shellQuoted(folder.path().string()) + " && /usr/bin/python3 -c " +
                         shellQuoted("import json\nm = json.load(open('manifest.json', "
                                     "encoding='utf-8'))\nimport os\nprint(" +
                                     expression + ")") +
                         " 2>&1");
  };
  // The expected texts are as print writes them: several values parted by spaces, then a newline.
  // os.fsencode turns lone surrogates from U+DC80 to U+DCFF back into raw bytes, so the names are
  // compared byte for byte.
  const struct {
    const char* expression;
    const char* printed;
  } cases[] = {
      {"m['program'], m['seed'], m['resumed_from']", "tavo batch 42 None\n"},
      {"m['command_line'][5]", "ck \"1\".sav\n"},
      {"[i['option'] for i in m['inputs']]", "['--load', '--map', '--cell', '--cell', '--cell']\n"},
      {"m['inputs'][0]['sha256']",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"},
      {"os.fsencode(m['inputs'][1]['file'])", "b'kart\\x9b\\xc3\\xb8.kart'\n"},
      {"os.fsencode(m['inputs'][2]['file'])", "b'g\\xffn.cel'\n"},
      {"os.fsencode(m['inputs'][3]['file'])", "b'g\\xc3\\xbfn.cel'\n"},
      {"os.fsencode(m['inputs'][4]['file'])",
       "b's\\xed\\xb3\\xbf\\\\u00010\\x01\"\\xf4\\x90.cel'\n"},
      {"m['first_cycle'], m['last_cycle']", "1 1001\n"},
      {"m['summary']['cycles'], m['summary']['rate'], m['summary']['species']", "1000 2000.0 37\n"},
      {"m['summary']['extinct'], m['summary']['stopped'], m['finished']", "False False True\n"},
      {"m['host'], m['started'], m['ended']", "node1 2026-12-25T17:00:00Z 2026-12-25T17:01:01Z\n"},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(python(testCase.expression), testCase.printed) << testCase.expression;
}

}  // namespace
}  // namespace tavo::testing
