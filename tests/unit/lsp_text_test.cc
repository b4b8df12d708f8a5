#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lsp/field_index.h"
#include "lsp/text_edits.h"

namespace torvex::lsp {
namespace {

TEST(OffsetOf, CountsUtf16UnitsAndStaysInItsLine) {
  // "é" is 2 bytes and 1 unit; "😀" 4 bytes and 2 units.
  const std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80z\r\nGRID\nlast";
  struct Case {
    Position at;
    std::size_t offset;
  } cases[] = {
      {{0, 0}, 0},   {{0, 1}, 1},    // after a
      {{0, 2}, 3},                   // after é
      {{0, 3}, 3},                   // inside the emoji: its start
      {{0, 4}, 7},                   // after the emoji
      {{0, 5}, 8},                   // after z
      {{0, 99}, 8},                  // past the line: before its CR LF
      {{1, 2}, 12},  {{1, 99}, 14},  // before the LF
      {{2, 4}, 19},                  // the last line, no line end
      {{9, 0}, 19},                  // past the last line: the end
      {{2, 99}, 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offset_of(text, c.at), c.offset) << c.at.line << ":" << c.at.character;
  }
}

TEST(OffsetOf, BytesThatAreNotUtf8CountOneUnitEach) {
  // A lone continuation byte and a lead byte cut short.
  const std::string_view text = "\x80x\xE2\x82y";
  EXPECT_EQ(offset_of(text, {0, 1}), 1u);
  EXPECT_EQ(offset_of(text, {0, 3}), 3u);
  EXPECT_EQ(offset_of(text, {0, 4}), 4u);
  EXPECT_EQ(utf16_length(text), 5);
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80\xC3\xA9"), 3);
}

TEST(PositionOf, IsTheInverseOfOffsetOf) {
  const std::string_view text = "x\xF0\x9F\x98\x80y\nz\n";
  for (std::size_t offset : {0u, 1u, 5u, 6u, 7u, 8u, 9u}) {
    const Position at = position_of(text, offset);
    EXPECT_EQ(offset_of(text, at), offset) << offset;
  }
}

TEST(ApplyEdit, ReplacesARangeAcrossLines) {
  struct Case {
    std::string text;
    Position start, end;
    std::string_view replacement;
    std::string_view result;
  } cases[] = {
      {"GRID 1\nGRID 2\n", {0, 5}, {1, 6}, "9", "GRID 9\n"},
      {"ab\n", {0, 1}, {0, 1}, "X", "aXb\n"},
      {"ab\n", {1, 0}, {1, 0}, "c\n", "ab\nc\n"},  // at the end
      {"ab\n", {0, 2}, {0, 0}, "X", "abX\n"},      // end before start
      {"\xF0\x9F\x98\x80"
       "b",
       {0, 2},
       {0, 3},
       "c",
       "\xF0\x9F\x98\x80"
       "c"},
  };
  for (Case& c : cases) {
    HeldText text;
    text.assign(c.text);
    apply_edit(&text, c.start, c.end, c.replacement);
    EXPECT_EQ(text.view(), c.result);
  }
}

TEST(Uris, PathsAndFileUrisBothWays) {
  EXPECT_EQ(path_of_uri("file:///work/a%20b/deck.nas"), "/work/a b/deck.nas");
  EXPECT_EQ(path_of_uri("file://localhost/work/x.nas"), "/work/x.nas");
  EXPECT_EQ(path_of_uri("untitled:Untitled-1"), "");
  EXPECT_EQ(uri_of_path("/work/a b/d\xC3\xA9.nas"), "file:///work/a%20b/d%C3%A9.nas");
  EXPECT_EQ(path_of_uri(uri_of_path("/w/#1 [x].nas")), "/w/#1 [x].nas");
  EXPECT_EQ(normal_path("/w/inc/../a/./b.nas"), "/w/a/b.nas");
}

TEST(LineTable, LinesWithoutTheirEnds) {
  const LineTable lines("a\r\nbc\n\nd");
  EXPECT_EQ(lines.line(0), "a");
  EXPECT_EQ(lines.line(1), "bc");
  EXPECT_EQ(lines.line(2), "");
  EXPECT_EQ(lines.line(3), "d");
  EXPECT_EQ(lines.line(4), "");
  EXPECT_EQ(line_of("a\r\nbc\n\nd", 1), "bc");
}

}  // namespace
}  // namespace torvex::lsp
