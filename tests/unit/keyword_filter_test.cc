#include "checker/keyword_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/profiles.h"

namespace torvex {
namespace {

// The keywords searched at the start of a reading and once the markers and
// most presence flags are known, for both profiles.
std::vector<std::vector<std::string_view>> keyword_sets() {
  std::vector<std::vector<std::string_view>> sets;
  for (Profile profile : {Profile::kFrequencyResponse, Profile::kModalTransient}) {
    std::vector<std::string_view> all = {kConstraintMarkerText, kDynamicLoadMarkerText};
    for (int k = 1; k <= slot_count_of(profile); ++k)
      all.push_back(keyword_of(profile, k));
    sets.push_back(all);
    std::vector<std::string_view> reports = {"EIGRL", "SPC", "RBE2", "FORCE", "GRAV"};
    if (profile == Profile::kModalTransient) reports.push_back("TSTEP");
    sets.push_back(reports);
  }
  sets.push_back({"CONM2"});
  return sets;
}

// The filter chooses by what the search at the current level costs: the
// levels that look for triggers, and the one that looks each pair up
// whole, each build their own.
class KeywordFilterTest : public ::testing::TestWithParam<ScanLevel> {
 protected:
  void SetUp() override { set_scan_level(GetParam()); }
  void TearDown() override { set_scan_level(best_scan_level()); }
};

TEST_P(KeywordFilterTest, EveryKeywordIsFoundAmongOrdinaryLines) {
  const std::string ordinary =
      "GRID    100123          -12.5   3.25E+0 0.4375\n"
      "CQUAD4  200123  12      100123  100124  100224  100223\n";
  for (const auto& set : keyword_sets()) {
    KeywordList list;
    for (std::string_view keyword : set) list.add(keyword);
    KeywordFilter filter(list);
    ASSERT_NE(filter.pairs(), nullptr);
    EXPECT_EQ(filter.pairs()->find(ordinary.data(), ordinary.size()), ordinary.size());
    for (std::string_view keyword : set) {
      std::string deck = ordinary + "$ " + std::string(keyword) + "\n" + ordinary;
      std::size_t hit = filter.pairs()->find(deck.data(), deck.size());
      std::size_t at = ordinary.size() + 2;
      EXPECT_TRUE(hit >= at && hit + 2 <= at + keyword.size()) << keyword;
    }
  }
}

// Once the markers are known, the search looks every byte up in one
// table: a frequent report keyword must not push it onto two.
TEST(KeywordFilter, ReportKeywordsFitOneLookupTable) {
  set_scan_level(ScanLevel::kAvx512);
  for (const auto& set : keyword_sets()) {
    if (set.size() > 6) continue;
    KeywordList list;
    for (std::string_view keyword : set) list.add(keyword);
    KeywordFilter filter(list);
    ASSERT_NE(filter.pairs(), nullptr);
    EXPECT_EQ(filter.pairs()->lookup_tables(), 1) << set.size() << " keywords";
  }
  set_scan_level(best_scan_level());
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST(KeywordFilter, TheDecksOwnBytesSteerTheTriggerAway) {
  // Without samples RBE2 triggers on a byte that shell meshes hold rarely;
  // in a mesh of bars and beams that byte is on every line.
  char ordinary = anchor_of("RBE2").pair[anchor_of("RBE2").trigger_on_second ? 1 : 0];
  DeckBytes seen;
  std::string mesh;
  for (int i = 0; i < 200; ++i)
    mesh += "CBAR    1       2       3       4\nCBEAM   5 6 7 8\n";
  seen.add(mesh);
  Anchor anchor = anchor_of("RBE2", &seen);
  char trigger = anchor.pair[anchor.trigger_on_second ? 1 : 0];
  EXPECT_EQ(ordinary, 'B');
  EXPECT_NE(trigger, 'B');
  EXPECT_EQ(mesh.find(anchor.pair), std::string::npos) << anchor.pair;
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST_P(KeywordFilterTest, AKeywordWithoutARareByteSharesATriggerKeptForAnother) {
  // In a deck of constraints S is on every other line, so no byte of
  // TSTEP is rare; SPC keeps S as its trigger all the same (its lines are
  // the S), and TSTEP is found at that S rather than compared whole.
  DeckBytes seen;
  std::string deck;
  for (int i = 0; i < 200; ++i) {
    deck +=
        "SPC     1       100     123456\nGRID    100             0.5     0.25    0.125\n";
  }
  seen.add(deck);
  KeywordList list;
  for (std::string_view keyword : {"SPC", "TSTEP", "EIGRL"}) list.add(keyword);
  KeywordFilter filter(list, &seen);
  ASSERT_NE(filter.pairs(), nullptr);
  EXPECT_EQ(filter.pairs()->whole_size(), 0);
  const std::string grid = "GRID    100             0.5     0.25    0.125\n";
  const std::string step = grid + "TSTEP   1       4000    .00025\n";
  std::size_t hit = filter.pairs()->find(step.data(), step.size());
  EXPECT_TRUE(hit >= grid.size() && hit + 2 <= grid.size() + 5) << hit;
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST_P(KeywordFilterTest, AMixedMeshHandsOverNoneOfItsOwnLines) {
  // Beams and RBE3 hold BE, pentahedra EN and NT, bars and bushes B: pairs
  // of keywords that a trigger chosen by its byte alone would confirm on
  // nearly every line of such a mesh.
  const std::string mesh =
      "GRID    17              -669.0  -97.239 0.3848\n"
      "CBEAM   8       12      7       8       0.0     0.0     1.0     +\n"
      "+                               0.0     0.0     12.5\n"
      "RBE3    9               5       123456  1.0     123     6       7\n"
      "CPENTA  18      50      25      26      126     10025   10026   10126\n"
      "CBUSH   9       2       1       2                               0\n"
      "CBAR    10      2       1       2       0.0     1.0     0.0\n"
      "CELAS1  11      7       3       1       4       1\n"
      "RBAR    4       2       3       123456                  123456\n"
      "CROD    14      23      12      13\n"
      "GRID    18              -1.89E+0-659.965-172.3\n";
  std::string deck;
  for (int i = 0; i < 300; ++i) deck += mesh;
  DeckBytes seen;
  seen.add(deck);
  const std::vector<std::string_view> keywords = {"CONM2", "EIGRL",  "SPC",  "RBE2",
                                                  "FORCE", "GRAV",   "LOAD", "TABLED",
                                                  "DAREA", "MOMENT", "LSEQ", "ENDDATA"};
  KeywordList list;
  for (std::string_view keyword : keywords) list.add(keyword);
  KeywordFilter filter(list, &seen);
  ASSERT_NE(filter.pairs(), nullptr);
  EXPECT_EQ(filter.pairs()->find(deck.data(), deck.size()), deck.size());
  for (std::string_view keyword : keywords) {
    std::string with = mesh + "$ " + std::string(keyword) + "\n" + mesh;
    std::size_t hit = filter.pairs()->find(with.data(), with.size());
    std::size_t at = mesh.size() + 2;
    EXPECT_TRUE(hit >= at && hit + 2 <= at + keyword.size()) << keyword << " " << hit;
  }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryLevel, KeywordFilterTest, ::testing::ValuesIn(kScanLevels));

}  // namespace torvex
