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

  /// The field that defines id in space (the first read), if any.
  std::optional<FieldPlace> definition(int space, std::int64_t id) const;
  /// The fields that look up id in space, in the order read.
  std::vector<FieldPlace> lookups(int space, std::int64_t id) const;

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
  void add(std::vector<IdField>* fields, int space, std::int64_t id,
           const FieldPlace& place);
  FieldPlace place_of(const IdField& field) const;

  std::vector<std::string> files_;
  std::int64_t cend_line_ = -1, bulk_line_ = -1;
  std::vector<IndexedEntry> entries_;
  // By file: entries in order of their first line.
  std::vector<std::vector<std::uint32_t>> by_file_;
  // Sorted by space and ID once read, each in reading order.
  std::vector<IdField> definitions_, lookups_;
};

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
