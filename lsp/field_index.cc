/*
 * Indexes the ID-carrying fields of a deck and its included files so that definitions and lookups
 * of an ID can be found and counted. build reads the deck through IncludingDeck line by line and
 * follows it from executive control through case control into bulk data. It records each entry's
 * file and line span in entries_ and by_file_, and stores each ID field as an IdField in
 * definitions_ or lookups_, according to the role the EntryTable gives that field. A first ID
 * followed by THRU and a last ID is moved out of those vectors into defined_ranges_ or
 * looked_up_ranges_. Once build has sorted everything, the queries binary-search by space and ID,
 * merge in overlapping ranges and return FieldPlace values in read order, while fields_of and
 * range_of re-read an entry's fields from the text with build's numbering.
 */
#include "lsp/field_index.h"

#include <algorithm>
#include <array>

#include "checker/bulk_fields.h"
#include "console/including_deck.h"
#include "lsp/text_edits.h"
#include "model/case_commands.h"
#include "model/entry_table.h"

namespace torvex::lsp {
namespace {

// Uppercases ASCII letters only; every other byte, including non-ASCII ones, passes through
// unchanged.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Strips any run of trailing CR and LF bytes, so both "\n" and "\r\n" endings go; trailing blanks
// are kept.
std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  return line;
}

// The first word of a line, in capitals.
std::string first_word(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t end = start;
  // The word also ends at '=' or ',', so "SPC=3" gives "SPC" and "GRID,1" gives "GRID"; a blank or
  // empty line yields an empty string.
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '=' &&
         line[end] != ',' && line[end] != '\r' && line[end] != '\n') {
    ++end;
  }
  return upper(line.substr(start, end - start));
}

// The byte of line at which the column (tabs expanded to multiples of 8)
// starts.
std::uint32_t byte_of_column(std::string_view line, std::size_t column) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (at >= column) return static_cast<std::uint32_t>(i);
    // at is the display column reached before byte i, and a tab jumps to the next multiple of 8.
    // For "\tAB", column 8 maps to byte 1 ('A') and column 9 to byte 2; a column past the end
    // gives line.size().
    at = line[i] == '\t' ? (at / 8 + 1) * 8 : at + 1;
  }
  return static_cast<std::uint32_t>(line.size());
}

// The data fields of one line of an entry, numbered from *next_number.
void read_line_fields(std::string_view line, std::int64_t line_number, int* next_number,
                      std::vector<ReadField>* out) {
  // read_bulk_line may hand back fields as views into the line itself or into this column buffer,
  // so the buffer must live until the fields are mapped back to line bytes below.
  std::array<char, kColumnBytes> columns;
  BulkLine bulk;
  read_bulk_line(line, columns, &bulk);
  if (bulk.kind == BulkLine::Kind::kNothing) return;
  for (int j = 0; j < bulk.count; ++j) {
    std::string_view field = bulk.fields[static_cast<std::size_t>(j)];
    std::uint32_t begin = 0, end = 0;
    // A field viewing the line maps straight to its bytes; one viewing the column buffer is mapped
    // through byte_of_column from its column offset; a field in neither keeps begin = end = 0 and
    // empty text.
    if (field.data() >= line.data() && field.data() <= line.data() + line.size()) {
      begin = static_cast<std::uint32_t>(field.data() - line.data());
      end = begin + static_cast<std::uint32_t>(field.size());
    } else if (field.data() >= columns.data() &&
               field.data() <= columns.data() + columns.size()) {
      const std::size_t column = static_cast<std::size_t>(field.data() - columns.data());
      begin = byte_of_column(line, column);
      end = byte_of_column(line, column + field.size());
    }
    // The span keeps the whole slot with its padding, while begin..end is narrowed to the field's
    // text.
    const std::uint32_t span_begin = begin, span_end = end;
    // The field's text without the blanks around it.
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    ReadField read;
    // Numbers are 1-based and run on across continuation lines. Numbering advances by the line's
    // capacity, not its field count, so with capacity 8 a continuation's first field is 9 even if
    // the line before held three fields.
    read.number = *next_number + j + 1;
    read.line = line_number;
    read.begin = begin;
    read.end = end;
    read.span_begin = span_begin;
    read.span_end = span_end;
    read.text = std::string(line.substr(begin, end - begin));
    out->push_back(std::move(read));
  }
  *next_number += bulk.capacity;
}

// Whether a field holds the word THRU.
bool is_thru(std::string_view text) {
  // Compares case-insensitively by setting bit 0x20 on each byte, so "THRU", "thru" and "Thru" all
  // match; the text must already be trimmed of blanks.
  return text.size() == 4 && (text[0] | 0x20) == 't' && (text[1] | 0x20) == 'h' &&
         (text[2] | 0x20) == 'r' && (text[3] | 0x20) == 'u';
}

// Marks a record that became part of a range.
constexpr std::uint32_t kDropped = 0xFFFFFFFF;

// Places are sorted into the order read.
void sort_read_order(std::vector<FieldPlace>* places) {
  // Entry indices grow in read order across all files, so ordering by entry, then line, then byte
  // gives the order in which the fields were read.
  std::sort(places->begin(), places->end(), [](const FieldPlace& a, const FieldPlace& b) {
    if (a.entry != b.entry) return a.entry < b.entry;
    if (a.line != b.line) return a.line < b.line;
    return a.begin < b.begin;
  });
}

}  // namespace

// Gives the number of the field that starts the range a THRU in field number would close, or 0
// when no range is possible. That is the spec's thru_from if it lies before number, else number -
// 1 when THRU is allowed and number > 1; an unknown entry or field also gives 0.
int range_start(std::string_view name, int number) {
  const model::EntryTable& table = model::EntryTable::get();
  const int row = table.find(name);
  if (row < 0) return 0;
  const model::FieldSpec* layout = table.entry(row).field(number);
  if (layout == nullptr) return 0;
  if (layout->thru_from > 0 && layout->thru_from < number) return layout->thru_from;
  return layout->thru_allowed && number > 1 ? number - 1 : 0;
}

std::string_view line_of(std::string_view text, std::int64_t line) {
  std::size_t start = 0;
  for (std::int64_t i = 0; i < line; ++i) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) return {};
    start = newline + 1;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  return without_line_end(text.substr(start, end - start));
}

// starts_ holds the byte offset where each line starts: 0, then one past every '\n', so a text
// ending in '\n' has a final empty line. text_ is only a view, so the text must outlive the table.
LineTable::LineTable(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at)
    starts_.push_back(at + 1);
}

// A number out of range gives an empty view, and the last line runs to the end of the text.
std::string_view LineTable::line(std::int64_t number) const {
  if (number < 0 || static_cast<std::size_t>(number) >= starts_.size()) return {};
  const std::size_t start = starts_[static_cast<std::size_t>(number)];
  const std::size_t end = static_cast<std::size_t>(number) + 1 < starts_.size()
                              ? starts_[static_cast<std::size_t>(number) + 1]
                              : text_.size();
  return without_line_end(text_.substr(start, end - start));
}

// Linear search of files_ by exact path, giving -1 when absent; index 0 is the top file given to
// build.
int FieldIndex::file_index(const std::string& path) const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i] == path) return static_cast<int>(i);
  }
  return -1;
}

void FieldIndex::build(const std::string& top, const IncludeSearch& search,
                       FileSource* source) {
  const model::EntryTable& table = model::EntryTable::get();
  // files_ and by_file_ restart with only the top file at index 0, and every other table is
  // emptied, so build can run again on a changed deck.
  files_.assign(1, top);
  entries_.clear();
  by_file_.assign(1, {});
  definitions_.clear();
  lookups_.clear();
  cend_line_ = bulk_line_ = -1;
  IncludingDeck deck(search);
  deck.read_from(source);
  std::string reason;
  // If the top file cannot be opened, the index keeps only that file and nothing else.
  if (!deck.open(top, &reason)) return;
  deck.count_lines(true);
  // A deck with neither CEND nor BEGIN BULK is bulk data alone (an
  // included file checked by itself); otherwise it starts with the
  // executive control.
  Section section = Section::kBulk;
  {
    std::string_view line;
    while (deck.next_line(&line)) {
      const std::string word = first_word(line);
      // This first pass only picks the starting section; rewind lets the main loop read the deck
      // again from its start.
      if (word == "CEND" || word == "BEGIN") {
        section = Section::kExecutive;
        break;
      }
    }
    deck.rewind();
  }
  // Maps normalised include paths to their indexes in files_, so a file included more than once
  // keeps a single number.
  std::map<std::string, std::uint32_t, std::less<>> file_numbers{{top, 0}};
  // The bulk entry being read: its index and the next field number.
  int open_entry = -1;
  int next_number = 0;
  // Its fields that hold an ID, with where their records went, and the
  // one of them that a THRU read makes the first of a range (-1 none).
  struct OpenIdField {
    int number = 0;
    std::int64_t id = 0;
    bool defines = false;
    std::size_t at = 0, count = 0;  // records in definitions_ or lookups_
  };
  std::vector<OpenIdField> open_ids;
  // thru_of indexes open_ids; thru_number and thru_place hold the THRU's field number and position
  // until the next field settles whether a range forms.
  int thru_of = -1, thru_number = 0;
  FieldPlace thru_place;
  bool any_dropped = false;
  std::uint32_t open_file = 0;
  std::string_view line;
  while (deck.next_line(&line)) {
    if (!deck.line_starts_physical_line()) continue;
    const Place at = deck.place();
    std::uint32_t file = 0;
    if (!at.file.empty()) {
      const std::string path = normal_path(at.file);
      auto found = file_numbers.find(path);
      if (found == file_numbers.end()) {
        found =
            file_numbers.emplace(path, static_cast<std::uint32_t>(files_.size())).first;
        files_.push_back(path);
        by_file_.emplace_back();
      }
      file = found->second;
    }
    // Deck places count lines from 1, while the index stores them from 0.
    const std::int64_t line_number = at.line - 1;
    // A continuation must not join an entry from another file, so switching files closes the open
    // entry.
    if (file != open_file) open_entry = -1;
    open_file = file;
    const std::string_view content = line_content(line);
    const std::string word = first_word(content);
    // INCLUDE also closes the open entry, so lines after it cannot continue an entry from before
    // it.
    if (word == "INCLUDE") {
      open_entry = -1;
      continue;
    }
    if (section == Section::kExecutive) {
      if (word == "CEND") {
        section = Section::kCaseControl;
        // cend_line_ and bulk_line_ record only the top file's markers, and stay -1 when the
        // marker is missing.
        if (file == 0) cend_line_ = line_number;
      }
      continue;
    }
    if (section == Section::kCaseControl) {
      if (word == "BEGIN") {
        section = Section::kBulk;
        if (file == 0) bulk_line_ = line_number;
        continue;
      }
      IndexedEntry entry;
      entry.file = file;
      entry.first_line = entry.last_line = line_number;
      entry.section = Section::kCaseControl;
      if (word == "SUBCASE") {
        entry.name = word;
        entry.subcase = true;
        // A SUBCASE entry takes its ID from the first run of digits on the line, 0 if there is
        // none, and adds no lookup.
        const std::size_t digits = content.find_first_of("0123456789");
        if (digits != std::string_view::npos)
          entry.id = integer_field(content.substr(digits)).value_or(0);
        by_file_[file].push_back(static_cast<std::uint32_t>(entries_.size()));
        entries_.push_back(std::move(entry));
        continue;
      }
      std::int64_t id = 0;
      const int command = model::case_command(content, &id);
      // A line that case_command does not recognise makes no entry.
      if (command < 0) continue;
      entry.name =
          std::string(model::kCaseCommands[static_cast<std::size_t>(command)].name);
      entry.id = id;
      FieldPlace place;
      place.file = file;
      place.line = line_number;
      // The place covers the digits starting after '=' and its blanks; for "SPC = 12" that is
      // bytes 6..8.
      const std::size_t equals = content.find('=');
      const std::size_t start = content.find_first_not_of(" \t", equals + 1);
      place.begin =
          static_cast<std::uint32_t>(start == std::string_view::npos ? 0 : start);
      std::size_t stop = place.begin;
      while (stop < content.size() && content[stop] >= '0' && content[stop] <= '9')
        ++stop;
      place.end = static_cast<std::uint32_t>(stop);
      place.entry = static_cast<std::uint32_t>(entries_.size());
      // The entry is not in entries_ yet, so role is given -1 - command, which names the command
      // by its kCaseCommands index; the ID is added once for each space the command looks up in.
      for (int space : role(-1 - command, 0).spaces) add(&lookups_, space, id, place);
      by_file_[file].push_back(place.entry);
      entries_.push_back(std::move(entry));
      continue;
    }
    // Bulk data.
    std::array<char, kColumnBytes> columns;
    BulkLine bulk;
    read_bulk_line(line, columns, &bulk);
    if (bulk.kind == BulkLine::Kind::kNothing) continue;
    std::vector<ReadField> fields;
    // A continuation extends the open entry's line span; with no entry open it is ignored.
    if (bulk.kind == BulkLine::Kind::kContinuation) {
      if (open_entry < 0) continue;
      entries_[static_cast<std::size_t>(open_entry)].last_line = line_number;
    } else {
      const std::string name = upper(bulk.name);
      // ENDDATA and a further BEGIN close the open entry without indexing anything.
      if (name == "ENDDATA" || name == "BEGIN") {
        open_entry = -1;
        continue;
      }
      IndexedEntry entry;
      entry.name = name;
      entry.file = file;
      entry.first_line = entry.last_line = line_number;
      // The entry's ID is its first field read as an integer, or 0 when that field is absent or
      // not an integer.
      entry.id = integer_field(bulk.count > 0 ? bulk.fields[0] : "").value_or(0);
      open_entry = static_cast<int>(entries_.size());
      by_file_[file].push_back(static_cast<std::uint32_t>(open_entry));
      entries_.push_back(std::move(entry));
      // A new entry restarts field numbering and forgets the previous entry's ID fields and any
      // pending THRU.
      next_number = 0;
      open_ids.clear();
      thru_of = -1;
    }
    // An entry the table does not know is listed but its fields are not indexed; next_number still
    // advances, so numbering stays in step with its continuations.
    if (table.find(entries_[static_cast<std::size_t>(open_entry)].name) < 0) {
      next_number += bulk.capacity;
      continue;
    }
    read_line_fields(line, line_number, &next_number, &fields);
    for (const ReadField& field : fields) {
      FieldPlace place{file, field.line, field.begin, field.end,
                       static_cast<std::uint32_t>(open_entry)};
      // Only the field numbered thru_number + 1 can close the range. Any later field clears the
      // pending THRU and is then handled as an ordinary field.
      if (thru_of >= 0 && field.number > thru_number) {
        // The field after a THRU: the range's last ID, or no range.
        const OpenIdField start = open_ids[static_cast<std::size_t>(thru_of)];
        thru_of = -1;
        const std::optional<std::int64_t> last =
            field.number == thru_number + 1 ? integer_field(field.text) : std::nullopt;
        // With "1 THRU 10" the records of 1 become the range 1..10. A last ID below the first
        // makes no range: the first ID stays indexed alone and this field is indexed as usual.
        if (last && *last >= start.id) {
          // The first ID's records become the range's.
          std::vector<IdField>& points = start.defines ? definitions_ : lookups_;
          Ranges& ranges = start.defines ? defined_ranges_ : looked_up_ranges_;
          // start.at and start.count name the records that the first ID added, one per space. Each
          // is copied into a RangeField and marked kDropped, to be erased once the loop ends;
          // positions are narrowed to 16 and 32 bits.
          for (std::size_t i = start.at; i < start.at + start.count; ++i) {
            IdField& first = points[i];
            RangeField range;
            range.first = start.id;
            range.last = *last;
            range.entry = first.entry;
            range.first_line = first.line;
            range.first_begin = first.begin;
            range.first_end = first.end;
            range.thru_line = static_cast<std::uint32_t>(thru_place.line);
            range.thru_begin = static_cast<std::uint16_t>(thru_place.begin);
            range.thru_end = static_cast<std::uint16_t>(thru_place.end);
            range.last_line = static_cast<std::uint32_t>(field.line);
            range.last_begin = static_cast<std::uint16_t>(field.begin);
            range.last_end = static_cast<std::uint16_t>(field.end);
            range.space = first.space;
            ranges.list.push_back(range);
            first.entry = kDropped;
          }
          any_dropped = true;
          // The last ID belongs to the range, so it gets no record of its own.
          continue;
        }
      }
      if (is_thru(field.text)) {
        // The THRU is paired with the latest ID field whose number range_start names; if there is
        // none, or from is 0, no range is pending. The THRU field itself is never indexed.
        const int from = range_start(entries_[static_cast<std::size_t>(open_entry)].name,
                                     field.number);
        for (std::size_t i = open_ids.size(); from > 0 && i-- > 0;) {
          if (open_ids[i].number != from) continue;
          thru_of = static_cast<int>(i);
          thru_number = field.number;
          thru_place = place;
          break;
        }
        continue;
      }
      const FieldRole what = role(open_entry, field.number);
      if (what.kind == FieldRole::kNone) continue;
      const std::optional<std::int64_t> id = integer_field(field.text);
      // Only positive integer IDs are indexed; blanks, zero, negatives and non-numbers are
      // skipped.
      if (!id || *id <= 0) continue;
      std::vector<IdField>* target =
          what.kind == FieldRole::kDefines ? &definitions_ : &lookups_;
      // Notes where this field's records will start in target and how many there will be, so a
      // later THRU can turn them into a range.
      open_ids.push_back({field.number, *id, what.kind == FieldRole::kDefines,
                          target->size(), what.spaces.size()});
      for (int space : what.spaces) add(target, space, *id, place);
    }
  }
  // Dropped records are erased before sorting, so the sorted vectors hold single IDs only.
  if (any_dropped) {
    auto dropped = [](const IdField& field) { return field.entry == kDropped; };
    std::erase_if(definitions_, dropped);
    std::erase_if(lookups_, dropped);
  }
  // Stable: of the fields of one ID, the first read comes first.
  std::stable_sort(definitions_.begin(), definitions_.end());
  std::stable_sort(lookups_.begin(), lookups_.end());
  // Sorting the ranges also builds their reach, which meeting relies on.
  defined_ranges_.sort();
  looked_up_ranges_.sort();
}

// reach[i] is the highest last among list[0..i] within list[i]'s space, restarting at each new
// space; ranges 1..5, 3..4 and 10..20 in one space give reach 5, 5, 20. It must be rebuilt after
// any change to list.
void FieldIndex::Ranges::sort() {
  std::stable_sort(list.begin(), list.end());
  reach.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    reach[i] = i > 0 && list[i - 1].space == list[i].space
                   ? std::max(reach[i - 1], list[i].last)
                   : list[i].last;
  }
}

// Returns the ranges of space that overlap first..last, in list order. upper_bound finds the first
// range whose (space, first) is past (space, last); the scan walks back from there and stops at
// another space or at a reach below first. With the ranges above, meeting(space, 4, 12) yields all
// three, while meeting(space, 7, 8) stops at 3..4 (reach 5) and yields none.
std::vector<const FieldIndex::RangeField*> FieldIndex::Ranges::meeting(
    int space, std::int64_t first, std::int64_t last) const {
  std::vector<const RangeField*> found;
  // The space is compared as the 8-bit value that RangeField::space holds.
  const auto key = static_cast<std::uint8_t>(space);
  // Past the last range of the space that starts at or before last.
  auto after = std::upper_bound(
      list.begin(), list.end(), std::pair(key, last),
      [](const std::pair<std::uint8_t, std::int64_t>& at, const RangeField& range) {
        return at.first != range.space ? at.first < range.space : at.second < range.first;
      });
  for (auto i = static_cast<std::size_t>(after - list.begin()); i-- > 0;) {
    if (list[i].space != key || reach[i] < first) break;
    if (list[i].last >= first) found.push_back(&list[i]);
  }
  // The backward scan collected the ranges in reverse, so reversing restores ascending order.
  std::reverse(found.begin(), found.end());
  return found;
}

// Appends one record without keeping order; build sorts the vectors once, before any query. The
// space is narrowed to 8 bits.
void FieldIndex::add(std::vector<IdField>* fields, int space, std::int64_t id,
                     const FieldPlace& place) {
  IdField field;
  field.id = id;
  field.entry = place.entry;
  field.line = static_cast<std::uint32_t>(place.line);
  // A field stands within a line's first kMaxLineBytes bytes, or near.
  field.begin = static_cast<std::uint16_t>(std::min<std::uint32_t>(place.begin, 0xFFFF));
  field.end = static_cast<std::uint16_t>(std::min<std::uint32_t>(place.end, 0xFFFF));
  field.space = static_cast<std::uint8_t>(space);
  fields->push_back(field);
}

// The file is not kept per record; it comes from the record's entry.
FieldPlace FieldIndex::place_of(const IdField& field) const {
  return FieldPlace{entries_[field.entry].file, field.line, field.begin, field.end,
                    field.entry};
}

// Tells what field number of entry does with IDs. A negative entry names case control command -1 -
// entry; a case control entry in entries_ is matched by name in kCaseCommands (the last match
// wins), with number ignored; other entries look up the field in EntryTable.
FieldRole FieldIndex::role(int entry, int number) const {
  const model::EntryTable& table = model::EntryTable::get();
  FieldRole what;
  // A case control command, by its number in kCaseCommands.
  const int command =
      entry < 0 ? -1 - entry
      : entries_[static_cast<std::size_t>(entry)].section == Section::kCaseControl ? -2
                                                                                   : -1;
  if (command >= 0 || command == -2) {
    int index = command;
    if (command == -2) {
      const std::string& name = entries_[static_cast<std::size_t>(entry)].name;
      index = -1;
      for (std::size_t i = 0; i < model::kCaseCommands.size(); ++i) {
        if (model::kCaseCommands[i].name == name) index = static_cast<int>(i);
      }
      if (index < 0) return what;
    }
    // A case command looks up a "set ID" in each of its spaces that EntryTable knows by name;
    // empty and unknown space names are skipped.
    const model::CaseCommand& c = model::kCaseCommands[static_cast<std::size_t>(index)];
    what.kind = FieldRole::kLooksUp;
    what.label = "set ID";
    what.looked_up_in = c.wanted;
    for (std::string_view space : c.spaces) {
      if (space.empty()) continue;
      const int found = table.space_of(space);
      if (found >= 0) what.spaces.push_back(found);
    }
    return what;
  }
  const int row = table.find(entries_[static_cast<std::size_t>(entry)].name);
  if (row < 0) return what;
  const model::FieldSpec* field = table.entry(row).field(number);
  if (field == nullptr) return what;
  // A defining field gives its own space; a lookup field gives its group's space and name. Any
  // other field returns kNone with only the label set.
  what.label = field->label;
  if (field->kind == model::FieldKind::kDefine) {
    what.kind = FieldRole::kDefines;
    what.spaces.push_back(field->space_or_group);
  } else if (field->kind == model::FieldKind::kLookUp) {
    what.kind = FieldRole::kLooksUp;
    const model::GroupSpec& group = table.group(field->space_or_group);
    what.spaces.push_back(group.space);
    what.looked_up_in = group.name;
  }
  return what;
}

int FieldIndex::entry_at(std::uint32_t file, std::int64_t line) const {
  if (file >= by_file_.size()) return -1;
  const std::vector<std::uint32_t>& list = by_file_[file];
  auto after = std::upper_bound(list.begin(), list.end(), line,
                                [&](std::int64_t at, std::uint32_t entry) {
                                  return at < entries_[entry].first_line;
                                });
  if (after == list.begin()) return -1;
  const std::uint32_t entry = *(after - 1);
  return line <= entries_[entry].last_line ? static_cast<int>(entry) : -1;
}

// Re-reads an entry's fields from text instead of storing them, taking the entry's recorded lines
// as lines of text. A SUBCASE has no fields, and a case command line without '=' has none; other
// case control lines give one unnumbered field of the digits after '='.
std::vector<ReadField> FieldIndex::fields_of(int entry, std::string_view text) const {
  const IndexedEntry& e = entries_[static_cast<std::size_t>(entry)];
  std::vector<ReadField> fields;
  if (e.section == Section::kCaseControl) {
    if (e.subcase) return fields;
    const std::string_view line = line_of(text, e.first_line);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fields;
    ReadField read;
    read.line = e.first_line;
    std::size_t start = line.find_first_not_of(" \t", equals + 1);
    // When nothing follows '=', the field is empty and sits at the line's end.
    if (start == std::string_view::npos) start = line.size();
    std::size_t stop = start;
    while (stop < line.size() && line[stop] >= '0' && line[stop] <= '9') ++stop;
    read.begin = read.span_begin = static_cast<std::uint32_t>(start);
    read.end = read.span_end = static_cast<std::uint32_t>(stop);
    read.text = std::string(line.substr(start, stop - start));
    fields.push_back(std::move(read));
    return fields;
  }
  // Bulk entries read every line first_line..last_line with the numbering build used, so the
  // numbers agree with role and range_start.
  int next_number = 0;
  for (std::int64_t at = e.first_line; at <= e.last_line; ++at) {
    read_line_fields(line_of(text, at), at, &next_number, &fields);
  }
  return fields;
}

// Gives where id shows within a range: the first or last field when id equals that end. Otherwise
// it is the span from the first ID to the last when they share a line (id 5 in "1 THRU 10"), or
// else the THRU word.
FieldPlace FieldIndex::place_in(const RangeField& range, std::int64_t id) const {
  const std::uint32_t file = entries_[range.entry].file;
  if (id == range.first)
    return FieldPlace{file, range.first_line, range.first_begin, range.first_end,
                      range.entry};
  if (id == range.last)
    return FieldPlace{file, range.last_line, range.last_begin, range.last_end,
                      range.entry};
  if (range.first_line == range.last_line)
    return FieldPlace{file, range.first_line, range.first_begin, range.last_end,
                      range.entry};
  return FieldPlace{file, range.thru_line, range.thru_begin, range.thru_end, range.entry};
}

// Finds the THRU range that field number belongs to, as first ID, THRU or last ID. The tries run
// in order: the field itself is THRU, then the next field is, then the previous one is. A try
// counts only if range_start names a read start field, the last field was read, the field is one
// of the three, first > 0, last >= first, and the start field has a role.
std::optional<IdRange> FieldIndex::range_of(int entry,
                                            const std::vector<ReadField>& fields,
                                            int number) const {
  const IndexedEntry& e = entries_[static_cast<std::size_t>(entry)];
  if (e.section != Section::kBulk) return std::nullopt;
  auto numbered = [&](int wanted) -> const ReadField* {
    for (const ReadField& field : fields) {
      if (field.number == wanted) return &field;
    }
    return nullptr;
  };
  auto place = [&](const ReadField& field) {
    return FieldPlace{e.file, field.line, field.begin, field.end,
                      static_cast<std::uint32_t>(entry)};
  };
  // The THRU nearest: in the field, or the one after or before it.
  for (int thru : {number, number + 1, number - 1}) {
    const ReadField* word = numbered(thru);
    if (word == nullptr || !is_thru(word->text)) continue;
    const int from = range_start(e.name, thru);
    const ReadField* start = from > 0 ? numbered(from) : nullptr;
    const ReadField* end = numbered(thru + 1);
    if (start == nullptr || end == nullptr) continue;
    if (number != from && number != thru && number != thru + 1) continue;
    const std::optional<std::int64_t> first = integer_field(start->text);
    const std::optional<std::int64_t> last = integer_field(end->text);
    if (!first || !last || *first <= 0 || *last < *first) continue;
    IdRange range;
    range.role = role(entry, from);
    if (range.role.kind == FieldRole::kNone) continue;
    range.first = *first;
    range.last = *last;
    range.first_number = from;
    range.thru_number = thru;
    range.last_number = thru + 1;
    range.first_place = place(*start);
    range.thru_place = place(*word);
    range.last_place = place(*end);
    return range;
  }
  // PLOAD4's range starts far from its THRU: the field whose THRU names it.
  for (const ReadField& word : fields) {
    if (word.number <= number + 1 || !is_thru(word.text)) continue;
    if (range_start(e.name, word.number) != number) continue;
    return range_of(entry, fields, word.number);
  }
  return std::nullopt;
}

// lower_bound finds the first-read single definition, thanks to the stable sort. A range read in
// an earlier entry replaces it, so the result is the earliest definition of id by entry, or
// nullopt.
std::optional<FieldPlace> FieldIndex::definition(int space, std::int64_t id) const {
  IdField key;
  key.space = static_cast<std::uint8_t>(space);
  key.id = id;
  std::optional<FieldPlace> first;
  auto found = std::lower_bound(definitions_.begin(), definitions_.end(), key);
  if (found != definitions_.end() && found->space == key.space && found->id == id)
    first = place_of(*found);
  // A range that defines it, read before.
  for (const RangeField* range : defined_ranges_.meeting(space, id, id)) {
    if (!first || range->entry < first->entry) first = place_in(*range, id);
  }
  return first;
}

// The single records are already in read order because of the stable sort, so the list is
// re-sorted only when ranges add places.
std::vector<FieldPlace> FieldIndex::lookups(int space, std::int64_t id) const {
  IdField key;
  key.space = static_cast<std::uint8_t>(space);
  key.id = id;
  std::vector<FieldPlace> found;
  auto [from, to] = std::equal_range(lookups_.begin(), lookups_.end(), key);
  for (auto at = from; at != to; ++at) found.push_back(place_of(*at));
  const std::vector<const RangeField*> ranges = looked_up_ranges_.meeting(space, id, id);
  if (ranges.empty()) return found;
  for (const RangeField* range : ranges) found.push_back(place_in(*range, id));
  sort_read_order(&found);
  return found;
}

// The low and high keys make lower_bound and upper_bound cover every record of space with first <=
// id <= last. first_of_each keeps only each ID's first record, the earliest read. Singles stop at
// cap, and ranges are added until the list holds 2 * cap. A range starting before first is placed
// as for ID first, and the list is then sorted into read order and cut to cap.
std::vector<FieldPlace> FieldIndex::fields_in(const std::vector<IdField>& fields,
                                              const Ranges& ranges, bool first_of_each,
                                              int space, std::int64_t first,
                                              std::int64_t last, std::size_t cap) const {
  std::vector<FieldPlace> found;
  IdField low, high;
  low.space = high.space = static_cast<std::uint8_t>(space);
  low.id = first;
  high.id = last;
  auto from = std::lower_bound(fields.begin(), fields.end(), low);
  auto to = std::upper_bound(fields.begin(), fields.end(), high);
  for (auto at = from; at != to && found.size() < cap; ++at) {
    if (!first_of_each || at == from || (at - 1)->id != at->id)
      found.push_back(place_of(*at));
  }
  for (const RangeField* range : ranges.meeting(space, first, last)) {
    if (found.size() >= 2 * cap) break;
    found.push_back(place_in(*range, std::max(first, range->first)));
  }
  sort_read_order(&found);
  if (found.size() > cap) found.resize(cap);
  return found;
}

// Up to cap places of the IDs first..last that are defined, singles and ranges alike, in read
// order.
std::vector<FieldPlace> FieldIndex::definitions_in(int space, std::int64_t first,
                                                   std::int64_t last,
                                                   std::size_t cap) const {
  // The first definition of each ID.
  return fields_in(definitions_, defined_ranges_, true, space, first, last, cap);
}

// Like definitions_in, but every lookup record of each ID is kept.
std::vector<FieldPlace> FieldIndex::lookups_in(int space, std::int64_t first,
                                               std::int64_t last, std::size_t cap) const {
  return fields_in(lookups_, looked_up_ranges_, false, space, first, last, cap);
}

CappedCount FieldIndex::defined_count(int space, std::int64_t first, std::int64_t last,
                                      std::int64_t cap) const {
  CappedCount counted;
  // The spans that ranges define, clipped to first..last and joined.
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  for (const RangeField* range : defined_ranges_.meeting(space, first, last))
    spans.emplace_back(std::max(first, range->first), std::min(last, range->last));
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<std::int64_t, std::int64_t>> joined;
  for (const auto& span : spans) {
    if (!joined.empty() && span.first <= joined.back().second + 1) {
      joined.back().second = std::max(joined.back().second, span.second);
    } else {
      joined.push_back(span);
    }
  }
  for (const auto& span : joined) counted.count += span.second - span.first + 1;
  // The IDs defined one by one, outside those spans, counted to the cap.
  IdField low, high;
  low.space = high.space = static_cast<std::uint8_t>(space);
  low.id = first;
  high.id = last;
  auto from = std::lower_bound(definitions_.begin(), definitions_.end(), low);
  auto to = std::upper_bound(definitions_.begin(), definitions_.end(), high);
  std::int64_t seen = 0;
  auto span = joined.begin();
  // Singles ascend by ID, so the span pointer only moves forward, and an ID inside a joined span
  // is already counted. Every distinct ID, counted or not, uses up the cap; past it, exact becomes
  // false and counting stops.
  for (auto at = from; at != to; ++at) {
    if (at != from && (at - 1)->id == at->id) continue;
    if (++seen > cap) {
      counted.exact = false;
      break;
    }
    while (span != joined.end() && span->second < at->id) ++span;
    if (span != joined.end() && span->first <= at->id) continue;
    ++counted.count;
  }
  return counted;
}

// Counts every lookup record of space with an ID in first..last, repeats included, plus one for
// each range meeting that span, however many IDs it covers.
std::size_t FieldIndex::lookup_count(int space, std::int64_t first,
                                     std::int64_t last) const {
  IdField low, high;
  low.space = high.space = static_cast<std::uint8_t>(space);
  low.id = first;
  high.id = last;
  auto from = std::lower_bound(lookups_.begin(), lookups_.end(), low);
  auto to = std::upper_bound(lookups_.begin(), lookups_.end(), high);
  return static_cast<std::size_t>(to - from) +
         looked_up_ranges_.meeting(space, first, last).size();
}

}  // namespace torvex::lsp
