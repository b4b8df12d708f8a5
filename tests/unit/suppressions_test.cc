// The suppression comments of a file and the lines of the entry each
// covers, as a table of small files.
#include "suppressions/suppressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_deck.h"

namespace torvex::suppressions {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  bool top;
  // Each suppression as "LINE:FIRST-LAST:CODES" ("file" for ignore-file).
  std::vector<std::string> expected;
};

std::string described(const Suppression& s) {
  std::string text = std::to_string(s.line) + ":";
  text += s.whole_file ? "file" : std::to_string(s.first) + "-" + std::to_string(s.last);
  text += ":";
  for (std::size_t i = 0; i < s.codes.size(); ++i) text += (i ? "," : "") + s.codes[i];
  return text;
}

TEST(SuppressionsTest, ParsesEachFormAndTheEntryItCovers) {
  const Case cases[] = {
      {"crlf_line_ends_and_a_continuation",
       "GRID    1       $ torvex: ignore E101\r\n+       1.\r\nGRID    2\r\n",
       false,
       {"1:1-2:E101"}},
      {"on_a_continuation_line_the_whole_entry",
       "CQUAD4  1\n*       2\n,3\n        4       $ torvex: ignore u001\nGRID    5\n",
       false,
       {"4:1-4:U001"}},
      {"comment_line_the_next_entry_past_blanks_and_comments",
       "$ torvex: ignore D002 E1\n\n$ note\nGRID    1\n+       2\nGRID    3\n",
       false,
       {"1:4-5:D002,E1"}},
      {"before_begin_bulk_each_line_alone",
       "SOL 111\nCEND\n  METHOD = 9 $ torvex: ignore S001\n  SPC = 2\nBEGIN BULK\n",
       true,
       {"3:3-3:S001"}},
      {"top_deck_without_begin_bulk_is_bulk_data",
       "GRID    1\n+       2 $ torvex: ignore E101\n",
       true,
       {"2:1-2:E101"}},
      {"ignore_file_anywhere",
       "GRID    1\n$torvex:ignore-file W002,W001\n",
       false,
       {"2:file:W002,W001"}},
      {"before_no_entry", "GRID    1\n$ torvex: ignore E101\n", false, {"2:0-0:E101"}},
      {"no_suppression_without_codes_or_after_other_words",
       "GRID 1 $ torvex: ignore\nGRID 2 $ torvex: ignored E101\nGRID 3 $ see torvex: "
       "ignore E101\nGRID 4 $ torvex: check E101\n",
       false,
       {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const Suppression& s : parse(c.bytes, c.top)) found.push_back(described(s));
    EXPECT_EQ(found, c.expected) << c.name;
  }
}

TEST(SuppressionsTest, MentionsOnlyTheLowerCaseMark) {
  EXPECT_TRUE(mentions("GRID 1 $ torvex: ignore E101"));
  EXPECT_FALSE(mentions("GRID 1 $ TORVEX: ignore E101"));
  EXPECT_FALSE(mentions("GRID 1 $ torvex ignore E101"));
}

TEST(SuppressionsTest, FindsTheMarkAcrossTheReadersBlocks) {
  // The mark's bytes on both sides of the first 1 MiB block, at each cut.
  const std::size_t block = std::size_t{1} << 20;
  for (std::size_t before = 0; before <= 7; ++before) {
    std::string bytes(block - before - 2, ' ');
    bytes.insert(0, "GRID    1\n");
    bytes.resize(block - before - 2, ' ');
    bytes += "$ torvex: ignore E101\n";
    testing::TempDeck deck(bytes);
    std::string read;
    ASSERT_TRUE(read_whole_file(deck.path(), &read)) << before;
    EXPECT_EQ(read.size(), bytes.size()) << before;
  }
  testing::TempDeck clean(std::string(3 * block, 'x'));
  std::string read = "left over";
  ASSERT_TRUE(read_whole_file(clean.path(), &read));
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(read_whole_file("/nonexistent/torvex-deck.nas", &read));
}

}  // namespace
}  // namespace torvex::suppressions
