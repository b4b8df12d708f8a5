/*
 * Builds, once, the table that readers of bulk data entries consult: each row of the .def files
 * becomes an add_space, add_group, add_entry or add_known call, in file order, and resolve() then
 * finishes everything that needs all rows present. read_field turns one "label:type" item into a
 * FieldSpec, and add_entry places those specs by field number into a fixed part and a repeating
 * unit. resolve() hashes the packed names by open addressing, fills group members and each space's
 * definers, and precomputes the per-line bit plans of checked entries. Every malformed row is
 * recorded in problems_ rather than stopping construction.
 */
#include "model/entry_table.h"

#include <algorithm>
#include <charconv>

namespace torvex::model {
namespace {

// Empty parts are dropped, so runs of separators collapse: "a||b" gives {"a", "b"}, and empty text
// gives an empty vector.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    std::size_t end = text.find(separator);
    std::string_view part = text.substr(0, end);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// The last name byte lands in the lowest bits of the key, so the key is scrambled before resolve()
// and find() mask it down to a slot index.
std::uint64_t mix(std::uint64_t key) {
  key ^= key >> 29;
  key *= 0x9e3779b97f4a7c15ull;
  return key ^ (key >> 32);
}

// Levenshtein distance, for names of a few letters.
std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the edit-distance matrix is kept; after row i, row[j] is the distance between the
  // first i letters of a and the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diagonal holds the previous row's value at j - 1, saved before row[j - 1] is overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two letters swapped count as one change (CQAUD4).
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], diagonal);
      }
      diagonal = above;
    }
  }
  // The last cell of the last row is the distance between the whole strings.
  return row[b.size()];
}

}  // namespace

// Bytes are packed with the first letter highest, so "AB" gives 0x4142; empty or over-long names
// give 0, which find() treats as absent.
std::uint64_t name_key(std::string_view upper_name) {
  if (upper_name.empty() || upper_name.size() > 8) return 0;
  std::uint64_t key = 0;
  for (char c : upper_name) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

// Example: repeat_from 3, period 2, one fixed field labelled "Gi", number 7: before = 1, (7 - 3) /
// 2 = 2, occurrence 4, and "Gi" becomes "G4".
std::string EntrySpec::label(int number, const FieldSpec& layout) const {
  std::string text(layout.label);
  if (repeat_from == 0 || number < repeat_from) return text;
  int before = 0;
  for (const FieldSpec* at : fixed) before += at != nullptr && at->label == layout.label;
  const int occurrence = before + (number - repeat_from) / period + 1;
  if (!text.empty() && text.back() == 'i') text.pop_back();
  // A label that already ends in a digit, or that was only "i", is returned unnumbered.
  if (text.empty() || (text.back() >= '0' && text.back() <= '9')) return text;
  return text + std::to_string(occurrence);
}

// A function-local static, so construction happens on the first call and the language makes it
// happen once even across threads.
const EntryTable& EntryTable::get() {
  static const EntryTable table;
  return table;
}

// Spaces and groups must precede the entries that name them, because read_field resolves those
// names while the row is read.
EntryTable::EntryTable() {
#define SPACE(name, noun) add_space(#name, noun);
#define GROUP(name, space, entries) add_group(#name, #space, entries);
#define ENTRY(name, fields) add_entry(#name, fields);
#include "model/entries.def"
#undef SPACE
#undef GROUP
#undef ENTRY
// Known entries come after every table row, since add_known snapshots the table's names on its
// first call.
#define KNOWN(name, what) add_known(#name, #what);
#include "model/known_entries.def"
#undef KNOWN
  // Hashing, group members and plans all need every row, so resolve() runs only now.
  resolve();
}

void EntryTable::add_space(std::string_view name, std::string_view noun) {
  spaces_.push_back({name, noun});
}

// The member list stays raw in group_entry_lists_, at the group's index, because its entries may
// not exist yet.
void EntryTable::add_group(std::string_view name, std::string_view space,
                           std::string_view entries) {
  GroupSpec group;
  group.name = name;
  group.space = space_of(space);
  // The group is still appended with space -1 so group indices stay parallel to
  // group_entry_lists_.
  if (group.space < 0)
    problems_.push_back("group " + std::string(name) + ": no space " +
                        std::string(space));
  groups_.push_back(std::move(group));
  group_entry_lists_.push_back(entries);
}

// Returns false only for syntax it cannot read; an unknown space or group is logged here and
// returns true, so add_entry adds no second problem. Example: "X:i|THRU!=2" gives default_from 2,
// required, an integer kind and the word THRU.
bool EntryTable::read_field(std::string_view item, FieldSpec* layout,
                            std::string_view entry) {
  std::size_t colon = item.find(':');
  if (colon == std::string_view::npos) return false;
  layout->label = item.substr(0, colon);
  std::string_view type = item.substr(colon + 1);
  // Suffixes, from the end: =N, then ! and ^.
  if (std::size_t equals = type.find('='); equals != std::string_view::npos) {
    int from = 0;
    std::string_view number = type.substr(equals + 1);
    auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), from);
    // Digits only, nothing trailing, 1 to 255: the value fits the byte and 0 keeps meaning "no
    // default".
    if (error != std::errc() || end != number.data() + number.size() || from < 1 ||
        from > 255) {
      return false;
    }
    layout->default_from = static_cast<std::uint8_t>(from);
    type = type.substr(0, equals);
  }
  // ! and ^ may come in either order.
  while (!type.empty() && (type.back() == '!' || type.back() == '^')) {
    (type.back() == '!' ? layout->required : layout->scalar_point) = true;
    type.remove_suffix(1);
  }
  std::vector<std::string_view> alternatives = split(type, '|');
  // A type that is empty after the suffixes, such as "A:!", cannot be read.
  if (alternatives.empty()) return false;
  std::string_view main = alternatives[0];
  for (std::size_t i = 1; i < alternatives.size(); ++i) {
    std::string_view alternative = alternatives[i];
    if (alternative == "r") {
      layout->real_allowed = true;
    } else if (alternative == "i") {
      layout->integer_allowed = true;
    } else if (!alternative.empty() && alternative.front() >= 'A' &&
               alternative.front() <= 'Z') {
      // Only the exact word sets thru_allowed; "THRU<N" records thru_from instead.
      if (alternative == "THRU") layout->thru_allowed = true;
      if (alternative.starts_with("THRU<")) {
        // A range from an earlier field: THRU is a word of the field as
        // well.
        int from = 0;
        std::string_view number = alternative.substr(5);
        auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), from);
        if (error != std::errc() || end != number.data() + number.size() || from < 1 ||
            from > 255) {
          return false;
        }
        layout->thru_from = static_cast<std::uint8_t>(from);
        // Cut to "THRU" so the word list holds the plain word.
        alternative = alternative.substr(0, 4);
      }
      layout->words.push_back(alternative);
    } else {
      // Lower-case alternatives other than r and i are unreadable.
      return false;
    }
  }
  const int entry_index = static_cast<int>(entries_.size());
  if (main == "i") {
    layout->kind = FieldKind::kInteger;
  } else if (main == "r") {
    layout->kind = FieldKind::kReal;
  } else if (main == "n") {
    layout->kind = FieldKind::kNumber;
  } else if (main == "c") {
    layout->kind = FieldKind::kComponents;
  } else if (main == "c0") {
    layout->kind = FieldKind::kComponentsOrZero;
  } else if (main == "t") {
    layout->kind = FieldKind::kWord;
  } else if (main == "x") {
    layout->kind = FieldKind::kAny;
  } else if (main.front() == '@') {
    layout->kind = FieldKind::kDefine;
    main.remove_prefix(1);
    // At most one sharing suffix is taken.
    if (!main.empty() && main.back() == '*') {
      layout->sharing = Sharing::kSet;
      main.remove_suffix(1);
    } else if (!main.empty() && main.back() == '~') {
      layout->sharing = Sharing::kMassOrRigid;
      main.remove_suffix(1);
    } else if (!main.empty() && main.back() == '%') {
      layout->sharing = Sharing::kMade;
      main.remove_suffix(1);
    }
    int space = space_of(main);
    if (space < 0) {
      problems_.push_back(std::string(entry) + ": no space " + std::string(main));
      return true;
    }
    layout->space_or_group = static_cast<std::uint16_t>(space);
  } else {
    // Any other name is a group to look up.
    layout->kind = FieldKind::kLookUp;
    int group = group_of(main);
    if (group < 0) {
      problems_.push_back(std::string(entry) + ": no group " + std::string(main));
      return true;
    }
    layout->space_or_group = static_cast<std::uint16_t>(group);
  }
  (void)entry_index;
  return true;
}

void EntryTable::add_entry(std::string_view name, std::string_view fields) {
  EntrySpec entry;
  entry.name = name;
  entry.checked = true;
  std::vector<std::string_view> items = split(fields, ' ');
  // First the layouts, then the places that point at them.
  std::size_t count = 0;
  // Storage is sized before any pointer into it is taken, so the pointers kept in placed, fixed
  // and unit do not move while items are read.
  for (std::string_view item : items) count += item != "&" && item != "/";
  entry.storage.resize(count);
  std::size_t next = 0;
  int number = 1;
  std::vector<std::pair<int, const FieldSpec*>> placed;
  for (std::string_view item : items) {
    if (item == "&") {
      // A second & is logged, and the later one wins.
      if (entry.repeat_from != 0) problems_.push_back(std::string(name) + ": two &");
      entry.repeat_from = number;
      continue;
    }
    if (item == "/") {
      // "/" jumps to the first field of the next 8-field line: 4 goes to 9, 1 to 9, and 9 to 17,
      // skipping a whole line.
      number = (number - 1) / 8 * 8 + 9;
      continue;
    }
    FieldSpec& layout = entry.storage[next++];
    if (!read_field(item, &layout, name)) {
      problems_.push_back(std::string(name) + ": cannot read " + std::string(item));
    }
    entry.defines |= layout.kind == FieldKind::kDefine;
    placed.emplace_back(number++, &layout);
  }
  // Field numbers skipped by "/" stay null in fixed.
  int fixed_end = entry.repeat_from != 0 ? entry.repeat_from : number;
  entry.fixed.assign(static_cast<std::size_t>(fixed_end - 1), nullptr);
  if (entry.repeat_from != 0) {
    // The period counts every field number after &, gaps included.
    entry.period = number - entry.repeat_from;
    // An & with no fields after it gives period 0 and drops the repeat.
    if (entry.period <= 0) {
      problems_.push_back(std::string(name) + ": nothing repeats after &");
      entry.repeat_from = 0;
    } else {
      entry.unit.assign(static_cast<std::size_t>(entry.period), nullptr);
    }
  }
  for (auto [at, layout] : placed) {
    // Only fixed fields 1 to 64 get a bit; a required field 3 sets bit 2 (value 4).
    if (layout->required && at <= 64 &&
        (entry.repeat_from == 0 || at < entry.repeat_from)) {
      entry.required_mask |= std::uint64_t{1} << (at - 1);
    }
    if (entry.repeat_from != 0 && at >= entry.repeat_from) {
      entry.unit[static_cast<std::size_t>(at - entry.repeat_from)] = layout;
    } else {
      entry.fixed[static_cast<std::size_t>(at - 1)] = layout;
    }
  }
  // Before resolve(), find() scans the list, so this check works while rows are still being added.
  if (find(name) >= 0) problems_.push_back(std::string(name) + ": two rows");
  entries_.push_back(std::move(entry));
  // The hash is made once every name is in (resolve()); find() before
  // that looks through the list.
}

void EntryTable::add_known(std::string_view name, std::string_view what) {
  // Filled on the first call only, so it holds just the table's entries.
  if (table_names_.empty()) {
    for (const EntrySpec& entry : entries_) table_names_.insert(entry.name);
  }
  if (table_names_.contains(name)) return;  // read by the table
  EntrySpec entry;
  entry.name = name;
  // A "gen_" prefix marks a generator and is stripped before the space name.
  if (what.starts_with("gen_")) {
    entry.generates = true;
    what.remove_prefix(4);
  }
  // "none" and "other" leave known_space at -1.
  if (what != "none" && what != "other") {
    entry.known_space = space_of(what);
    if (entry.known_space < 0) {
      problems_.push_back(std::string(name) + ": no space " + std::string(what));
    }
  }
  // checked stays false, so resolve() makes no plans for this entry.
  entries_.push_back(std::move(entry));
}

// The size doubles from 64 until it is at least four times the entries: 100 entries give 512.
void EntryTable::resolve() {
  // The names into the hash: a power of two at least four times their
  // number.
  std::size_t size = 64;
  while (size < entries_.size() * 4) size *= 2;
  keys_.assign(size, 0);
  slots_.assign(size, -1);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::uint64_t key = name_key(entries_[i].name);
    // A name with no key is never hashed, so find() cannot reach it.
    if (key == 0) {
      problems_.push_back(std::string(entries_[i].name) + ": name longer than 8");
      continue;
    }
    // The mask works only because the size is a power of two.
    std::size_t slot = mix(key) & (size - 1);
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (size - 1);
    // For a repeated name, the first index is kept.
    if (keys_[slot] == key) continue;
    keys_[slot] = key;
    slots_[slot] = static_cast<int>(i);
  }
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    // "*" groups are filled after definers_ is built.
    if (group_entry_lists_[g] == "*") {
      groups_[g].whole_space = true;
      continue;  // filled once the definers are known
    }
    for (std::string_view name : split(group_entry_lists_[g], ' ')) {
      int entry = find(name);
      if (entry < 0) {
        problems_.push_back("group " + std::string(groups_[g].name) + ": no entry " +
                            std::string(name));
        continue;
      }
      groups_[g].entries.push_back(entry);
      groups_[g].entry_names.push_back(entries_[static_cast<std::size_t>(entry)].name);
    }
  }
  definers_.assign(spaces_.size(), {});
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const EntrySpec& entry = entries_[i];
    std::vector<int> spaces;
    // An entry's spaces are its known space plus those of its define fields.
    if (entry.known_space >= 0) spaces.push_back(entry.known_space);
    for (const FieldSpec& layout : entry.storage) {
      if (layout.kind == FieldKind::kDefine) spaces.push_back(layout.space_or_group);
    }
    std::sort(spaces.begin(), spaces.end());
    // Deduplicated so an entry with several define fields in one space is listed once there.
    spaces.erase(std::unique(spaces.begin(), spaces.end()), spaces.end());
    for (int space : spaces) {
      definers_[static_cast<std::size_t>(space)].push_back(static_cast<int>(i));
    }
  }
  for (GroupSpec& group : groups_) {
    // A group whose space was not found stays empty.
    if (!group.whole_space || group.space < 0) continue;
    group.entries = definers_[static_cast<std::size_t>(group.space)];
  }
  for (EntrySpec& entry : entries_) {
    if (entry.checked) plan_lines(&entry);
  }
}

void EntryTable::plan_lines(EntrySpec* entry) {
  // Four lines cover fields 1 to 32.
  for (int line = 0; line < EntrySpec::kPlannedLines; ++line) {
    LinePlan& plan = entry->plans[static_cast<std::size_t>(line)];
    for (int i = 0; i < 8; ++i) {
      const FieldSpec* field = entry->field(8 * line + 1 + i);
      if (field == nullptr) continue;
      const auto bit = static_cast<std::uint8_t>(1u << i);
      plan.fields[static_cast<std::size_t>(i)] = field;
      plan.laid_out |= bit;
      const FieldKind kind = field->kind;
      if (field->default_from == 0) plan.blank |= bit;
      if (takes_real(kind)) plan.real |= bit;
      // A range's start waits for the field after it; so does a scalar
      // point, which the plan takes only with its component field.
      if (field->thru_allowed) continue;
      if (field->scalar_point) {
        // Only the next field on the same line counts, so bit 7 never qualifies.
        const FieldSpec* next = i < 7 ? entry->field(8 * line + 2 + i) : nullptr;
        // The scalar bit needs a lookup followed by a plain component field that has no default;
        // any other scalar-point field gets no form bit.
        if (kind == FieldKind::kLookUp && next != nullptr &&
            (next->kind == FieldKind::kComponents ||
             next->kind == FieldKind::kComponentsOrZero) &&
            !next->thru_allowed && !next->scalar_point && next->default_from == 0) {
          plan.scalar |= bit;
        }
        continue;
      }
      if (kind == FieldKind::kLookUp) {
        plan.look_up |= bit;
      } else if (kind == FieldKind::kDefine) {
        plan.define |= bit;
      } else if (takes_integer(kind)) {
        plan.integer |= bit;
      } else if (kind == FieldKind::kComponents || kind == FieldKind::kComponentsOrZero) {
        plan.components |= bit;
        if (kind == FieldKind::kComponentsOrZero) plan.zero_allowed |= bit;
      }
    }
  }
}

int EntryTable::find(std::string_view upper_name) const {
  std::uint64_t key = name_key(upper_name);
  if (key == 0) return -1;
  // keys_ is still empty before resolve(), so the list is scanned.
  if (keys_.empty()) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].name == upper_name) return static_cast<int>(i);
    }
    return -1;
  }
  std::size_t mask = keys_.size() - 1;
  // The table is at most a quarter full, so probing always reaches an empty slot.
  for (std::size_t slot = mix(key) & mask; keys_[slot] != 0; slot = (slot + 1) & mask) {
    if (keys_[slot] == key) return slots_[slot];
  }
  return -1;
}

std::string_view EntryTable::closest(std::string_view upper_name) const {
  std::string_view best;
  // Only names within 2 changes are offered; with none, an empty view is returned.
  std::size_t best_distance = 3;  // more changes than 2 suggest nothing
  for (const EntrySpec& entry : entries_) {
    std::size_t d = distance(upper_name, entry.name);
    // Among equals, an entry the table reads is the likelier meaning.
    if (d < best_distance || (d == best_distance && !best.empty() && entry.checked &&
                              find(best) >= 0 && !this->entry(find(best)).checked)) {
      best_distance = d;
      best = entry.name;
    }
  }
  return best;
}

// Linear by name; -1 when absent, and the first match when a name repeats.
int EntryTable::space_of(std::string_view name) const {
  for (std::size_t i = 0; i < spaces_.size(); ++i) {
    if (spaces_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The same search over groups.
int EntryTable::group_of(std::string_view name) const {
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    if (groups_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace torvex::model
