// Newline counting at every level, against a plain loop.
#include "console/newline_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/pair_scan.h"

namespace torvex {
namespace {

// Each random text is counted at every scan level and must match std::count of '\n' over the same
// bytes.
TEST(NewlineCount, EveryLevelAgreesWithAPlainLoop) {
  std::mt19937 random(11);
  // Listing '\n' twice makes about one byte in five a newline, with NUL and a byte above 127 mixed
  // in.
  const char bytes[] = {'\n', '\n', 'I', 'i', ' ', '\t', 'x', ')', '\0', '\xc9'};
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 0 to 299, so empty text is covered too.
    std::string text(random() % 300, 'x');
    for (char& c : text) c = bytes[random() % sizeof bytes];
    for (ScanLevel level : kScanLevels) {
      set_scan_level(level);
      EXPECT_EQ(count_newlines(text.data(), text.size()),
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')))
          << "round " << round << ", level " << static_cast<int>(level);
    }
  }
  // Restores the best level so later tests don't run at the last one set here.
  set_scan_level(best_scan_level());
}

}  // namespace
}  // namespace torvex
