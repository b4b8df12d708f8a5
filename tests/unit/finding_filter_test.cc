// The findings the command line writes, through its filter: the point-mass
// nodes found as the deck is read wait until the reading has ended, so the
// suppressions read again only the files that hold one.
#include "command_line/finding_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/check_run.h"
#include "console/deck.h"
#include "console/file_source.h"
#include "console/output.h"
#include "model/model_check.h"
#include "suppressions/suppressions.h"
#include "tests/support/temp_deck.h"
#include "writers/json_writer.h"

namespace torvex {
namespace {

struct CountingSource : FileSource {
  int opened = 0;
  int open(const std::string&) override {
    ++opened;
    return -1;
  }
};

// The JSON lines of a deck checked as the command line checks it, and the
// times the suppressions opened a file.
std::string checked(const std::string& bytes, bool own_thread, int* opened) {
  testing::TempDeck file(bytes);
  Deck deck;
  std::string reason;
  if (!deck.open(file.path(), &reason)) return "cannot open: " + reason;
  model::ModelCheck model("deck.nas");
  model.own_thread(own_thread);
  CountingSource source;
  suppressions::DeckSuppressions suppressions(file.path());
  suppressions.read_from(&source);
  suppressions.read_only_where(
      [&model](std::string_view name) { return model.may_hold_marks(name); });
  Options options;
  std::string text;
  {
    Output out(&text);
    JsonWriter writer(out, "deck.nas");
    FindingFilter filter(writer, options, &suppressions);
    filter.hold_while([&model] { return model.reading_lines(); });
    CheckState state;
    check_run(Profile::kFrequencyResponse, deck, filter, state, nullptr, &model);
    filter.release();
  }
  *opened = source.opened;
  return text;
}

TEST(FindingFilter, PointMassNodesWaitForTheReadingAndTheirSuppressions) {
  const std::string deck =
      "SOL 111\nCEND\nMETHOD = 1\nBEGIN BULK\n"
      "EIGRL   1                       10\n"
      "CONM2   600     901     0       2.5\n"
      "GRID    901\n";
  for (bool own_thread : {false, true}) {
    int opened = -1;
    const std::string clean = checked(deck + "ENDDATA\n", own_thread, &opened);
    // The node's note comes first, as it came first.
    const std::string first_line = clean.substr(0, clean.find('\n'));
    EXPECT_NE(first_line.find("\"R001\""), std::string::npos) << clean;
    EXPECT_NE(first_line.find("\"line\": 6,"), std::string::npos) << clean;
    EXPECT_EQ(opened, 0) << "a deck without the mark is read once";

    const std::string suppressed =
        checked(deck + "$ torvex: ignore-file R001\nENDDATA\n", own_thread, &opened);
    EXPECT_EQ(suppressed.find("\"R001\""), std::string::npos) << suppressed;
    EXPECT_NE(suppressed.find("\"R010\""), std::string::npos) << suppressed;
    EXPECT_EQ(opened, 1);
  }
}

}  // namespace
}  // namespace torvex
