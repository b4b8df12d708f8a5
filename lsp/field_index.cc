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

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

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
    at = line[i] == '\t' ? (at / 8 + 1) * 8 : at + 1;
  }
  return static_cast<std::uint32_t>(line.size());
}

// The data fields of one line of an entry, numbered from *next_number.
void read_line_fields(std::string_view line, std::int64_t line_number, int* next_number,
                      std::vector<ReadField>* out) {
  std::array<char, kColumnBytes> columns;
  BulkLine bulk;
  read_bulk_line(line, columns, &bulk);
  if (bulk.kind == BulkLine::Kind::kNothing) return;
  for (int j = 0; j < bulk.count; ++j) {
    std::string_view field = bulk.fields[static_cast<std::size_t>(j)];
    std::uint32_t begin = 0, end = 0;
    if (field.data() >= line.data() && field.data() <= line.data() + line.size()) {
      begin = static_cast<std::uint32_t>(field.data() - line.data());
      end = begin + static_cast<std::uint32_t>(field.size());
    } else if (field.data() >= columns.data() &&
               field.data() <= columns.data() + columns.size()) {
      const std::size_t column = static_cast<std::size_t>(field.data() - columns.data());
      begin = byte_of_column(line, column);
      end = byte_of_column(line, column + field.size());
    }
    const std::uint32_t span_begin = begin, span_end = end;
    // The field's text without the blanks around it.
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    ReadField read;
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

}  // namespace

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

LineTable::LineTable(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at)
    starts_.push_back(at + 1);
}

std::string_view LineTable::line(std::int64_t number) const {
  if (number < 0 || static_cast<std::size_t>(number) >= starts_.size()) return {};
  const std::size_t start = starts_[static_cast<std::size_t>(number)];
  const std::size_t end = static_cast<std::size_t>(number) + 1 < starts_.size()
                              ? starts_[static_cast<std::size_t>(number) + 1]
                              : text_.size();
  return without_line_end(text_.substr(start, end - start));
}

int FieldIndex::file_index(const std::string& path) const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i] == path) return static_cast<int>(i);
  }
  return -1;
}

void FieldIndex::build(const std::string& top, const IncludeSearch& search,
                       FileSource* source) {
  const model::EntryTable& table = model::EntryTable::get();
  files_.assign(1, top);
  entries_.clear();
  by_file_.assign(1, {});
  definitions_.clear();
  lookups_.clear();
  cend_line_ = bulk_line_ = -1;
  IncludingDeck deck(search);
  deck.read_from(source);
  std::string reason;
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
      if (word == "CEND" || word == "BEGIN") {
        section = Section::kExecutive;
        break;
      }
    }
    deck.rewind();
  }
  std::map<std::string, std::uint32_t, std::less<>> file_numbers{{top, 0}};
  // The bulk entry being read: its index and the next field number.
  int open_entry = -1;
  int next_number = 0;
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
    const std::int64_t line_number = at.line - 1;
    if (file != open_file) open_entry = -1;
    open_file = file;
    const std::string_view content = line_content(line);
    const std::string word = first_word(content);
    if (word == "INCLUDE") {
      open_entry = -1;
      continue;
    }
    if (section == Section::kExecutive) {
      if (word == "CEND") {
        section = Section::kCaseControl;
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
        const std::size_t digits = content.find_first_of("0123456789");
        if (digits != std::string_view::npos)
          entry.id = integer_field(content.substr(digits)).value_or(0);
        by_file_[file].push_back(static_cast<std::uint32_t>(entries_.size()));
        entries_.push_back(std::move(entry));
        continue;
      }
      std::int64_t id = 0;
      const int command = model::case_command(content, &id);
      if (command < 0) continue;
      entry.name =
          std::string(model::kCaseCommands[static_cast<std::size_t>(command)].name);
      entry.id = id;
      FieldPlace place;
      place.file = file;
      place.line = line_number;
      const std::size_t equals = content.find('=');
      const std::size_t start = content.find_first_not_of(" \t", equals + 1);
      place.begin =
          static_cast<std::uint32_t>(start == std::string_view::npos ? 0 : start);
      std::size_t stop = place.begin;
      while (stop < content.size() && content[stop] >= '0' && content[stop] <= '9')
        ++stop;
      place.end = static_cast<std::uint32_t>(stop);
      place.entry = static_cast<std::uint32_t>(entries_.size());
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
    if (bulk.kind == BulkLine::Kind::kContinuation) {
      if (open_entry < 0) continue;
      entries_[static_cast<std::size_t>(open_entry)].last_line = line_number;
    } else {
      const std::string name = upper(bulk.name);
      if (name == "ENDDATA" || name == "BEGIN") {
        open_entry = -1;
        continue;
      }
      IndexedEntry entry;
      entry.name = name;
      entry.file = file;
      entry.first_line = entry.last_line = line_number;
      entry.id = integer_field(bulk.count > 0 ? bulk.fields[0] : "").value_or(0);
      open_entry = static_cast<int>(entries_.size());
      by_file_[file].push_back(static_cast<std::uint32_t>(open_entry));
      entries_.push_back(std::move(entry));
      next_number = 0;
    }
    if (table.find(entries_[static_cast<std::size_t>(open_entry)].name) < 0) {
      next_number += bulk.capacity;
      continue;
    }
    read_line_fields(line, line_number, &next_number, &fields);
    for (const ReadField& field : fields) {
      const FieldRole what = role(open_entry, field.number);
      if (what.kind == FieldRole::kNone) continue;
      const std::optional<std::int64_t> id = integer_field(field.text);
      if (!id || *id <= 0) continue;
      FieldPlace place{file, field.line, field.begin, field.end,
                       static_cast<std::uint32_t>(open_entry)};
      for (int space : what.spaces) {
        add(what.kind == FieldRole::kDefines ? &definitions_ : &lookups_, space, *id,
            place);
      }
    }
  }
  // Stable: of the fields of one ID, the first read comes first.
  std::stable_sort(definitions_.begin(), definitions_.end());
  std::stable_sort(lookups_.begin(), lookups_.end());
}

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

FieldPlace FieldIndex::place_of(const IdField& field) const {
  return FieldPlace{entries_[field.entry].file, field.line, field.begin, field.end,
                    field.entry};
}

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
    if (start == std::string_view::npos) start = line.size();
    std::size_t stop = start;
    while (stop < line.size() && line[stop] >= '0' && line[stop] <= '9') ++stop;
    read.begin = read.span_begin = static_cast<std::uint32_t>(start);
    read.end = read.span_end = static_cast<std::uint32_t>(stop);
    read.text = std::string(line.substr(start, stop - start));
    fields.push_back(std::move(read));
    return fields;
  }
  int next_number = 0;
  for (std::int64_t at = e.first_line; at <= e.last_line; ++at) {
    read_line_fields(line_of(text, at), at, &next_number, &fields);
  }
  return fields;
}

std::optional<FieldPlace> FieldIndex::definition(int space, std::int64_t id) const {
  IdField key;
  key.space = static_cast<std::uint8_t>(space);
  key.id = id;
  auto found = std::lower_bound(definitions_.begin(), definitions_.end(), key);
  if (found == definitions_.end() || found->space != key.space || found->id != id)
    return std::nullopt;
  return place_of(*found);
}

std::vector<FieldPlace> FieldIndex::lookups(int space, std::int64_t id) const {
  IdField key;
  key.space = static_cast<std::uint8_t>(space);
  key.id = id;
  std::vector<FieldPlace> found;
  auto [from, to] = std::equal_range(lookups_.begin(), lookups_.end(), key);
  for (auto at = from; at != to; ++at) found.push_back(place_of(*at));
  return found;
}

}  // namespace torvex::lsp
