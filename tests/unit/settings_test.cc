// The configuration file's patterns and the progress line's text.
#include <gtest/gtest.h>

#include <string>

#include "command_line/progress_line.h"
#include "settings/file_pattern.h"

namespace torvex {
namespace {

TEST(FilePattern, MatchesAsTheOverridesDescribe) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"legacy/**/*.bdf", "legacy/a.bdf", true},  // ** takes no folder too
      {"legacy/**/*.bdf", "legacy/a/b/c.bdf", true},
      {"legacy/**/*.bdf", "legacy/a/b/c.nas", false},
      {"legacy/**/*.bdf", "new/legacy/a.bdf", false},
      {"legacy/*.bdf", "legacy/a/b.bdf", false},  // * stays within a name
      {"*.bdf", "deep/in/it.bdf", true},          // no /: a name anywhere
      {"*.bdf", "it.bdf.old", false},
      {"wing_??.nas", "wing_01.nas", true},
      {"wing_??.nas", "wing_1.nas", false},
      {"./top.nas", "top.nas", true},
      {"**/inc/*", "a/b/inc/x.nas", true},
      {"**", "anything/at/all", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"*.BDF", "x.bdf", false},  // letters in their case
      {"legacy/**/*.bdf", "../outside/legacy/a.bdf", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings::matches_file_pattern(c.pattern, c.path), c.matches)
        << c.pattern << " against " << c.path;
  }
}

TEST(ProgressLine, TextFitsItsWidthAndKeepsTheEndOfTheName) {
  EXPECT_EQ(ProgressLine::text(2, 10, "wing.nas", 412.5e6, 79),
            "torvex: 2/10 decks, wing.nas, 412 MB/s");
  EXPECT_EQ(ProgressLine::text(0, 1, "-", 999, 79), "torvex: 0/1 deck, -, 999 B/s");
  EXPECT_EQ(ProgressLine::text(0, 1, "a", 1500, 79), "torvex: 0/1 deck, a, 1.5 kB/s");
  std::string long_name = std::string(100, 'x') + "/the_end.nas";
  std::string line = ProgressLine::text(3, 4, long_name, 2e9, 60);
  EXPECT_EQ(line.size(), 60u);
  EXPECT_NE(line.find("...x"), std::string::npos) << line;
  EXPECT_NE(line.find("/the_end.nas, 2.0 GB/s"), std::string::npos) << line;
  EXPECT_LE(ProgressLine::text(1, 2, long_name, 1, 10).size(), 10u);
}

}  // namespace
}  // namespace torvex
