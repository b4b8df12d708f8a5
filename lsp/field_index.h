// The index of a model's fields for navigation: each entry of the bulk
// data with its lines, the IDs its fields define and look up (read from
// the table of entries, model/entries.def), the case control commands
// that select a set, the sections and the subcases. Made from the texts
// the checks read, when first asked for after a change.
#ifndef TORVEX_LSP_FIELD_INDEX_H_
#define TORVEX_LSP_FIELD_INDEX_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/file_source.h"
#include "console/include_names.h"

namespace torvex::lsp {

/// The parts of a deck.
enum class Section : std::uint8_t { kExecutive, kCaseControl, kBulk };

/// A field of an entry (or the set ID of a case control command): its
/// file, line (from 0) and bytes in the line.
struct FieldPlace {
  std::uint32_t file = 0;
  std::int64_t line = 0;
  std::uint32_t begin = 0, end = 0;
  std::uint32_t entry = 0;  // index into entries()
};

/// An entry of the bulk data, a case control command that selects a set,
/// or a SUBCASE line.
struct IndexedEntry {
  std::string name;  // in capitals, without *
  std::uint32_t file = 0;
  std::int64_t first_line = 0, last_line = 0;  // from 0
  Section section = Section::kBulk;
  std::int64_t id = 0;  // its field 1 (a subcase's number), 0 when none
  bool subcase = false;
};

/// A data field read from an entry's lines.
struct ReadField {
  int number = 0;  // from 1; 0 for a case control command's set ID
  std::int64_t line = 0;
  std::uint32_t begin = 0, end = 0;            // the text, blanks left out
  std::uint32_t span_begin = 0, span_end = 0;  // the field's columns
  std::string text;                            // without blanks around it
};

/// What a field does with the ID it holds.
struct FieldRole {
  enum Kind { kNone, kDefines, kLooksUp } kind = kNone;
  std::vector<int> spaces;        // the ID spaces of model/entries.def
  std::string_view label;         // as the table names it
  std::string_view looked_up_in;  // the group's name, for a lookup
};

/// IDs written FIRST THRU LAST in an entry: one range, whatever its
/// length, with the fields of its two ends and of the word THRU.
struct IdRange {
  std::int64_t first = 0, last = 0;
  int first_number = 0, thru_number = 0, last_number = 0;  // field numbers
  FieldPlace first_place, thru_place, last_place;
  FieldRole role;  // of its first field: what the whole range does
};

/// A count of IDs made up to a cap: exact, or at least count.
struct CappedCount {
  std::int64_t count = 0;
  bool exact = true;
};

class FieldIndex {
 public:
  /// Reads the model of top (a normal path) as the solver reads it,
  /// INCLUDE statements followed with search, the files through source.
  void build(const std::string& top, const IncludeSearch& search, FileSource* source);

  const std::vector<std::string>& files() const { return files_; }
  const std::vector<IndexedEntry>& entries() const { return entries_; }
  /// The index of a file (normal path), or -1.
  int file_index(const std::string& path) const;

  /// The entry whose lines hold line of file, or -1.
  int entry_at(std::uint32_t file, std::int64_t line) const;
  /// The fields of an entry, read again from its lines; lines(file) gives
  /// a file's text.
  std::vector<ReadField> fields_of(int entry, std::string_view text) const;
  /// What field number of entry does (number 0: the command's set ID).
  FieldRole role(int entry, int number) const;

  /// The top deck's CEND and BEGIN BULK lines (from 0), -1 when none.
  std::int64_t cend_line() const { return cend_line_; }
  std::int64_t bulk_line() const { return bulk_line_; }

  /// The range that field number of entry is part of (its first field,
  /// its THRU or its last field), read from the entry's fields.
  std::optional<IdRange> range_of(int entry, const std::vector<ReadField>& fields,
                                  int number) const;

  /// The field that defines id in space (the first read; a range that
  /// defines it, such as SPOINT 1 THRU 50, counts), if any.
  std::optional<FieldPlace> definition(int space, std::int64_t id) const;
  /// The fields that look up id in space, ranges that hold it among them,
  /// in the order read.
  std::vector<FieldPlace> lookups(int space, std::int64_t id) const;

  /// The definitions of the IDs first to last of space, in the order read:
  /// the first of each ID, and each range that defines some of them; at
  /// most cap of them.
  std::vector<FieldPlace> definitions_in(int space, std::int64_t first, std::int64_t last,
                                         std::size_t cap) const;
  /// The fields and ranges that look up one of the IDs first to last of
  /// space, in the order read; at most cap of them.
  std::vector<FieldPlace> lookups_in(int space, std::int64_t first, std::int64_t last,
                                     std::size_t cap) const;
  /// How many of the IDs first to last of space are defined: exact, unless
  /// more than cap IDs defined one by one had to be counted.
  CappedCount defined_count(int space, std::int64_t first, std::int64_t last,
                            std::int64_t cap) const;
  /// How many fields and ranges look up one of the IDs first to last.
  std::size_t lookup_count(int space, std::int64_t first, std::int64_t last) const;

 private:
  // A field that defines or looks up an ID, kept small: a model has
  // millions of them.
  struct IdField {
    std::int64_t id = 0;
    std::uint32_t entry = 0;
    std::uint32_t line = 0;
    std::uint16_t begin = 0, end = 0;
    std::uint8_t space = 0;
    bool operator<(const IdField& other) const {
      return space != other.space ? space < other.space : id < other.id;
    }
  };
  // A range that defines or looks up IDs: kept as its two ends, never ID
  // by ID (a range may hold millions of IDs).
  struct RangeField {
    std::int64_t first = 0, last = 0;
    std::uint32_t entry = 0;
    std::uint32_t first_line = 0, thru_line = 0, last_line = 0;
    std::uint16_t first_begin = 0, first_end = 0, thru_begin = 0, thru_end = 0,
                  last_begin = 0, last_end = 0;
    std::uint8_t space = 0;
    bool operator<(const RangeField& other) const {
      return space != other.space ? space < other.space : first < other.first;
    }
  };
  // Ranges sorted by space and first ID, with, at each, the largest last
  // ID of its space up to there: the ranges that meet an ID or a span are
  // found walking back from the last that starts in time, and no further
  // than that largest last ID reaches.
  struct Ranges {
    std::vector<RangeField> list;
    std::vector<std::int64_t> reach;
    void sort();
    // The ranges of space that share an ID with first to last.
    std::vector<const RangeField*> meeting(int space, std::int64_t first,
                                           std::int64_t last) const;
  };
  void add(std::vector<IdField>* fields, int space, std::int64_t id,
           const FieldPlace& place);
  FieldPlace place_of(const IdField& field) const;
  // The fields (the first of each ID where first_of_each) and ranges that
  // hold one of the IDs first to last of space, in the order read; at most
  // cap of them.
  std::vector<FieldPlace> fields_in(const std::vector<IdField>& fields,
                                    const Ranges& ranges, bool first_of_each, int space,
                                    std::int64_t first, std::int64_t last,
                                    std::size_t cap) const;
  // The place that stands for id within a range: the end that holds it, or
  // the range written on one line, or its THRU.
  FieldPlace place_in(const RangeField& range, std::int64_t id) const;

  std::vector<std::string> files_;
  std::int64_t cend_line_ = -1, bulk_line_ = -1;
  std::vector<IndexedEntry> entries_;
  // By file: entries in order of their first line.
  std::vector<std::vector<std::uint32_t>> by_file_;
  // Sorted by space and ID once read, each in reading order.
  std::vector<IdField> definitions_, lookups_;
  Ranges defined_ranges_, looked_up_ranges_;
};

/// The field number of the first ID of a range whose THRU stands in field
/// number of the entry named name (upper case), or 0 when THRU there
/// makes no range.
int range_start(std::string_view name, int number);

/// The line (from 0) of text, without its line end; empty past the end.
std::string_view line_of(std::string_view text, std::int64_t line);

/// The lines of a text, found once.
class LineTable {
 public:
  explicit LineTable(std::string_view text);
  /// Line (from 0) without its line end; empty past the end.
  std::string_view line(std::int64_t number) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_FIELD_INDEX_H_
