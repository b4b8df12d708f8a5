#include "checker/references.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "model/entry_table.h"

namespace torvex {
namespace {

constexpr int kKinds = static_cast<int>(EntryKind::kCount);

constexpr std::array<std::string_view, kKinds> kEntryNames = {
    "EIGRL",   "EIGR",  "FREQ",   "FREQ1",  "FREQ2",   "FREQ3",   "FREQ4",
    "FREQ5",   "TSTEP", "DLOAD",  "RLOAD1", "RLOAD2",  "TLOAD1",  "TLOAD2",
    "TABDMP1", "SPC",   "SPC1",   "SPCADD", "TABLED1", "TABLED2", "TABLED3",
    "TABLED4", "DAREA", "FORCE",  "FORCE1", "FORCE2",  "MOMENT",  "MOMENT1",
    "MOMENT2", "PLOAD", "PLOAD1", "PLOAD2", "PLOAD4",  "SPCD",    "LSEQ"};

using K = EntryKind;

// The sets of entry kinds that serve a lookup, with what they call the ID.
struct Wanted {
  std::initializer_list<EntryKind> kinds;
  std::string_view id_name;
};
enum : std::uint8_t {
  kEigen,
  kFrequencies,
  kTimeSteps,
  kFrequencyLoads,
  kTransientLoads,
  kDamping,
  kConstraints,
  kExcitations,
  kTables,
  kFrequencyLoadEntries,
  kTransientLoadEntries,
  kConstraintSets,
  kWantedCount
};
const Wanted kWanted[kWantedCount] = {
    {{K::kEigrl, K::kEigr}, "SID"},
    {{K::kFreq, K::kFreq1, K::kFreq2, K::kFreq3, K::kFreq4, K::kFreq5}, "SID"},
    {{K::kTstep}, "SID"},
    {{K::kDload, K::kRload1, K::kRload2}, "SID"},
    {{K::kDload, K::kTload1, K::kTload2}, "SID"},
    {{K::kTabdmp1}, "TID"},
    {{K::kSpc, K::kSpc1, K::kSpcadd}, "SID"},
    {{K::kDarea, K::kForce, K::kForce1, K::kForce2, K::kMoment, K::kMoment1, K::kMoment2,
      K::kPload, K::kPload1, K::kPload2, K::kPload4, K::kSpcd, K::kLseq},
     "ID"},
    {{K::kTabled1, K::kTabled2, K::kTabled3, K::kTabled4}, "TID"},
    {{K::kRload1, K::kRload2}, "SID"},
    {{K::kTload1, K::kTload2}, "SID"},
    {{K::kSpc, K::kSpc1}, "SID"},
};

// The case control commands that look an ID up; a field of a bulk data
// entry that does is read from the table of entries (model/entries.def).
enum : std::uint8_t {
  kMethod,
  kFrequency,
  kTstepCommand,
  kDloadCommand,
  kSdamping,
  kSpcCommand,
  kCommands,
  kBulkField = kCommands,  // Lookup::source of a bulk data entry's field
};
constexpr std::string_view kCommandNames[] = {"METHOD", "FREQUENCY", "TSTEP",
                                              "DLOAD",  "SDAMPING",  "SPC"};

// What the reference checks take from the table: for each entry read
// here, its kind; for each group of entries a field may look up here,
// the set of kinds that serve it (the dynamic loads of a DLOAD by the
// profile); and the last field of each kind that matters.
struct TableUse {
  std::vector<std::int8_t> kind_of_entry;  // by the table's entry, or -1
  std::array<int, kKinds> entry_of_kind{};
  std::array<std::int64_t, kKinds> last_field{};
  std::array<bool, kKinds> looks_up{};
  int excitation = -1, table = -1, dynamic_loads = -1, constraint_sets = -1;

  TableUse() {
    const model::EntryTable& entries = model::EntryTable::get();
    kind_of_entry.assign(static_cast<std::size_t>(entries.entry_count()), -1);
    excitation = entries.group_of("excitation");
    table = entries.group_of("table");
    dynamic_loads = entries.group_of("dynamic_load_entry");
    constraint_sets = entries.group_of("constraint_set");
    for (int kind = 0; kind < kKinds; ++kind) {
      const int entry = entries.find(kEntryNames[static_cast<std::size_t>(kind)]);
      entry_of_kind[static_cast<std::size_t>(kind)] = entry;
      if (entry < 0) continue;
      kind_of_entry[static_cast<std::size_t>(entry)] = static_cast<std::int8_t>(kind);
      const model::EntrySpec& layout = entries.entry(entry);
      std::int64_t last = 1;
      for (std::size_t i = 0; i < layout.fixed.size(); ++i) {
        if (layout.fixed[i] != nullptr && matters(*layout.fixed[i])) {
          last = static_cast<std::int64_t>(i) + 1;
        }
      }
      for (const model::FieldSpec* field : layout.unit) {
        if (field != nullptr && matters(*field)) {
          last = std::numeric_limits<std::int64_t>::max() / 2;
        }
      }
      last_field[static_cast<std::size_t>(kind)] = last;
      for (const model::FieldSpec& field : layout.storage) {
        looks_up[static_cast<std::size_t>(kind)] |= wanted_of(field) >= 0;
      }
    }
  }
  // The set of kinds a field's lookup wants (kWanted), or -1.
  int wanted_of(const model::FieldSpec& field,
                Profile profile = Profile::kFrequencyResponse) const {
    if (field.kind != model::FieldKind::kLookUp) return -1;
    const int group = field.space_or_group;
    if (group == excitation) return kExcitations;
    if (group == table) return kTables;
    if (group == constraint_sets) return kConstraintSets;
    if (group == dynamic_loads) {
      return profile == Profile::kModalTransient ? kTransientLoadEntries
                                                 : kFrequencyLoadEntries;
    }
    return -1;
  }
  bool matters(const model::FieldSpec& field) const {
    return field.kind == model::FieldKind::kDefine || wanted_of(field) >= 0;
  }
};

const TableUse& table_use() {
  static const TableUse use;
  return use;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_word_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// The word at the start of text (letters and digits), upper case, into
// word; false when it is longer than the buffer.
bool take_word(std::string_view* text, std::array<char, 16>& word,
               std::string_view* out) {
  std::size_t size = 0;
  while (size < text->size() && is_word_byte((*text)[size])) ++size;
  if (size > word.size()) return false;
  for (std::size_t i = 0; i < size; ++i) word[i] = upper((*text)[i]);
  *out = {word.data(), size};
  text->remove_prefix(size);
  return true;
}

// The case control command a word names: the command's name or its first
// four letters at least (SPC has three).
int command_of(std::string_view word) {
  for (int command = 0; command < kCommands; ++command) {
    std::string_view name = kCommandNames[command];
    if (word == name || (word.size() >= 4 && name.starts_with(word))) return command;
  }
  return -1;
}

}  // namespace

void ReferenceCheck::add_keywords(KeywordList* list) const {
  if (section_ < Section::kBulk) {
    // A command's = is followed by blanks or its integer; CEND and BULK
    // are in any case (their last two letters, of the rarest).
    for (std::string_view text :
         {"= ", "=\t", "=+", "=-", "=0", "=1", "=2", "=3", "=4", "=5", "=6",
          "=7", "=8",  "=9", "ND", "Nd", "nD", "nd", "LK", "Lk", "lK", "lk"}) {
      list->add(text);
    }
    // SUBCASE and SUBCOM, SYMCOM, REPCASE, in any case: where a subcase
    // starts.
    for (std::string_view text :
         {"BC", "Bc", "bC", "bc", "MC", "Mc", "mC", "mc", "PC", "Pc", "pC", "pc"}) {
      list->add(text);
    }
    return;
  }
  if (section_ != Section::kBulk) return;
  // Each entry name read here contains one of these; the names of the
  // entries that only case control looks up, while a command waits for
  // one.
  // Names are read in any case; the search looks for them in capitals,
  // and in small letters too in a deck that writes entries so (each text
  // searched for costs every line a little).
  for (std::string_view text :
       {"LOAD", "TABLED", "SPC", "DAREA", "FORCE", "MOMENT", "LSEQ", "ENDDATA"}) {
    list->add(text);
  }
  if (small_letters_) {
    for (std::string_view text :
         {"load", "tabled", "spc", "darea", "force", "moment", "lseq", "enddata"}) {
      list->add(text);
    }
  }
  auto add = [&](std::string_view upper_case, std::string_view lower_case) {
    list->add(upper_case);
    if (small_letters_) list->add(lower_case);
  };
  if (control_waiting_[kEigen] > 0) add("EIGR", "eigr");
  if (control_waiting_[kFrequencies] > 0) add("FREQ", "freq");
  if (control_waiting_[kTimeSteps] > 0) add("TSTEP", "tstep");
  if (control_waiting_[kDamping] > 0) add("TABDMP", "tabdmp");
}

bool ReferenceCheck::look_for_small_letters(std::string_view sample) {
  if (small_letters_) return false;
  for (std::size_t at = 0; at < sample.size(); ++at) {
    if ((at == 0 || sample[at - 1] == '\n') && sample[at] >= 'a' && sample[at] <= 'z') {
      small_letters_ = true;
      return true;
    }
  }
  return false;
}

void ReferenceCheck::count_control_lookups() {
  // The commands the run does not read: replaced in their subcase, or
  // above the first SUBCASE and replaced in every subcase.
  defaults_used_ =
      subcases_ == 0 ? ~std::uint32_t{0} : defaults_used_ | ~subcase_commands_;
  std::erase_if(pending_, [&](const Lookup& lookup) {
    return lookup.superseded ||
           (lookup.subcase == 0 &&
            (defaults_used_ & (std::uint32_t{1} << lookup.source)) == 0);
  });
  for (Lookup& lookup : pending_) {
    lookup.waiting = true;
    ++control_waiting_[lookup.wanted];
  }
  control_lookups_ = pending_.size();
  control_waiting_total_ = pending_.size();
}

int ReferenceCheck::control_line(std::string_view line) {
  std::string_view text = skip_blanks(line_content(line));
  std::array<char, 16> buffer;
  std::string_view word;
  if (!take_word(&text, buffer, &word) || word.empty()) return -1;
  text = skip_blanks(text);
  if (word == "CEND" && text.empty()) {
    // What came before was executive control after all: the commands
    // read there were none.
    if (section_ == Section::kExecutive) {
      pending_.clear();
      subcases_ = 0;
      subcase_commands_ = 0;
      defaults_used_ = 0;
      section_ = Section::kCase;
    }
    return -1;
  }
  if (word == "BEGIN") {
    std::array<char, 16> second_buffer;
    std::string_view second;
    if (take_word(&text, second_buffer, &second) && second == "BULK") {
      section_ = Section::kBulk;
    }
    return -1;
  }
  if (section_ != Section::kBulk &&
      (word == "SUBCASE" || word == "SUBCOM" || word == "SYMCOM" || word == "REPCASE")) {
    // The subcase before keeps the commands above SUBCASE it did not give
    // itself.
    if (subcases_ > 0) defaults_used_ |= ~subcase_commands_;
    ++subcases_;
    subcase_commands_ = 0;
    return -1;
  }
  if (!text.empty() && text.front() == '(') {
    std::size_t close = text.find(')');
    if (close == std::string_view::npos) return -1;
    text = skip_blanks(text.substr(close + 1));
  }
  if (text.empty() || text.front() != '=') return -1;
  std::optional<std::int64_t> id = integer_field(text.substr(1));
  if (!id) return -1;
  command_id_ = *id;
  return command_of(word);
}

void ReferenceCheck::look_up_command(int command, const Place& at) {
  std::uint8_t wanted = kEigen;
  switch (command) {
    case kMethod:
      wanted = kEigen;
      break;
    case kFrequency:
      wanted = kFrequencies;
      break;
    case kTstepCommand:
      wanted = kTimeSteps;
      break;
    case kDloadCommand:
      wanted = profile_ == Profile::kModalTransient ? kTransientLoads : kFrequencyLoads;
      break;
    case kSdamping:
      wanted = kDamping;
      break;
    default:
      wanted = kConstraints;
      break;
  }
  // The solver takes the last of a command in a subcase.
  for (auto it = pending_.rbegin(); it != pending_.rend() && it->subcase == subcases_;
       ++it) {
    if (it->source == command && !it->superseded) {
      it->superseded = true;
      break;
    }
  }
  look_up(static_cast<std::uint8_t>(command), 0, wanted, command_id_, at);
  pending_.back().subcase = subcases_;
  if (subcases_ > 0) subcase_commands_ |= std::uint32_t{1} << command;
}

void ReferenceCheck::keep_for_repeats(std::string_view line) {
  std::string_view start = line.substr(0, repeated_.size());
  if (last_field_ != 1 || line_.capacity != 8 || start.size() < repeated_.size() ||
      start.find_first_of(",\t$") != std::string_view::npos) {
    return;
  }
  std::memcpy(repeated_.data(), start.data(), start.size());
  repeated_size_ = start.size();
}

bool ReferenceCheck::start_entry() {
  // Lines are read here only where their first letters may start one of
  // these names, in either case.
  static_assert(std::ranges::none_of(
      kEntryNames, [](std::string_view name) { return starts_other_entry(name); }));
  static_assert(!starts_other_entry("ENDDATA") && !starts_other_entry("enddata"));
  // The solver reads entry names in any case.
  std::array<char, 16> buffer;
  std::string_view name = line_.name;
  if (name.size() > buffer.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = upper(name[i]);
  name = {buffer.data(), name.size()};
  if (name == "ENDDATA") {
    section_ = Section::kAfter;
    return false;
  }
  if (name.size() < 3 || name.size() > 7) return false;
  const TableUse& use = table_use();
  const int entry = model::EntryTable::get().find(name);
  if (entry < 0 || use.kind_of_entry[static_cast<std::size_t>(entry)] < 0) return false;
  entry_ = static_cast<EntryKind>(use.kind_of_entry[static_cast<std::size_t>(entry)]);
  entry_spec_ = &model::EntryTable::get().entry(entry);
  next_field_ = 1;
  last_field_ = use.last_field[static_cast<std::size_t>(entry_)];
  entry_looks_up_ = use.looks_up[static_cast<std::size_t>(entry_)];
  return true;
}

void ReferenceCheck::take_fields() {
  for (int i = 0; i < line_.count && next_field_ + i <= last_field_; ++i) {
    field(next_field_ + i, line_.fields[i]);
  }
  next_field_ += line_.capacity;
  // Continuation lines matter while a field looked up may still come.
  entry_open_ = next_field_ <= last_field_;
}

void ReferenceCheck::field(std::int64_t number, std::string_view text) {
  // What the table says the field is: the ID the entry defines, or a set
  // ID it looks up (an entry the table does not read defines its field 1).
  const model::EntrySpec& layout = *entry_spec_;
  const model::FieldSpec* field = number <= std::numeric_limits<int>::max()
                                      ? layout.field(static_cast<int>(number))
                                      : nullptr;
  const bool defines = field != nullptr ? field->kind == model::FieldKind::kDefine
                                        : !layout.checked && number == 1;
  const int wanted = field != nullptr ? table_use().wanted_of(*field, profile_) : -1;
  if (!defines && wanted < 0) return;
  std::optional<std::int64_t> value = integer_field(text);
  if (!value) return;
  const std::int64_t id = *value;
  if (defines) {
    define(entry_, id);
    return;
  }
  // A table of 0 (or a real, or blank) is no table.
  if (wanted == kTables && id <= 0) return;
  look_up(kBulkField, static_cast<std::uint32_t>(number),
          static_cast<std::uint8_t>(wanted), id, entry_at_, entry_);
}

void ReferenceCheck::define(EntryKind kind, std::int64_t id) {
  const int k = static_cast<int>(kind);
  // Loads and constraints come in long runs of one set.
  if (any_defined_[k] && last_defined_[k] == id) return;
  any_defined_[k] = true;
  last_defined_[k] = id;
  if (!defined_[k].insert(id).second) return;
  // The commands this entry serves wait no more. Their lookups come
  // first, before those of the bulk data.
  if (control_waiting_total_ == 0) return;
  for (std::size_t i = 0; i < control_lookups_; ++i) {
    Lookup& lookup = pending_[i];
    if (!lookup.waiting || lookup.id != id) continue;
    for (EntryKind wanted : kWanted[lookup.wanted].kinds) {
      if (wanted != kind) continue;
      lookup.waiting = false;
      --control_waiting_total_;
      keywords_changed_ |= --control_waiting_[lookup.wanted] == 0;
    }
  }
}

bool ReferenceCheck::defined(std::uint8_t wanted, std::int64_t id) const {
  for (EntryKind kind : kWanted[wanted].kinds) {
    if (defined_[static_cast<int>(kind)].contains(id)) return true;
  }
  return false;
}

void ReferenceCheck::look_up(std::uint8_t source, std::uint32_t number,
                             std::uint8_t wanted, std::int64_t id, const Place& at,
                             EntryKind kind) {
  // What is defined already is not kept.
  if (section_ == Section::kBulk && defined(wanted, id)) return;
  pending_.push_back({at, id, source, number, wanted, false, kind});
}

std::size_t ReferenceCheck::finish() {
  entry_open_ = false;
  unresolved_.clear();
  auto same_place = [](const Place& a, const Place& b) {
    return a.line == b.line && a.file.data() == b.file.data() &&
           a.file.size() == b.file.size();
  };
  for (const Lookup& lookup : pending_) {
    if (defined(lookup.wanted, lookup.id)) continue;
    // One finding per line, name and ID.
    bool repeated = false;
    for (auto it = unresolved_.rbegin();
         it != unresolved_.rend() && same_place(it->at, lookup.at); ++it) {
      repeated |= it->id == lookup.id && from_of(*it) == from_of(lookup);
    }
    if (!repeated) unresolved_.push_back(lookup);
  }
  pending_.clear();
  pending_.shrink_to_fit();
  return unresolved_.size();
}

std::string_view ReferenceCheck::from_of(const Lookup& lookup) {
  if (lookup.source != kBulkField) return kCommandNames[lookup.source];
  return kEntryNames[static_cast<std::size_t>(lookup.kind)];
}

UnresolvedReference ReferenceCheck::finding_of(const Lookup& lookup) {
  field_name_.clear();
  if (lookup.source == kBulkField) {
    // The field as the table labels it (L1, L2, ... where fields repeat).
    const TableUse& use = table_use();
    const model::EntrySpec& layout = model::EntryTable::get().entry(
        use.entry_of_kind[static_cast<std::size_t>(lookup.kind)]);
    const int number = static_cast<int>(lookup.number);
    if (const model::FieldSpec* field = layout.field(number)) {
      field_name_ = layout.label(number, *field);
    }
  }
  wants_.clear();
  for (EntryKind kind : kWanted[lookup.wanted].kinds) {
    wants_.push_back(kEntryNames[static_cast<int>(kind)]);
  }
  return {
      lookup.at, from_of(lookup), field_name_, lookup.id, kWanted[lookup.wanted].id_name,
      wants_};
}

}  // namespace torvex
