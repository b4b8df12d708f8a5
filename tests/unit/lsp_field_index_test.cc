#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/include_names.h"
#include "lsp/field_index.h"
#include "lsp/model_files.h"
#include "lsp/text_edits.h"
#include "model/entry_table.h"

namespace torvex::lsp {
namespace {

// The index of a deck of bulk data held as an open text (never on disk).
struct Indexed {
  explicit Indexed(const std::string& bulk) {
    files.open_text(path, bulk);
    index.build(path, IncludeSearch(), &files);
  }
  const std::string path = normal_path("/torvex-field-index-test/deck.bdf");
  ModelFiles files;
  FieldIndex index;
};

int space(const char* name) { return model::EntryTable::get().space_of(name); }

// The lines (from 1) of places, and their first byte.
std::vector<std::string> where(const std::vector<FieldPlace>& places) {
  std::vector<std::string> out;
  for (const FieldPlace& place : places)
    out.push_back(std::to_string(place.line + 1) + ":" + std::to_string(place.begin));
  return out;
}

TEST(FieldIndex, ThruStartsARangeWhereTheTableSaysSo) {
  struct Case {
    const char* entry;
    int thru_field, start;
  } cases[] = {
      {"SPC1", 4, 3},    // G THRU G
      {"SPC1", 9, 8},    // on the continuation line
      {"SPOINT", 2, 1},  // a range that defines
      {"PLOAD4", 7, 2},  // the other form: EID1 ... THRU EID2
      {"PLOAD4", 8, 0},  // its last ID
      {"GRID", 2, 0},    // no THRU there
      {"NOSUCH", 2, 0},  // not in the table
  };
  for (const Case& c : cases)
    EXPECT_EQ(range_start(c.entry, c.thru_field), c.start) << c.entry << c.thru_field;
}

TEST(FieldIndex, ARangeIsOneRecordFoundFromAnyOfItsIds) {
  // A range of nearly 10^8 IDs, one written over two lines, one whose
  // last ID comes before its first (no range: its IDs are looked up as
  // written), and PLOAD4's other form.
  Indexed deck(
      "SPOINT  1000001 THRU    99999999\n"
      "SPC1    1       123456  1       2       3       4       5       101\n"
      "        THRU    120\n"
      "SPC1    2       123456  40      THRU    30\n"
      "PLOAD4  2       10      1.0                             THRU    12\n"
      "GRID    110             0.      0.      0.\n");
  const int grid = space("grid"), element = space("element");
  EXPECT_EQ(where(deck.index.lookups(grid, 110)), std::vector<std::string>{"3:8"});
  EXPECT_EQ(where(deck.index.lookups(grid, 101)), std::vector<std::string>{"2:64"});
  EXPECT_EQ(where(deck.index.lookups(grid, 120)), std::vector<std::string>{"3:16"});
  EXPECT_TRUE(deck.index.lookups(grid, 121).empty());
  EXPECT_EQ(where(deck.index.lookups(grid, 40)), std::vector<std::string>{"4:24"});
  EXPECT_EQ(where(deck.index.lookups(grid, 30)), std::vector<std::string>{"4:40"});
  EXPECT_TRUE(deck.index.lookups(grid, 35).empty());
  EXPECT_EQ(where(deck.index.lookups(element, 11)), std::vector<std::string>{"5:16"});
  EXPECT_EQ(where(deck.index.lookups(element, 12)), std::vector<std::string>{"5:64"});
  // The SPOINT range defines its IDs, not those around it.
  ASSERT_TRUE(deck.index.definition(grid, 50000000));
  EXPECT_EQ(deck.index.definition(grid, 50000000)->line, 0);
  EXPECT_FALSE(deck.index.definition(grid, 1000000));
  EXPECT_FALSE(deck.index.definition(grid, 100000000));
  const CappedCount all = deck.index.defined_count(grid, 1, 100000000, 1000);
  EXPECT_EQ(all.count, 99999999 - 1000001 + 1 + 1);  // and GRID 110
  EXPECT_TRUE(all.exact);
  EXPECT_EQ(deck.index.lookup_count(grid, 1, 1000000), 8u);  // 101 THRU 120 once
}

TEST(FieldIndex, IdsOfARangeAreCountedAndListedToTheCap) {
  // GRID 1 to 1500, GRID 7 twice, and ranges that define 1495 to 1510
  // twice over; SPC1 looks up 1 to 2000 and 5 once more.
  std::string bulk;
  for (int id = 1; id <= 1500; ++id)
    bulk += "GRID," + std::to_string(id) + ",,0.,0.,0.\n";
  bulk += "GRID,7,,1.,0.,0.\n";
  bulk += "SPOINT,1495,THRU,1505\nSPOINT,1500,THRU,1510\n";
  bulk += "SPC1,1,123456,1,THRU,2000\nSPC1,1,123456,5\n";
  Indexed deck(bulk);
  const int grid = space("grid");
  const CappedCount few = deck.index.defined_count(grid, 1, 2000, 2000);
  EXPECT_EQ(few.count, 1510);
  EXPECT_TRUE(few.exact);
  const CappedCount many = deck.index.defined_count(grid, 1, 2000, 1000);
  EXPECT_GE(many.count, 1000);
  EXPECT_FALSE(many.exact);
  // Each ID's first definition, each range once.
  EXPECT_EQ(deck.index.definitions_in(grid, 1, 2000, 5000).size(), 1502u);
  const std::vector<FieldPlace> first = deck.index.definitions_in(grid, 1, 2000, 1000);
  ASSERT_EQ(first.size(), 1000u);
  EXPECT_EQ(first.front().line, 0);
  EXPECT_EQ(first.back().line, 999);
  EXPECT_EQ(where(deck.index.definitions_in(grid, 1506, 1600, 1000)),
            std::vector<std::string>{"1503:7"});
  EXPECT_EQ(deck.index.lookups_in(grid, 1, 10, 1000).size(), 2u);
  EXPECT_EQ(deck.index.lookups_in(grid, 3000, 4000, 1000).size(), 0u);
  EXPECT_EQ(deck.index.lookup_count(grid, 1495, 1510), 1u);
}

}  // namespace
}  // namespace torvex::lsp
