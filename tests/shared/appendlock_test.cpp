#include "shared/appendlock.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

// The one rule of every front end for a file it appends to.
TEST(AppendRule, AFileThatHoldsSomethingIsAddedToOnlyWhenAsked) {
  const struct {
    off_t length;
    bool append;
    bool allowed;
  } cases[] = {{0, false, true}, {0, true, true}, {1, false, false}, {1, true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(mayAppendTo(c.length, c.append), c.allowed)
        << "length " << c.length << ", append " << c.append;
  }
}

TEST(AppendRule, TheRefusalSaysHowToAdd) {
  EXPECT_EQ(notEmptyText("log", "give --append"),
            "the log is not empty; give --append to add to it");
  EXPECT_EQ(notEmptyText("file", "give append=True"),
            "the file is not empty; give append=True to add to it");
}

}  // namespace
}  // namespace tavo
