#include "model/model_check.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include <bit>
#include <cstring>

#include "console/byte_masks.h"
#include "console/tokens.h"
#include "model/case_commands.h"
#include "model/field_forms.h"
#include "model/line_columns.h"
#include "suppressions/suppressions.h"

namespace torvex::model {
namespace {

constexpr std::int64_t kLargestId = std::numeric_limits<std::uint32_t>::max();

// Copies size bytes (at most 16: an entry's ID text) in two overlapping
// moves of a word: a copy of a size the compiler cannot see became
// "rep movsb", whose start-up cost is many times such a copy's.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from,
                                              std::size_t size) {
  if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  }
}

// The groups whose lookups the reference checks of a profile make.
constexpr std::string_view kSetIdGroups[] = {"eigen",
                                             "frequency",
                                             "tstep",
                                             "damping",
                                             "excitation",
                                             "table",
                                             "frf_load_entry",
                                             "transient_load_entry",
                                             "dynamic_load_entry",
                                             "constraint_set"};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_text(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

// The first word of a line (letters and digits), in capitals.
std::string first_word(std::string_view text, std::string_view* rest) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  std::size_t size = 0;
  while (size < text.size() && ((text[size] >= 'A' && text[size] <= 'Z') ||
                                (text[size] >= 'a' && text[size] <= 'z') ||
                                (text[size] >= '0' && text[size] <= '9'))) {
    ++size;
  }
  std::string word = upper_text(text.substr(0, size));
  if (rest != nullptr) {
    text.remove_prefix(size);
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    *rest = text;
  }
  return word;
}

// The statements of the executive control, and the case control
// commands without an =, which start a whole deck.
bool is_executive_statement(std::string_view word) {
  static constexpr std::string_view kStatements[] = {
      "ACQUIRE", "ALTER", "ANALYSIS", "APP", "ASSIGN", "BEGIN", "CEND", "CHKPNT",
      "COMPILE", "COMPILER", "CONNECT", "DBCLEAN", "DBDICT", "DBDIR", "DBFIX", "DBLOAD",
      "DBLOCATE", "DBSETDEL", "DBUNLOAD", "DBUPDATE", "DEFINE", "DIAG", "DOMAINSOLVER",
      "ECHOOFF", "ECHOON", "ENDALTER", "ENDJOB", "EXPAND", "GEOMCHECK", "ID", "INCLUDE",
      "INIT", "LINK", "MALTER", "MODEL_CHECK", "NASTRAN", "RESTART", "RFINCLUDE", "SOL",
      "SOLAPP", "SUBDMAP", "TIME", "TITLE", "UMF", "UMFEDIT",
      // Case control commands without an =, for a deck that starts there.
      "SUBCASE", "SUBCOM", "SYM", "SYMCOM", "REPCASE", "OUTPUT"};
  for (std::string_view statement : kStatements) {
    if (word == statement) return true;
  }
  return false;
}

// Whether a line of control text whose first word is an entry's name is
// written as an entry: the name alone before a comma, or alone in
// columns 1 to 8 of a line that goes on past them (LOAD 101 is a case
// control command without its =).
bool looks_like_entry(std::string_view content, std::string_view word) {
  std::size_t comma = content.find(',');
  if (comma != std::string_view::npos) {
    std::string_view name = content.substr(0, comma);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.remove_suffix(1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
      name.remove_prefix(1);
    return name.size() == word.size();
  }
  std::string_view name = content.substr(0, 8);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() != word.size() || name.find(' ') != std::string_view::npos)
    return false;
  // Alone in its columns: nothing else before column 9.
  return content.size() <= 8 || content[name.size()] == ' ' ||
         content[name.size()] == '*';
}

// The names of entries as a list: "GRID, SPOINT or EPOINT".
std::string name_list(const std::vector<std::string_view>& names, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? last : ", ";
    text += names[i];
  }
  return text;
}

// A value as the duplicates compare it: 1.0, 1. and 1.+0 are one value.
void append_compared(std::string* out, std::string_view value) {
  switch (form_of(value)) {
    case Form::kInteger:
      *out += std::to_string(integer_value(value));
      break;
    case Form::kReal: {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", real_value(value));
      *out += text;
      break;
    }
    default:
      *out += upper_text(value);
      break;
  }
  *out += ';';
}

}  // namespace

ModelCheck::ModelCheck(std::string_view deck_name)
    : table_(EntryTable::get()), deck_name_(deck_name) {
  set3_entry_ = table_.find("SET3");
  const std::size_t spaces = static_cast<std::size_t>(table_.space_count());
  const std::size_t groups = static_cast<std::size_t>(table_.group_count());
  const std::size_t entries = static_cast<std::size_t>(table_.entry_count());
  space_ids_.resize(spaces);
  set_ids_.resize(spaces);
  space_mixes_.assign(spaces, false);
  duplicated_.resize(spaces);
  implicit_.resize(spaces);
  uncertain_.resize(spaces);
  plain_.fill(' ');
  looked_up_.resize(groups);
  met_.reserve(groups);
  for (std::size_t g = 0; g < groups; ++g) met_.emplace_back(bit_blocks_left_.get());
  marked_group_.assign(spaces, -1);
  missing_.resize(groups);
  entry_ids_.resize(entries);
  sole_definer_.assign(spaces, -1);
  sole_set_.assign(entries, nullptr);
  keeps_own_.assign(entries, false);
  last_set_id_.assign(entries, -1);
  group_is_set_id_.assign(groups, false);
  group_is_whole_space_.assign(groups, false);
  std::vector<bool> space_has_narrow_group(spaces, false);
  for (int g = 0; g < table_.group_count(); ++g) {
    const GroupSpec& group = table_.group(g);
    for (std::string_view name : kSetIdGroups) {
      if (group.name == name) group_is_set_id_[static_cast<std::size_t>(g)] = true;
    }
    if (group.space < 0) continue;
    // Whole when it takes every entry whose IDs go to the space's sets:
    // the points that scalar elements make, and the IDs of entries the
    // table does not read, are taken by every group of the space.
    bool whole = true;
    for (int definer : table_.definers(group.space)) {
      const EntrySpec& entry = table_.entry(definer);
      bool into_sets = false;
      for (const FieldSpec& layout : entry.storage) {
        into_sets |= entry.checked && layout.kind == FieldKind::kDefine &&
                     layout.space_or_group == group.space &&
                     layout.sharing != Sharing::kMade;
      }
      whole &= !into_sets || std::find(group.entries.begin(), group.entries.end(),
                                       definer) != group.entries.end();
    }
    group_is_whole_space_[static_cast<std::size_t>(g)] = whole;
    int& marked = marked_group_[static_cast<std::size_t>(group.space)];
    if (whole && marked < 0) marked = g;
    if (!whole) space_has_narrow_group[static_cast<std::size_t>(group.space)] = true;
  }
  // The spaces where entries of both kinds define: their sets' IDs are
  // checked against the others'.
  std::vector<int> kinds(spaces, 0);
  for (int e = 0; e < table_.entry_count(); ++e) {
    for (const FieldSpec& layout : table_.entry(e).storage) {
      if (layout.kind != FieldKind::kDefine || layout.sharing == Sharing::kMade) continue;
      kinds[layout.space_or_group] |= layout.sharing == Sharing::kSet ? 1 : 2;
    }
  }
  for (std::size_t s = 0; s < spaces; ++s) space_mixes_[s] = kinds[s] == 3;
  // The IDs a whole space's group looks up are kept only where the space
  // did not define them already, as each batch merges: in a deck whose
  // grid points come before its elements, few are kept.
  for (int g = 0; g < table_.group_count(); ++g) {
    const auto gi = static_cast<std::size_t>(g);
    const int space = table_.group(g).space;
    if (space < 0 || !group_is_whole_space_[gi]) continue;
    const auto si = static_cast<std::size_t>(space);
    looked_up_[gi].keep_only_outside({&implicit_[si], &space_ids_[si], &set_ids_[si]});
  }
  // A space's IDs defined twice are found as its set merges them.
  for (std::size_t s = 0; s < spaces; ++s)
    space_ids_[s].track_duplicates(&duplicated_[s]);
  // An entry keeps its own IDs where a group of its space takes only some
  // of the entries that define there.
  for (int s = 0; s < table_.space_count(); ++s) {
    if (!space_has_narrow_group[static_cast<std::size_t>(s)]) continue;
    for (int definer : table_.definers(s)) {
      keeps_own_[static_cast<std::size_t>(definer)] = true;
    }
  }
}

ModelCheck::~ModelCheck() = default;

void ModelCheck::observe_values(ValueObserver* observer) {
  value_observer_ = observer;
  value_observed_.assign(static_cast<std::size_t>(table_.entry_count()), false);
  if (observer == nullptr) return;
  for (std::string_view name : observer->observed_entries()) {
    const int index = table_.find(name);
    if (index >= 0) value_observed_[static_cast<std::size_t>(index)] = true;
  }
}

void ModelCheck::hand_values(const BulkLine& line) {
  for (int i = 0; i < line.count; ++i) {
    FieldValue value;
    field_value(line, i, &value);
    if (value.form != Form::kBlank) value_observer_->field(value_next_ + i, value);
  }
  value_next_ += line.capacity;
}

// Inlined where it is called: it runs for every ID defined.
[[gnu::always_inline]] inline IdSet* ModelCheck::own_ids(std::size_t space,
                                                         IdSet* shared) {
  const int entry = entry_.index;
  const auto index = static_cast<std::size_t>(entry);
  if (!keeps_own_[index]) return nullptr;
  // The space's one kind so far, whose IDs its set holds.
  if (sole_definer_[space] == entry) return nullptr;
  // Where a kind keeps a set of its own, once several kinds define in the
  // space.
  if (IdSet* own = entry_ids_[index].get(); own != nullptr && sole_definer_[space] == -2)
    return own;
  return settle_own_ids(space, shared);
}

IdSet* ModelCheck::settle_own_ids(std::size_t space, IdSet* shared) {
  const int entry = entry_.index;
  const auto index = static_cast<std::size_t>(entry);
  // The kind is not the space's one kind so far (own_ids() asked).
  int& sole = sole_definer_[space];
  if (sole == -1 && shared != nullptr) {
    sole = entry;
    sole_set_[index] = shared;
    return nullptr;
  }
  if (sole >= 0) {
    // A second kind defines in the space: the first's IDs so far are
    // those of the set it shares.
    const auto first = static_cast<std::size_t>(sole);
    auto own = std::make_unique<IdSet>();
    own->add_all(*sole_set_[first]);
    entry_ids_[first] = std::move(own);
    sole_set_[first] = nullptr;
  }
  sole = -2;
  if (!entry_ids_[index]) entry_ids_[index] = std::make_unique<IdSet>();
  return entry_ids_[index].get();
}

const IdSet* ModelCheck::own_set(int entry) const {
  const auto index = static_cast<std::size_t>(entry);
  if (sole_set_[index] != nullptr) return sole_set_[index];
  return entry_ids_[index].get();
}

// Reading.

void ModelCheck::read(std::string_view line, PlaceSource& at) {
  at_ = &at;
  // A bulk data line is searched for the mark where it is not plain (a
  // plain line holds no $).
  if (section_ != Section::kBulk) note_marks(line);
  if (section_ == Section::kAfter) return;
  if (skip_include_statement(line)) {
    note_marks(line);
    return;
  }
  if (section_ == Section::kBulk) {
    read_bulk(line);
  } else {
    read_control(line);
  }
}

void ModelCheck::note_marks(std::string_view line) {
  // A line of the longest length without its end was cut: its rest is
  // not handed over.
  if (line.size() >= kMaxLineBytes && line.back() != '\n') marks_unsure_ = true;
  if (line.find('$') == std::string_view::npos || !suppressions::mentions(line)) return;
  const std::string_view file = at_->place().file;
  if (mark_files_.count(file) == 0) mark_files_.emplace(file);
}

// Inlined where it is called, as are the functions below marked so that
// run for every line or ID: as calls, their entries and exits added up on
// the model's thread.
[[gnu::always_inline]] inline bool ModelCheck::skip_include_statement(
    std::string_view line) {
  if (include_goes_on_) {
    // A quoted name goes on up to its closing quote.
    if (line_content(line).find('\'') != std::string_view::npos) include_goes_on_ = false;
    return true;
  }
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  if (start == line.size() || upper(line[start]) != 'I') return false;
  std::string_view rest;
  if (first_word(line, &rest) != "INCLUDE") return false;
  std::size_t quote = rest.find('\'');
  include_goes_on_ = quote != std::string_view::npos &&
                     rest.find('\'', quote + 1) == std::string_view::npos;
  return true;
}

void ModelCheck::read_control(std::string_view line) {
  if (observer_ != nullptr && !second_)
    observer_->control_line(line, section_ == Section::kCase, *at_);
  std::string_view content = line_content(line);
  std::string_view rest;
  std::string word = first_word(content, &rest);
  if (word.empty() && trimmed(content).empty()) return;
  if (!seen_content_) {
    seen_content_ = true;
    // A file that starts with anything but a statement of the executive
    // control or a command of the case control is bulk data (an include
    // file checked alone).
    if (section_ == Section::kExecutive && !is_executive_statement(word) &&
        content.find('=') == std::string_view::npos) {
      bulk_only_ = true;
      section_ = Section::kBulk;
      read_bulk(line);
      return;
    }
  }
  if (word == "CEND" && rest.empty()) {
    seen_cend_ = true;
    section_ = Section::kCase;
  } else if (word == "BEGIN" && first_word(rest, nullptr) == "BULK") {
    seen_begin_bulk_ = true;
    section_ = Section::kBulk;
  } else if (section_ == Section::kExecutive && word == "SOL") {
    solution_ = solution_number(first_word(rest, nullptr));
  } else if (section_ == Section::kExecutive && word == "APP" && !older_dialect_) {
    // An older dialect, whose entries and fields do not all mean what
    // they mean here: its deck's sections alone are checked.
    older_dialect_ = true;
    references_left_out_ = true;
    left_out_reason_ = "the executive control has an APP statement (an older dialect)";
  } else if (section_ == Section::kCase && word == "OUTPUT" && !rest.empty() &&
             rest.front() == '(') {
    // OUTPUT(PLOT) and its kin: commands of the plotters (SET, VIEW, PLOT)
    // run to BEGIN BULK.
    plot_section_ = true;
  } else if (section_ != Section::kBulk && !plot_section_ && word != "PARAM" &&
             content.find('=') == std::string_view::npos && table_.find(word) >= 0 &&
             !is_executive_statement(word) && looks_like_entry(content, word)) {
    // The first entry of a deck without BEGIN BULK: the solver starts the
    // bulk data here.
    bulk_start_line_ = at_->place().line;
    section_ = Section::kBulk;
    read_bulk(line);
  } else if (section_ == Section::kCase && !plot_section_) {
    if (word == "SUBCASE" || word == "SUBCOM" || word == "SYMCOM" || word == "REPCASE") {
      // The subcase before keeps the commands above SUBCASE it did not
      // give itself.
      if (subcases_ > 0) defaults_used_ |= ~subcase_commands_;
      ++subcases_;
      subcase_commands_ = 0;
    } else {
      look_up_command(content);
    }
  }
}

void ModelCheck::look_up_command(std::string_view content) {
  std::int64_t id = 0;
  const int index = case_command(content, &id);
  if (index < 0 || id > kLargestId) return;
  const CaseCommand& command = kCaseCommands[static_cast<std::size_t>(index)];
  if (!(command.every_deck || look_up_set_ids_) ||
      !read_by_solution(command, solution_)) {
    return;
  }
  const std::size_t number = command_count_++;
  if (second_) {
    if (missing_commands_.count(number) != 0) {
      const Place at = at_->place();
      report_command(index, id, &at);
    }
    return;
  }
  // The solver takes the last of a command in a subcase.
  for (auto it = command_lookups_.rbegin(); it != command_lookups_.rend(); ++it) {
    if (it->subcase != subcases_) break;
    if (it->command == index && !it->superseded) {
      it->superseded = true;
      break;
    }
  }
  command_lookups_.push_back(
      {index, id, place_each_entry_ ? at_->place() : Place{}, subcases_});
  if (subcases_ > 0) subcase_commands_ |= std::uint32_t{1} << index;
}

// Which of case control's set selections nothing serves: no entry of
// their spaces defines the ID (any entry that does, also one the table
// does not read). Spaces whose IDs cannot all be known are left alone.
void ModelCheck::settle_commands() {
  command_count_ = 0;
  if (references_left_out_) return;
  defaults_used_ =
      subcases_ == 0 ? ~std::uint32_t{0} : defaults_used_ | ~subcase_commands_;
  for (std::size_t i = 0; i < command_lookups_.size(); ++i) {
    const CommandLookup& lookup = command_lookups_[i];
    const CaseCommand& command = kCaseCommands[static_cast<std::size_t>(lookup.command)];
    if (lookup.superseded || (command.name == "MPC" && seen_set3_)) continue;
    if (lookup.subcase == 0 &&
        (defaults_used_ & (std::uint32_t{1} << lookup.command)) == 0) {
      continue;
    }
    const auto id = static_cast<std::uint32_t>(lookup.id);
    bool known = true, served = false;
    for (std::string_view name : command.spaces) {
      if (name.empty()) continue;
      const int space = table_.space_of(name);
      if (space < 0) continue;
      const auto s = static_cast<std::size_t>(space);
      if (!uncertain_[s].empty()) known = false;
      served = served || implicit_[s].contains(id) || space_ids_[s].contains(id) ||
               set_ids_[s].contains(id);
    }
    if (known && !served) {
      missing_commands_.insert(i);
      any_missing_ = true;
    }
  }
}

void ModelCheck::report_command(int index, std::int64_t id, const Place* at) {
  const CaseCommand& command = kCaseCommands[static_cast<std::size_t>(index)];
  std::string message(command.name);
  message += " = ";
  message += std::to_string(id);
  message += " names no ";
  message += command.wanted;
  message += " with SID ";
  message += std::to_string(id);
  Severity severity = Severity::kError;
  if (!command.runs_without.empty()) {
    severity = Severity::kWarning;
    message += ": ";
    message += command.runs_without;
  }
  report(severity, command.runs_without.empty() ? rules::codes::S002 : rules::codes::S003,
         std::move(message), command.name, {}, &id, false, nullptr, at);
}

// Inlined where it is called: it runs for every plain line the deck's
// thread hands over.
[[gnu::always_inline]] inline bool ModelCheck::shape_from_columns(
    const LineColumns& bits, const char* columns, std::size_t size, PlainShape* shape,
    ColumnMasks* masks, bool with_fields) {
  shape->plain = true;
  shape->size = static_cast<std::uint8_t>(size);
  if (bits.blank == ~std::uint64_t{0} && bits.blank_high == 0xFFFF) {
    // A line of blanks stands between the lines of an entry: no line.
    shape->kind = BulkLine::Kind::kNothing;
    return true;
  }
  const char first = columns[0];
  const bool blank_name = (bits.blank & 0xFF) == 0xFF;
  shape->name_start = shape->name_size = 0;
  bool large = first == '*';
  if (first == '+' || first == '*' || blank_name) {
    shape->kind = BulkLine::Kind::kContinuation;
  } else {
    shape->kind = BulkLine::Kind::kEntry;
    // The name's columns from the blanks' bits: from the first filled
    // column to the last, a * at its end taken off.
    unsigned filled = ~static_cast<unsigned>(bits.blank) & 0xFF;
    unsigned name_size = static_cast<unsigned>(std::bit_width(filled));
    large = columns[name_size - 1] == '*';
    if (large) {
      filled &= ~(1u << (name_size - 1));
      name_size = static_cast<unsigned>(std::bit_width(filled));
    }
    if (filled == 0) {
      // A * after blanks and no name (" *"): read by read_bulk_line().
      shape->plain = false;
      return false;
    }
    const auto start = static_cast<unsigned>(std::countr_zero(filled));
    shape->name_start = static_cast<std::uint8_t>(start);
    shape->name_size = static_cast<std::uint8_t>(name_size - start);
  }
  shape->large = large;
  // Columns 73 to 80: the continuation marker.
  shape->marked = (~bits.blank_high & 0xFF00) != 0;
  shape->with_fields = with_fields && !large;
  if (with_fields) {
    if (large) shape->forms = {};
  } else {
    shape->forms = {};
    *masks = data_masks(bits);
  }
  return true;
}

bool ModelCheck::shape_plain_line(std::string_view line, PlainShape* shape,
                                  ColumnMasks* masks, bool with_fields) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  const std::size_t size = line.size();
  shape->plain = false;
  if (size > 80 || size == 0) return false;
  // A line shorter than sixteen columns is copied, with blanks after it.
  std::array<char, 16> short_line;
  const char* columns = line.data();
  if (size < 16) {
    std::memcpy(short_line.data(), line.data(), size);
    std::memset(short_line.data() + size, ' ', 16 - size);
    columns = short_line.data();
  }
  // Commas, tabs and comments are read by read_bulk_line(). Fields read
  // with the columns are let go below for a large-field line.
  LineColumns bits;
  if (with_fields ? !read_line_and_fields(columns, size, &bits, masks, &shape->fields,
                                          &shape->forms)
                  : !read_line_columns(columns, size, &bits)) {
    return false;
  }
  return shape_from_columns(bits, columns, size, shape, masks, with_fields);
}

void ModelCheck::copy_and_shape_line(std::string_view line, char* copy,
                                     PlainShape* shape) {
  std::string_view content = line;
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
    content.remove_suffix(1);
  const std::size_t size = content.size();
  shape->plain = false;
  if (size > 80 || size == 0) {
    if (!line.empty()) std::memcpy(copy, line.data(), line.size());
    return;
  }
  LineColumns bits;
  ColumnMasks masks;
  const bool plain = copy_line_and_fields(content.data(), size, copy, &bits, &masks,
                                          &shape->fields, &shape->forms);
  // The line's end.
  for (std::size_t i = size; i < line.size(); ++i) copy[i] = line[i];
  // The masks' blanks after the line's end stand for the blanks a short
  // line is padded with: the name is found within the line.
  if (plain) shape_from_columns(bits, content.data(), size, shape, &masks, true);
}

[[gnu::always_inline]] inline bool ModelCheck::read_plain_line(std::string_view line) {
  PlainShape computed;
  const PlainShape* shape = ahead_;
  if (shape == nullptr) {
    if (!shape_plain_line(line, &computed, &column_masks_)) return false;
    shape = &computed;
  } else if (!shape->plain) {
    return false;
  }
  return read_shaped_line(*shape, line.data());
}

[[gnu::always_inline]] inline bool ModelCheck::read_shaped_line(
    const PlainShape& shape_in, const char* line) {
  const PlainShape* const shape = &shape_in;
  if (shape->kind == BulkLine::Kind::kNothing) {
    line_.kind = BulkLine::Kind::kNothing;
    masks_ = false;
    return true;
  }
  const std::size_t size = shape->size;
  const char* columns = line;
  if (size < 16) {
    std::memcpy(plain_.data(), line, size);
    std::memset(plain_.data() + size, ' ', 16 - size);
    columns = plain_.data();
  }
  columns_at_ = columns;
  line_.count = 0;
  line_.kind = shape->kind;
  line_.name = {columns + shape->name_start, shape->name_size};
  line_.capacity = shape->large ? 4 : 8;
  line_.marked = shape->marked;
  // Fields read ahead need no masks here.
  fields_ahead_ = shape->with_fields ? shape : nullptr;
  // A line shaped here left its masks in column_masks_; one shaped ahead
  // is read with its fields, or (in large field, whose fields the deck's
  // thread does not read) from its masks, made here.
  masks_ = fields_ahead_ == nullptr;
  if (ahead_ != nullptr && fields_ahead_ == nullptr) {
    LineColumns bits;
    masks_ = read_line_columns(columns, size, &bits);
    column_masks_ = data_masks(bits);
  }
  const std::size_t width = line_.capacity == 4 ? 16 : 8;
  const std::size_t end = std::min<std::size_t>(size, 72);
  const std::size_t data = end > 8 ? end - 8 : 0;
  // Shifts, not a division by a width the compiler cannot see.
  line_.count = static_cast<int>(width == 16 ? (data + 15) >> 4 : (data + 7) >> 3);
  // Fields read ahead are cut from the columns only where their text is
  // asked for (field_text()).
  plain_end_ = end;
  if (fields_ahead_ != nullptr) return true;
  for (int i = 0; i < line_.count; ++i) {
    const std::size_t at = 8 + width * static_cast<std::size_t>(i);
    line_.fields[static_cast<std::size_t>(i)] = {columns + at, std::min(width, end - at)};
  }
  return true;
}

// The value of data field i of the line at hand: read ahead with its
// shape, from its masks, or scanned.
[[gnu::always_inline]] inline void ModelCheck::field_value(const BulkLine& line, int i,
                                                           FieldValue* value) const {
  const auto index = static_cast<std::size_t>(i);
  if (fields_ahead_ != nullptr) {
    if (fields_ahead_->forms.quick >> i & 1) {
      const QuickFields& fields = fields_ahead_->fields;
      value->text = {columns_at_ + fields.start(i), fields.size(i)};
      value->form = fields_ahead_->forms.form(i);
      value->integer = fields.integer[index];
      return;
    }
  } else if (masks_ &&
             (line.capacity == 4
                  ? quick_field_of_width<16>(column_masks_, columns_at_, i, value)
                  : quick_field(column_masks_, columns_at_, i, value))) {
    return;
  }
  *value = scan_field(field_text(line, i));
}

// Data field i of the line at hand as written.
[[gnu::always_inline]] inline std::string_view ModelCheck::field_text(
    const BulkLine& line, int i) const {
  if (fields_ahead_ == nullptr) return line.fields[static_cast<std::size_t>(i)];
  // A small-field line whose fields were read ahead.
  const std::size_t at = 8 + 8 * static_cast<std::size_t>(i);
  return {columns_at_ + at, std::min<std::size_t>(8, plain_end_ - at)};
}

bool ModelCheck::read_free_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  // Ten items at most (a name, eight fields and a continuation marker),
  // of eight characters at most, and their commas.
  if (line.size() > 89) return false;
  std::array<std::string_view, 10> items;
  std::size_t count = 0, start = 0;
  for (std::size_t at = 0; at <= line.size(); ++at) {
    if (at < line.size()) {
      const char c = line[at];
      if (c == ' ' || c == '\t' || c == '$') return false;
      if (c != ',') continue;
    }
    if (count == items.size() || at - start > 8) return false;
    items[count++] = line.substr(start, at - start);
    start = at + 1;
  }
  // Large field (a name or first item with *, or * alone after the name)
  // is read by read_bulk_line().
  const std::string_view first = items[0];
  if (count < 2 || first.starts_with('*') || first.ends_with('*') || items[1] == "*")
    return false;
  free_columns_.fill(' ');
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (items[i].empty()) continue;
    std::memcpy(free_columns_.data() + 8 * i, items[i].data(), items[i].size());
    any = true;
  }
  // Commas alone continue an entry with blank fields, where columns of
  // blanks would be no line.
  if (!any) return false;
  ColumnMasks masks;
  const std::string_view columns(free_columns_.data(), 8 * count);
  if (!shape_plain_line(columns, &free_shape_, &masks, true)) return false;
  return read_shaped_line(free_shape_, free_columns_.data());
}

// Inlined where it is called, as is close_entry(): the calls' entries and
// exits, for every line, added up on the model's thread.
[[gnu::always_inline]] inline void ModelCheck::read_bulk(std::string_view line) {
  current_line_ = line;
  masks_ = false;
  fields_ahead_ = nullptr;
  plain_line_ = read_columns_ && (read_plain_line(line) || read_free_line(line));
  if (!plain_line_) {
    note_marks(line);
    read_bulk_line(line, columns_, &line_);
    // A free-field line that starts with blanks and with no entry's name
    // goes on with the entry above (the lines of a DEQATN, keywords of a
    // continuation written as words).
    if (line_.kind == BulkLine::Kind::kEntry && !line.empty() &&
        (line.front() == ' ' || line.front() == '\t') &&
        line_content(line).find(',') != std::string_view::npos &&
        table_.find(upper_text(line_.name)) < 0) {
      line_.kind = BulkLine::Kind::kContinuation;
      line_.name = {};
    }
  }
  switch (line_.kind) {
    case BulkLine::Kind::kNothing:
      return;
    case BulkLine::Kind::kContinuation:
      if (observed_entry_ >= 0) observe_fields(line_);
      if (value_entry_) hand_values(line_);
      if (entry_.index >= 0) {
        take_fields(line_);
      } else if (!seen_entry_) {
        report(Severity::kError, rules::codes::E201,
               "continuation line with no entry to continue");
      }
      return;
    case BulkLine::Kind::kEntry:
      break;
  }
  entry_line(line_);
}

[[gnu::always_inline]] inline void ModelCheck::entry_line(const BulkLine& bulk_line) {
  close_entry();
  if (older_dialect_) {
    // Only where the bulk data ends.
    std::string name = upper_text(bulk_line.name);
    if (name == "ENDDATA") {
      seen_enddata_ = true;
      section_ = Section::kAfter;
    }
    seen_entry_ = true;
    return;
  }
  std::string_view name = bulk_line.name;
  if (name.size() > name_buffer_.size()) name = name.substr(0, name_buffer_.size());
  // The name in upper case, and its key (name_key()) as it is written.
  if (std::endian::native == std::endian::little && plain_line_ && !name.empty()) {
    // A plain line's name: at most 8 bytes, in its first 16 columns, all
    // eight bytes from its start readable. Made upper case all at once.
    std::uint64_t bytes;
    std::memcpy(&bytes, name.data(), 8);
    bytes &= ~std::uint64_t{0} >> (8 * (8 - name.size()));
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t low = bytes & (0x7F * kOnes);
    const std::uint64_t from_a = low + (0x80 - 'a') * kOnes;
    const std::uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;
    const std::uint64_t small = from_a & ~past_z & ~bytes & (0x80 * kOnes);
    bytes ^= small >> 2;
    std::memcpy(name_buffer_.data(), &bytes, 8);
    name_key_ = __builtin_bswap64(bytes) >> (8 * (8 - name.size()));
  } else {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = upper(name[i]);
      name_buffer_[i] = c;
      key = key << 8 | static_cast<unsigned char>(c);
    }
    name_key_ = name.empty() || name.size() > 8 ? 0 : key;
  }
  std::string_view upper_name(name_buffer_.data(), name.size());
  if (upper_name.size() == 7 && upper_name == "ENDDATA") {
    seen_enddata_ = true;
    section_ = Section::kAfter;
    return;
  }
  if (!upper_name.empty() && upper_name[0] == 'B' && upper_name.starts_with("BEGIN") &&
      (upper_name.size() == 5 || upper_name[5] == ' ' || upper_name[5] == '\t')) {
    // BEGIN BULK again, after the bulk data began where the solver would
    // have put it, is no part.
    std::string_view rest;
    first_word(line_content(current_line_), &rest);
    std::string_view after;
    if (first_word(rest, &after) == "BULK" && after.empty()) {
      seen_begin_bulk_ = true;
      return;
    }
    // BEGIN SUPER, BEGIN BULK SUPER=n: bulk data in parts, each with IDs
    // of its own.
    if (!references_left_out_) {
      references_left_out_ = true;
      left_out_reason_ = "the bulk data is partitioned (BEGIN SUPER)";
    }
    return;
  }
  seen_entry_ = true;
  start_entry(bulk_line);
  if (entry_.index >= 0) take_fields(bulk_line);
}

[[gnu::always_inline]] inline void ModelCheck::start_entry(const BulkLine& line) {
  std::string_view name(name_buffer_.data(),
                        std::min(line.name.size(), name_buffer_.size()));
  if (!name.empty() && name.front() == '=') {
    // Replicated lines (= and ==) repeat the entry before with
    // increments: the IDs they make are not read.
    if (last_index_ >= 0) {
      for (const FieldSpec& layout : table_.entry(last_index_).storage) {
        if (layout.kind != FieldKind::kDefine) continue;
        std::string& why = uncertain_[layout.space_or_group];
        if (why.empty()) why = "a replicated line (=)";
      }
    }
    return;
  }
  // The few names of a deck's entries come in turn: each is found in the
  // table once, then in a cache of the names met. The multiplier gives
  // each of the 52 commonest names of a model's entries (its elements,
  // properties, materials, rigid elements, loads and constraints) a place
  // of its own, so that no two of them in one mesh push each other out.
  const std::uint64_t key = name_key_;
  NameSlot& slot = name_cache_[(key * 0xeb1d637a010f6ce5ull) >> 57];
  int index;
  if (key != 0 && slot.key == key) {
    index = slot.index;
  } else {
    index = table_.find(name);
    slot = {key, index};
    if (index >= 0 && index == set3_entry_) seen_set3_ = true;
  }
  last_index_ = index;
  if (index < 0) {
    if (values_only_ || second_for_observer_) return;
    if (name.empty()) {
      // A first field of a large-field mark alone, after blanks (" *").
      report(Severity::kError, rules::codes::E001,
             "no entry's name in the first field of the line");
      return;
    }
    std::string_view closest = table_.closest(name);
    std::string message = "unknown entry ";
    message += line.name;
    if (!closest.empty()) {
      message += ": did you mean ";
      message += closest;
      message += '?';
    }
    report(Severity::kError, rules::codes::E001, std::move(message), {}, line.name);
    return;
  }
  if (observer_ != nullptr && (!second_ || observer_again_) &&
      observed_[static_cast<std::size_t>(index)]) {
    observed_entry_ = index;
    observed_next_ = 1;
    observed_count_ = 0;
    observed_used_ = 0;
    observed_at_ = at_->place();
    observe_fields(line);
  }
  if (value_observer_ != nullptr && !second_ &&
      value_observed_[static_cast<std::size_t>(index)]) {
    value_entry_ = true;
    value_next_ = 1;
    value_observer_->begin(table_.entry(index).name, *at_);
    hand_values(line);
  }
  if (values_only_ || second_for_observer_) return;
  const EntrySpec& layout = table_.entry(index);
  if (layout.generates && layout.known_space >= 0) {
    std::string& why = uncertain_[static_cast<std::size_t>(layout.known_space)];
    if (why.empty()) why = std::string(layout.name);
  }
  if (!layout.checked && layout.known_space < 0) {
    if (name == "SEBULK" || name == "SECONCT" || name == "SEELT" || name == "SESET") {
      if (!references_left_out_) {
        references_left_out_ = true;
        left_out_reason_ = "the deck has superelements (" + std::string(name) + ")";
      }
    }
    return;
  }
  entry_.index = index;
  entry_.layout = &layout;
  entry_.name = layout.name;
  if (second_ || place_each_entry_) entry_.at = at_->place();
}

void ModelCheck::take_fields(const BulkLine& line) {
  // A large-field line marked to go on announces its second half.
  entry_.continued = line.capacity == 4 && line.marked;
  if (fields_ahead_ != nullptr && take_planned_fields(line)) return;
  const int count = entry_.layout->checked ? line.count : std::min(line.count, 1);
  for (int i = 0; i < count; ++i) {
    FieldValue value;
    field_value(line, i, &value);
    field(entry_.next_field + i, value);
  }
  entry_.next_field += line.capacity;
}

// Inlined where it is called: it runs for most lines of a deck.
[[gnu::always_inline]] inline bool ModelCheck::take_planned_fields(const BulkLine& line) {
  const EntrySpec& layout = *entry_.layout;
  const int before = entry_.next_field - 1;
  // Only with nothing pending from the line before (a range, a scalar
  // point), where every field is as field() would pass it: a line of the
  // first reading.
  if (!layout.checked || second_ || line.capacity != 8 || (before & 7) != 0 ||
      before >= 8 * EntrySpec::kPlannedLines || entry_.scalar_spec != nullptr ||
      entry_.last_id_open || entry_.thru) {
    return false;
  }
  const LinePlan& plan = layout.plans[static_cast<std::size_t>(before >> 3)];
  const PlainShape& shape = *fields_ahead_;
  // Field 1's text is kept, whatever its layout.
  const unsigned wanted =
      (plan.laid_out | (before == 0 ? 1u : 0u)) & ((1u << line.count) - 1);
  const QuickForms forms = shape.forms;
  if ((forms.quick & wanted) != wanted) return false;
  const unsigned integers = forms.integers;
  const unsigned reals = forms.reals;
  const unsigned blanks = forms.quick & ~(integers | reals);
  const unsigned laid_out = wanted & plan.laid_out;
  const unsigned passed = (blanks & plan.blank) | (reals & plan.real) |
                          (integers & (plan.integer | plan.look_up | plan.define |
                                       plan.components | plan.scalar));
  if ((passed & laid_out) != laid_out) return false;
  // A scalar point's component field must be in the line.
  const unsigned scalars = laid_out & integers & plan.scalar;
  if ((scalars << 1 & ~((1u << line.count) - 1)) != 0) return false;
  // Component numbers are checked first: a field that holds none is
  // reported by the field-by-field reading, which reads the line then.
  const unsigned components = laid_out & integers & plan.components;
  if (components != 0) {
    for (unsigned bits = components; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<unsigned>(std::countr_zero(bits));
      const auto at = static_cast<int>(i);
      if (!is_components({columns_at_ + shape.fields.start(at), shape.fields.size(at)},
                         plan.zero_allowed >> i & 1))
        return false;
    }
  }
  if ((components | scalars) != 0) entry_.define_open = false;
  if (before == 0 && line.count > 0) {
    // (At most eight columns.)
    entry_.id_size = static_cast<std::uint8_t>(shape.fields.size(0));
    if (entry_.id_size != 0)
      copy_short(entry_.id_text.data(), columns_at_ + shape.fields.start(0),
                 entry_.id_size);
  }
  entry_.given |= std::uint64_t{laid_out & ~blanks} << before;
  for (unsigned bits = laid_out & integers; bits != 0; bits &= bits - 1) {
    const auto i = static_cast<unsigned>(std::countr_zero(bits));
    const int number = before + 1 + static_cast<int>(i);
    const std::int64_t id = shape.fields.integer[i];
    if (number < static_cast<int>(entry_.values.size()))
      entry_.values[static_cast<std::size_t>(number)] = id;
    if (plan.look_up >> i & 1) {
      look_up(*plan.fields[i], id, number);
    } else if (plan.define >> i & 1) {
      define(*plan.fields[i], id, number);
    } else if (plan.scalar >> i & 1) {
      // Its component field passed above: blank, 0, or component numbers.
      if (id <= 0 || id > kLargestId) continue;
      if ((integers >> (i + 1) & 1) == 0 || shape.fields.integer[i + 1] == 0) {
        // A scalar element on component 0 or blank makes its scalar point.
        const GroupSpec& group = table_.group(plan.fields[i]->space_or_group);
        implicit_[static_cast<std::size_t>(group.space)].add(
            static_cast<std::uint32_t>(id));
      } else {
        look_up(*plan.fields[i], id, number);
      }
    }
  }
  entry_.next_field += 8;
  return true;
}

// Inlined where it is called: it runs for every field of an entry.
[[gnu::always_inline]] inline void ModelCheck::field(int number,
                                                     const FieldValue& scanned) {
  const EntrySpec& layout = *entry_.layout;
  if (!layout.checked && number != 1) return;
  std::string_view value = scanned.text;
  if (number == 1) {
    entry_.id_size =
        static_cast<std::uint8_t>(std::min(value.size(), entry_.id_text.size()));
    if (entry_.id_size != 0)
      copy_short(entry_.id_text.data(), value.data(), entry_.id_size);
  }
  if (!layout.checked) {
    // An entry the table does not read: its ID, where field 1 is one.
    if (layout.generates || scanned.form != Form::kInteger) return;
    std::int64_t id = scanned.integer;
    if (id <= 0 || id > kLargestId || second_) return;
    const auto space = static_cast<std::size_t>(layout.known_space);
    implicit_[space].add(static_cast<std::uint32_t>(id));
    if (IdSet* own = own_ids(space)) own->add(static_cast<std::uint32_t>(id));
    return;
  }
  const FieldSpec* field_spec = layout.field(number);
  if (field_spec == nullptr) return;
  if (!value.empty() && number <= 64) entry_.given |= std::uint64_t{1} << (number - 1);
  // The common fields of the first reading, with nothing pending (no
  // range, no scalar point): a blank, a real where one goes, an ID.
  if (!second_ && entry_.scalar_spec == nullptr && !entry_.last_id_open && !entry_.thru) {
    const FieldKind kind = field_spec->kind;
    switch (scanned.form) {
      case Form::kBlank:
        if (field_spec->default_from == 0) return;
        break;
      case Form::kReal:
        if (takes_real(kind)) return;
        break;
      case Form::kInteger:
        if (number < static_cast<int>(entry_.values.size())) {
          entry_.values[static_cast<std::size_t>(number)] = scanned.integer;
        }
        if (field_spec->thru_allowed || field_spec->scalar_point) break;
        if (kind == FieldKind::kLookUp) {
          look_up(*field_spec, scanned.integer, number);
          return;
        }
        if (kind == FieldKind::kDefine) {
          define(*field_spec, scanned.integer, number);
          return;
        }
        if (takes_integer(kind)) return;
        break;
      default:
        break;
    }
  }
  if (second_ && any_duplicated_ && !value.empty()) {
    entry_.values_text += std::to_string(number);
    entry_.values_text += '=';
    append_compared(&entry_.values_text, value);
  }
  check_value(*field_spec, number, scanned);
}

void ModelCheck::check_value(const FieldSpec& layout, int number,
                             const FieldValue& field) {
  const std::string_view value = field.text;
  if (entry_.scalar_spec != nullptr && number == entry_.scalar_number + 1) {
    settle_scalar(value);
  }
  const Form form = field.form;
  if (form == Form::kBlank) {
    if (layout.default_from != 0 && layout.default_from < entry_.values.size() &&
        (entry_.given >> (layout.default_from - 1) & 1)) {
      // A blank field that takes another's value (PID: default EID).
      std::int64_t id = entry_.values[layout.default_from];
      if (layout.kind == FieldKind::kLookUp) {
        settle_last_id();
        look_up(layout, id, number);
      }
    }
    return;
  }
  if (form == Form::kBlanksInside) {
    report_field(number, layout, value, "holds blanks inside its value");
    return;
  }
  if (form == Form::kWord) {
    std::string word = upper_text(value);
    for (std::string_view accepted : layout.words) {
      if (word != accepted) continue;
      if (accepted == "THRU" && (entry_.last_id_open || entry_.define_open)) {
        entry_.thru = true;
        entry_.define_open = false;
      } else {
        settle_last_id();
      }
      return;
    }
  }
  const bool range_end = entry_.thru;
  if (!range_end) settle_last_id();
  entry_.thru = false;
  entry_.define_open = false;
  const bool integer = form == Form::kInteger;
  const bool real = form == Form::kReal;
  const std::int64_t id = integer ? field.integer : 0;
  if (integer && number < static_cast<int>(entry_.values.size()))
    entry_.values[static_cast<std::size_t>(number)] = id;
  switch (layout.kind) {
    case FieldKind::kAny:
    case FieldKind::kWord:
      return;
    case FieldKind::kInteger:
      if (integer || (real && layout.real_allowed)) return;
      report_field(number, layout, value,
                   real ? "is a real number: an integer is wanted" : "is not an integer");
      return;
    case FieldKind::kReal:
      if (real || (integer && layout.integer_allowed)) return;
      if (integer) {
        report_field(number, layout, value,
                     "is an integer: a real number needs its decimal point (" +
                         std::string(value) + ".)",
                     rules::codes::E102);
      } else {
        report_field(number, layout, value, "is not a real number");
      }
      return;
    case FieldKind::kNumber:
      if (integer || real) return;
      report_field(number, layout, value, "is not a number");
      return;
    case FieldKind::kComponents:
    case FieldKind::kComponentsOrZero: {
      const bool zero = layout.kind == FieldKind::kComponentsOrZero;
      if (integer && is_components(value, zero)) return;
      report_field(number, layout, value,
                   zero ? "is not component numbers (digits 1 to 6, none repeated) or 0"
                        : "is not component numbers (digits 1 to 6, none repeated)");
      return;
    }
    case FieldKind::kDefine:
      if (integer) {
        if (range_end) {
          if (entry_.last_id < id) define_range(layout, entry_.last_id + 1, id);
        } else {
          define(layout, id, number);
          if (layout.thru_allowed) {
            entry_.last_id_spec = &layout;
            entry_.last_id = id;
            entry_.define_open = true;
          }
        }
        return;
      }
      if (real && layout.real_allowed) return;
      report_field(number, layout, value, "is not an integer");
      return;
    case FieldKind::kLookUp:
      if (integer) {
        if (range_end) {
          // A range is one range: element ranges of loads must be whole,
          // grid point ranges need not be.
          const GroupSpec& group = table_.group(layout.space_or_group);
          if (second_ && group.space >= 0 &&
              table_.space(group.space).name == "element" && id > entry_.last_id) {
            std::int64_t first = entry_.last_id;
            bool whole = true;
            for (std::int64_t check = first; check <= id && whole; ++check) {
              whole = !missing_[layout.space_or_group].contains(
                  static_cast<std::uint32_t>(check));
            }
            if (!whole) report_range(layout, number, first, id);
          } else if (!second_ && group.space >= 0 &&
                     table_.space(group.space).name == "element" && id > entry_.last_id &&
                     id - entry_.last_id < (1 << 20)) {
            for (std::int64_t each = entry_.last_id; each <= id; ++each) {
              looked_up_[layout.space_or_group].add(static_cast<std::uint32_t>(each));
            }
          } else if (group.space >= 0 && table_.space(group.space).name != "element" &&
                     entry_.last_id > 0 && id >= entry_.last_id && id <= kLargestId &&
                     (look_up_set_ids_ || !group_is_set_id_[layout.space_or_group])) {
            // Other ranges need not be full, but must hold one ID at least.
            const auto first = static_cast<std::uint32_t>(entry_.last_id);
            const auto last = static_cast<std::uint32_t>(id);
            if (!second_) {
              open_ranges_.push_back({layout.space_or_group, first, last});
            } else if (any_empty_range_ &&
                       !served_in(layout.space_or_group, first, last)) {
              std::string label = field_label(number - 2, layout);
              std::int64_t start = entry_.last_id;
              report(Severity::kWarning, rules::codes::U004,
                     entry_words() + ' ' + label + " = " + std::to_string(first) +
                         " THRU " + std::to_string(last) + " names no " +
                         wanted_text(group) + " in the whole range",
                     label, {}, &start, true);
            }
          }
          entry_.last_id_open = false;
          return;
        }
        if (layout.scalar_point) {
          entry_.scalar_spec = &layout;
          entry_.scalar_id = id;
          entry_.scalar_number = number;
          return;
        }
        if (layout.thru_allowed) {
          // Looked up once the next field shows it is no range's start.
          entry_.last_id_spec = &layout;
          entry_.last_id = id;
          entry_.last_id_open = true;
          entry_.scalar_number = number;
          return;
        }
        look_up(layout, id, number);
        return;
      }
      if (real && layout.real_allowed) return;
      report_field(number, layout, value, "is not an integer");
      return;
  }
}

void ModelCheck::settle_last_id() {
  if (!entry_.last_id_open) return;
  entry_.last_id_open = false;
  look_up(*entry_.last_id_spec, entry_.last_id, entry_.scalar_number);
}

void ModelCheck::settle_scalar(std::string_view component) {
  const FieldSpec* layout = entry_.scalar_spec;
  if (layout == nullptr) return;
  entry_.scalar_spec = nullptr;
  std::int64_t id = entry_.scalar_id;
  if (id <= 0 || id > kLargestId) return;
  if (component.empty() || component == "0") {
    // A scalar element on component 0 or blank makes its scalar point.
    if (!second_) {
      const GroupSpec& group = table_.group(layout->space_or_group);
      implicit_[static_cast<std::size_t>(group.space)].add(
          static_cast<std::uint32_t>(id));
    }
    return;
  }
  look_up(*layout, id, entry_.scalar_number);
}

// Inlined where it is called: the common ID of the first reading, defined
// in a space of entries whose IDs are unique (an element, a mass or rigid
// element among them).
[[gnu::always_inline]] inline void ModelCheck::define(const FieldSpec& layout,
                                                      std::int64_t id, int number) {
  if (second_ ||
      (layout.sharing != Sharing::kUnique && layout.sharing != Sharing::kMassOrRigid) ||
      id <= 0 || id > kLargestId) {
    define_other(layout, id, number);
    return;
  }
  const auto space = static_cast<std::size_t>(layout.space_or_group);
  const auto value = static_cast<std::uint32_t>(id);
  IdSet* const ids = &space_ids_[space];
  IdSet* own = own_ids(space, ids);
  ids->add(value);
  if (own != nullptr) own->add(value);
  if (const int group = marked_group_[space]; group >= 0)
    met_[static_cast<std::size_t>(group)].mark(value);
}

void ModelCheck::define_other(const FieldSpec& layout, std::int64_t id, int number) {
  // A scalar element's point 0 is the ground.
  if (layout.sharing == Sharing::kMade && id == 0) return;
  if (id <= 0 || id > kLargestId) {
    report_field(number, layout, std::to_string(id),
                 id <= 0 ? "is not an ID above 0" : "is too large for an ID",
                 rules::codes::E104);
    return;
  }
  const auto space = static_cast<std::size_t>(layout.space_or_group);
  const auto value = static_cast<std::uint32_t>(id);
  if (second_) {
    if (any_duplicated_ && duplicated_[space].contains(value)) {
      entry_.definitions.push_back({static_cast<int>(space), id, layout.sharing});
      entry_.duplicate_candidate = true;
    }
    return;
  }
  if (layout.sharing == Sharing::kMade) {
    // A scalar point of a scalar element: defined, never a duplicate.
    implicit_[space].add(value);
    return;
  }
  IdSet* ids = &space_ids_[space];
  if (layout.sharing == Sharing::kSet) {
    std::int64_t& last = last_set_id_[static_cast<std::size_t>(entry_.index)];
    if (last == id) return;
    last = id;
    ids = &set_ids_[space];
  }
  // In space_ids_, a second definition is found when the set merges its
  // batch.
  // The entry's own set first: a second kind's first ID is no part of
  // what the first kind defined.
  IdSet* own = own_ids(space, ids);
  ids->add(value);
  if (own != nullptr) own->add(value);
  if (const int group = marked_group_[space]; group >= 0)
    met_[static_cast<std::size_t>(group)].mark(value);
}

void ModelCheck::define_range(const FieldSpec& layout, std::int64_t first,
                              std::int64_t last) {
  if (first <= 0 || last > kLargestId) return;
  const auto space = static_cast<std::size_t>(layout.space_or_group);
  if (second_) {
    // The range's IDs that another entry defines too: each a definition
    // of this entry that the duplicates compare.
    if (!any_duplicated_) return;
    IdSet again;
    again.add_range(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
    again.keep_common(duplicated_[space]);
    again.for_each([&](std::uint32_t id) {
      entry_.definitions.push_back({static_cast<int>(space), id, layout.sharing});
      entry_.duplicate_candidate = true;
      return true;
    });
    return;
  }
  // IDs of a range that were defined before are duplicates too.
  IdSet range;
  range.add_range(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
  IdSet again;
  again.add_all(range);
  again.keep_common(space_ids_[space]);
  duplicated_[space].add_all(again);
  IdSet* own = own_ids(space, &space_ids_[space]);
  space_ids_[space].add_all(range);
  if (own != nullptr) own->add_all(range);
}

[[gnu::always_inline]] inline void ModelCheck::look_up(const FieldSpec& layout,
                                                       std::int64_t id, int number) {
  if (id <= 0 || id > kLargestId) return;
  const auto group = static_cast<std::size_t>(layout.space_or_group);
  if (group_is_set_id_[group] && !look_up_set_ids_) return;
  const auto value = static_cast<std::uint32_t>(id);
  if (second_) {
    if (missing_[group].contains(value)) report_missing(layout, number, id);
    return;
  }
  // Looked up before, or defined where every entry of the space serves.
  if (met_[group].seen(value)) return;
  looked_up_[group].add(value);
}

void ModelCheck::check_required() {
  const EntrySpec& layout = *entry_.layout;
  if ((layout.required_mask & ~entry_.given) == 0) return;
  for (std::size_t i = 0; i < layout.fixed.size() && i < 64; ++i) {
    const FieldSpec* field = layout.fixed[i];
    if (field == nullptr || !field->required || (entry_.given >> i & 1)) continue;
    if (field->default_from != 0 && (entry_.given >> (field->default_from - 1) & 1))
      continue;
    std::string message = entry_words();
    message += ' ';
    message += field_label(static_cast<int>(i) + 1, *field);
    message += " is blank: the entry needs it";
    report(Severity::kError, rules::codes::E103, std::move(message),
           field_label(static_cast<int>(i) + 1, *field), {}, nullptr, true);
  }
}

[[gnu::always_inline]] inline void ModelCheck::close_entry() {
  if (observed_entry_ >= 0) end_observed();
  if (value_entry_) {
    value_entry_ = false;
    value_observer_->end();
  }
  if (entry_.index >= 0 && entry_.layout->checked) {
    // Each called only where it has something to do: this runs for every
    // entry.
    if (entry_.last_id_open) settle_last_id();
    if (entry_.scalar_spec != nullptr) settle_scalar({});
    if ((entry_.layout->required_mask & ~entry_.given) != 0) check_required();
    if (entry_.continued) {
      report(Severity::kError, rules::codes::E202,
             entry_words() +
                 ": the large-field line is marked to go on, but its second half line is "
                 "missing",
             {}, {}, nullptr, true);
    }
    if (entry_.duplicate_candidate) report_duplicate();
  }
  entry_.index = -1;
  entry_.layout = nullptr;
  entry_.next_field = 1;
  entry_.continued = false;
  entry_.last_id_open = false;
  entry_.define_open = false;
  entry_.thru = false;
  entry_.scalar_spec = nullptr;
  entry_.given = 0;
  entry_.id_size = 0;
  entry_.definitions.clear();
  entry_.values_text.clear();
  entry_.duplicate_candidate = false;
}

// What an observer is handed.

void ModelCheck::observe(EntryObserver* observer) {
  observer_ = observer;
  observed_.assign(static_cast<std::size_t>(table_.entry_count()), false);
  if (observer == nullptr) return;
  observer->deck_read_once(place_each_entry_);
  for (std::string_view name : observer->observed_entries()) {
    const int index = table_.find(name);
    if (index >= 0) observed_[static_cast<std::size_t>(index)] = true;
  }
}

void ModelCheck::observe_fields(const BulkLine& line) {
  const auto first = static_cast<std::size_t>(observed_next_ - 1);
  const std::size_t end = first + static_cast<std::size_t>(line.count);
  if (observed_values_.size() < end) observed_values_.resize(end);
  // Fields a shorter line before left out are blank.
  for (std::size_t i = observed_count_; i < first; ++i) observed_values_[i] = {};
  FieldValue* fields = observed_values_.data() + first;
  if (fields_ahead_ != nullptr) {
    // A small-field line read ahead: its data columns copied at once, each
    // field's text found in the copy where it lies in the line.
    const char* const data = columns_at_ + 8;
    const std::size_t size = plain_end_ > 8 ? plain_end_ - 8 : 0;
    char* const to = observed_room(size);
    if (size != 0) std::memcpy(to, data, size);
    for (int i = 0; i < line.count; ++i) {
      FieldValue& field = fields[i];
      field_value(line, i, &field);
      if (!field.text.empty())
        field.text = {to + (field.text.data() - data), field.text.size()};
    }
    observed_used_ += size;
  } else {
    // The texts of a line's fields are at most as long as the line, or as
    // its 80 columns with its tabs set out.
    char* to = observed_room(current_line_.size() + kColumnBytes);
    for (int i = 0; i < line.count; ++i) {
      // Read as the model's own checks read it: a field read from its
      // masks is not scanned again.
      FieldValue& field = fields[i];
      field_value(line, i, &field);
      const std::size_t size = field.text.size();
      if (size == 0) continue;
      if (size <= 16) {
        copy_short(to, field.text.data(), size);
      } else {
        std::memcpy(to, field.text.data(), size);
      }
      field.text = {to, size};
      to += size;
      observed_used_ += size;
    }
  }
  observed_count_ = std::max(observed_count_, end);
  observed_next_ += line.capacity;
}

[[gnu::always_inline]] inline char* ModelCheck::observed_room(std::size_t size) {
  if (observed_text_.size() - observed_used_ < size) [[unlikely]]
    grow_observed_text(size);
  return observed_text_.data() + observed_used_;
}

void ModelCheck::grow_observed_text(std::size_t size) {
  const char* const before = observed_text_.data();
  std::vector<std::size_t> offsets(observed_count_);
  for (std::size_t i = 0; i < observed_count_; ++i) {
    const std::string_view text = observed_values_[i].text;
    offsets[i] = text.empty() ? 0 : static_cast<std::size_t>(text.data() - before);
  }
  observed_text_.resize(std::max(2 * observed_text_.size(), observed_used_ + size + 256));
  for (std::size_t i = 0; i < observed_count_; ++i) {
    std::string_view& text = observed_values_[i].text;
    if (!text.empty()) text = {observed_text_.data() + offsets[i], text.size()};
  }
}

void ModelCheck::end_observed() {
  // Blank fields at the end are no fields: a line read from its columns
  // counts them, a free-field line does not.
  while (observed_count_ > 0 && observed_values_[observed_count_ - 1].text.empty())
    --observed_count_;
  observer_->entry(table_.entry(observed_entry_).name,
                   std::span<const FieldValue>(observed_values_.data(), observed_count_),
                   observed_at_);
  observed_entry_ = -1;
}

// The end of a reading.

void ModelCheck::end_first_reading(bool read_whole, std::string_view missing_file) {
  lines_all_read_ = true;
  close_entry();
  for (IdBits& bits : met_) bits.clear();
  for (int s = 0; s < table_.space_count(); ++s) {
    const auto si = static_cast<std::size_t>(s);
    space_ids_[si].empty();  // merges its batch, and so finds the duplicates
    if (space_mixes_[si]) {
      // A set's ID that an entry of its own defines as well (RLOAD1 8 and
      // DLOAD 8).
      IdSet both;
      both.add_all(set_ids_[si]);
      both.keep_common(space_ids_[si]);
      duplicated_[si].add_all(both);
    }
    if (!duplicated_[si].empty()) any_duplicated_ = true;
  }
  read_whole_ = read_whole;
  missing_file_.assign(missing_file);
  for (int g = 0; g < table_.group_count(); ++g) {
    const auto gi = static_cast<std::size_t>(g);
    IdSet& wanted = looked_up_[gi];
    if (wanted.empty()) continue;
    const GroupSpec& group = table_.group(g);
    if (group.space < 0) continue;
    const auto space = static_cast<std::size_t>(group.space);
    // The IDs looked up become those missing: no copy of the set.
    IdSet& missing = missing_[gi];
    missing = std::move(wanted);
    missing.keep_only_outside({});
    missing.remove_all(implicit_[space]);
    if (group_is_whole_space_[gi]) {
      missing.remove_all(space_ids_[space]);
      missing.remove_all(set_ids_[space]);
    } else {
      for (int entry : group.entries) {
        if (const IdSet* own = own_set(entry)) missing.remove_all(*own);
      }
    }
    if (references_left_out_ || !uncertain_[space].empty()) missing.clear();
    if (!missing.empty()) any_missing_ = true;
  }
  for (const Range& range : open_ranges_) {
    const GroupSpec& group = table_.group(range.group);
    if (references_left_out_ ||
        !uncertain_[static_cast<std::size_t>(group.space)].empty()) {
      continue;
    }
    if (!served_in(range.group, range.first, range.last)) any_empty_range_ = true;
  }
  open_ranges_.clear();
  open_ranges_.shrink_to_fit();
  settle_commands();
  if (references_left_out_) {
    for (IdSet& set : duplicated_) set.clear();
    any_duplicated_ = false;
  }
  if (observer_ != nullptr) observer_again_ = observer_->end_first_reading();
}

bool ModelCheck::served_in(int group_index, std::uint32_t first,
                           std::uint32_t last) const {
  const GroupSpec& group = table_.group(group_index);
  const auto space = static_cast<std::size_t>(group.space);
  if (implicit_[space].any_in(first, last)) return true;
  if (group_is_whole_space_[static_cast<std::size_t>(group_index)]) {
    return space_ids_[space].any_in(first, last) || set_ids_[space].any_in(first, last);
  }
  for (int entry : group.entries) {
    const IdSet* own = own_set(entry);
    if (own != nullptr && own->any_in(first, last)) return true;
  }
  return false;
}

std::string ModelCheck::wanted_text(const GroupSpec& group) const {
  if (group.whole_space) return std::string(table_.space(group.space).noun);
  return name_list(group.entry_names, " or ");
}

bool ModelCheck::wants_second_reading() const {
  return any_missing_ || any_duplicated_ || any_empty_range_ || wants_places_ ||
         findings_dropped_ > 0 || observer_again_;
}

void ModelCheck::start_second_reading(FindingSink* sink) {
  second_ = true;
  if (observer_again_) observer_->start_second_reading();
  sink_ = sink;
  // Where only the observer wants the deck again, the findings of the
  // first reading are all there is to report, each with its place; else
  // the second reading finds them again, in deck order with the others.
  second_for_observer_ = observer_again_ && !any_missing_ && !any_duplicated_ &&
                         !any_empty_range_ && !wants_places_ && findings_dropped_ == 0;
  if (!second_for_observer_) {
    kept_.clear();
    kept_.shrink_to_fit();
  }
  findings_dropped_ = 0;
  section_ = Section::kExecutive;
  seen_content_ = bulk_only_ = seen_cend_ = seen_begin_bulk_ = seen_enddata_ = false;
  seen_entry_ = include_goes_on_ = plot_section_ = false;
  close_entry();
}

void ModelCheck::finish(FindingSink& sink, bool read_again) {
  close_entry();
  sink_ = &sink;
  const bool findings_kept = !read_again || second_for_observer_;
  second_for_observer_ = false;
  if (findings_kept) {
    // Case control's selections, at their lines where those were kept:
    // case control comes before the bulk data whose findings were kept.
    for (std::size_t i : missing_commands_) {
      const CommandLookup& lookup = command_lookups_[i];
      report_command(lookup.command, lookup.id,
                     lookup.at.line != 0 ? &lookup.at : nullptr);
    }
    for (Kept& kept : kept_) {
      ModelFinding f = kept.finding;
      f.message = kept.message;
      f.entry = kept.entry;
      f.field = kept.field;
      f.value = kept.value;
      f.first.file = kept.first_file;
      if (f.level != Severity::kNote) ++errors_and_warnings_;
      sink.found(f);
    }
    kept_.clear();
    if (findings_dropped_ > 0) {
      report(
          Severity::kNote, rules::codes::N005,
          std::to_string(findings_dropped_) +
              " more findings of fields and entries are not shown: the deck could not be "
              "read a second time");
    }
    // IDs that only a second reading could place: each without a line.
    for (int g = 0; g < table_.group_count(); ++g) {
      const GroupSpec& group = table_.group(g);
      missing_[static_cast<std::size_t>(g)].for_each([&](std::uint32_t id) {
        std::int64_t value = id;
        report(Severity::kError, rules::codes::U001,
               std::string(table_.space(group.space).noun) + ' ' + std::to_string(id) +
                   " is looked up but no " + wanted_text(group) + " defines it",
               {}, {}, &value);
        return true;
      });
    }
    for (int s = 0; s < table_.space_count(); ++s) {
      duplicated_[static_cast<std::size_t>(s)].for_each([&](std::uint32_t id) {
        std::int64_t value = id;
        report(Severity::kError, rules::codes::D001,
               std::string(table_.space(s).noun) + ' ' + std::to_string(id) +
                   " is defined more than once",
               {}, {}, &value);
        return true;
      });
    }
  }
  // What concerns the whole deck.
  // The solver inserts a CEND, a BEGIN BULK before the first entry and an
  // ENDDATA where they are missing: worth knowing, but no fault.
  if (!bulk_only_) {
    if (!seen_cend_) {
      report(Severity::kNote, rules::codes::C001,
             "no CEND line: the solver ends the executive control where the case control "
             "starts");
    }
    if (!seen_begin_bulk_ && !seen_entry_) {
      report(Severity::kError, rules::codes::C002,
             "no BEGIN BULK line and no bulk data entry: the deck has no model");
    } else if (!seen_begin_bulk_) {
      report(Severity::kNote, rules::codes::C003,
             "no BEGIN BULK line: the solver starts the bulk data at the first entry, "
             "line " +
                 std::to_string(bulk_start_line_));
    } else if (!seen_enddata_) {
      report(Severity::kNote, rules::codes::C004,
             "no ENDDATA line at the end of the bulk data");
    }
  }
  if (older_dialect_) {
    report(Severity::kNote, rules::codes::N001,
           "entries not checked: " + left_out_reason_);
  } else if (references_left_out_) {
    report(Severity::kNote, rules::codes::N002,
           "references and duplicates not checked: " + left_out_reason_);
  }
  for (int s = 0; s < table_.space_count(); ++s) {
    const std::string& why = uncertain_[static_cast<std::size_t>(s)];
    if (why.empty()) continue;
    report(Severity::kNote, rules::codes::N003,
           std::string("references to ") + std::string(table_.space(s).noun) +
               "s not checked: " + why + " makes " + std::string(table_.space(s).noun) +
               "s that are not read");
  }
  if (!read_whole_ && any_missing_) {
    report(
        Severity::kNote, rules::codes::N004,
        "IDs reported as defined nowhere may be defined in the included file that could "
        "not be read");
  }
  if (observer_ != nullptr) errors_and_warnings_ += observer_->finish(sink);
  if (value_observer_ != nullptr) errors_and_warnings_ += value_observer_->finish(sink);
}

// Findings.

std::string ModelCheck::place_text(const Place& at) const {
  std::string text(at.file.empty() ? std::string_view(deck_name_) : at.file);
  text += ':';
  text += std::to_string(at.line);
  return text;
}

std::string ModelCheck::field_label(int number, const FieldSpec& layout) const {
  return entry_.layout->label(number, layout);
}

std::string ModelCheck::entry_words() const {
  std::string text(entry_.name);
  if (entry_.id_size != 0) {
    text += ' ';
    text.append(entry_.id_text.data(), entry_.id_size);
  }
  return text;
}

void ModelCheck::report_field(int number, const FieldSpec& layout, std::string_view value,
                              std::string_view what, std::string_view code) {
  std::string label = field_label(number, layout);
  std::string message = entry_words();
  message += ' ';
  message += label;
  message += " = \"";
  message += value;
  message += "\" ";
  message += what;
  report(Severity::kError, code, std::move(message), label, value);
}

void ModelCheck::report_missing(const FieldSpec& layout, int number, std::int64_t id) {
  const GroupSpec& group = table_.group(layout.space_or_group);
  std::string label = field_label(number, layout);
  std::string message = entry_words();
  message += ' ';
  message += label;
  message += " = ";
  message += std::to_string(id);
  // Defined, but by an entry of another kind?
  std::string_view other;
  for (int definer : table_.definers(group.space)) {
    if (std::find(group.entries.begin(), group.entries.end(), definer) !=
        group.entries.end()) {
      continue;
    }
    const IdSet* own = own_set(definer);
    if (own != nullptr && own->contains(static_cast<std::uint32_t>(id))) {
      other = table_.entry(definer).name;
      break;
    }
  }
  std::string_view code = rules::codes::U001;
  if (!other.empty()) {
    code = rules::codes::U002;
    message += " names ";
    message += other;
    message += ' ';
    message += std::to_string(id);
    message += ", not ";
    message += group.entry_names.size() == 1 ? "a " : "a ";
    message += name_list(group.entry_names, " or ");
  } else {
    message += " names no ";
    message += wanted_text(group);
    message += " with ID ";
    message += std::to_string(id);
  }
  // The solver only warns of a constraint set that an SPCADD names and
  // nothing defines.
  const Severity severity =
      group.name == "constraint_set" ? Severity::kWarning : Severity::kError;
  report(severity, code, std::move(message), label, {}, &id, true);
}

void ModelCheck::report_range(const FieldSpec& layout, int number, std::int64_t first,
                              std::int64_t last) {
  const GroupSpec& group = table_.group(layout.space_or_group);
  std::int64_t absent = first;
  while (absent < last &&
         !missing_[layout.space_or_group].contains(static_cast<std::uint32_t>(absent))) {
    ++absent;
  }
  std::string label = field_label(number - 2, layout);
  std::string message = entry_words() + ' ' + label + " = " + std::to_string(first) +
                        " THRU " + std::to_string(last) + " names no " +
                        wanted_text(group) + " with ID " + std::to_string(absent);
  report(Severity::kError, rules::codes::U003, std::move(message), label, {}, &absent,
         true);
}

void ModelCheck::report_duplicate() {
  // A range that copies another entry's range is one copy, said once.
  std::optional<Place> copy_of;
  for (const Entry::Definition& definition : entry_.definitions) {
    auto key = std::make_pair(definition.space, definition.id);
    auto found = first_definitions_.find(key);
    if (found == first_definitions_.end()) {
      first_definitions_.emplace(
          key, FirstDefinition{entry_.at, std::string(entry_.name), entry_.values_text,
                               definition.sharing});
      continue;
    }
    const FirstDefinition& first = found->second;
    // Entries of one set of many lines (RLOAD1 8 twice) are no duplicates.
    if (first.sharing == Sharing::kSet && definition.sharing == Sharing::kSet) continue;
    const std::string noun(table_.space(definition.space).noun);
    std::string message = entry_words();
    Severity severity = Severity::kError;
    std::string_view code = rules::codes::D001;
    if (first.sharing == Sharing::kMassOrRigid ||
        definition.sharing == Sharing::kMassOrRigid) {
      severity = Severity::kWarning;
      code = rules::codes::D003;
      message += " shares its ID with the " + first.entry + " at " +
                 place_text(first.at) +
                 ": mass and rigid elements should have IDs of their own";
    } else if (first.entry == std::string_view(entry_.name) &&
               first.values == entry_.values_text) {
      if (copy_of && copy_of->file == first.at.file && copy_of->line == first.at.line)
        continue;
      copy_of = first.at;
      severity = Severity::kWarning;
      code = rules::codes::D002;
      message += " is an identical copy of the entry at " + place_text(first.at);
    } else {
      message += " defines " + noun + ' ' + std::to_string(definition.id) +
                 " again, with other values than the " + first.entry + " at " +
                 place_text(first.at);
    }
    std::int64_t id = definition.id;
    report(severity, code, std::move(message), {}, {}, &id, true, &first.at);
  }
}

void ModelCheck::report(Severity severity, std::string_view code, std::string message,
                        std::string_view field, std::string_view value,
                        const std::int64_t* id, bool at_entry, const Place* first,
                        const Place* at) {
  // Found in the first reading already.
  if (second_for_observer_) return;
  if (at_entry && !second_ && !place_each_entry_) {
    // The place of the entry's first line is known to the second reading.
    wants_places_ = true;
    return;
  }
  const rules::Rule* rule = rules::find(code);
  const std::string_view kind = rule != nullptr ? rule->kind : std::string_view();
  ModelFinding f;
  f.level = severity;
  f.code = code;
  f.kind = kind;
  f.message = message;
  f.entry = entry_.index >= 0 ? std::string_view(entry_.name) : std::string_view();
  f.field = field;
  f.value = value;
  if (id != nullptr) {
    f.has_id = true;
    f.id = *id;
  }
  if (first != nullptr) f.first = *first;
  if (at_ != nullptr && kind != "section" && kind != "model_note" &&
      !(kind == "undefined" && !at_entry && entry_.index < 0) &&
      !(kind == "duplicate" && !at_entry)) {
    f.at = at_entry ? entry_.at : at_->place();
  }
  if (at != nullptr) f.at = *at;
  if (sink_ != nullptr) {
    if (severity != Severity::kNote) ++errors_and_warnings_;
    sink_->found(f);
    return;
  }
  if (kept_.size() >= kKeptFindings) {
    ++findings_dropped_;
    return;
  }
  Kept& kept = kept_.emplace_back();
  kept.finding = f;
  kept.message = std::move(message);
  kept.entry.assign(f.entry);
  kept.field.assign(field);
  kept.value.assign(value);
  kept.first_file.assign(f.first.file);
}

}  // namespace torvex::model
