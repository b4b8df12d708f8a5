// The table of bulk data entries (model/entries.def) and the names of
// every entry the solver knows (model/known_entries.def), made ready for
// reading: each entry's fields with their kinds, the ID spaces and the
// groups of entries that serve a lookup.
#ifndef TORVEX_MODEL_ENTRY_TABLE_H_
#define TORVEX_MODEL_ENTRY_TABLE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace torvex::model {

/// What a field holds.
enum class FieldKind : std::uint8_t {
  kInteger,
  kReal,
  kNumber,
  kComponents,
  kComponentsOrZero,
  kWord,
  kAny,
  kDefine,  // the ID the entry defines in a space
  kLookUp,  // an ID looked up in a group
};

/// How an entry's definitions meet others of their space.
enum class Sharing : std::uint8_t {
  kUnique,       // a second definition is a duplicate
  kSet,          // many lines form one set: never duplicates
  kMassOrRigid,  // an element whose sharing of an ID is a warning
  kMade,         // a point the entry makes where none is defined (scalar points)
};

/// Whether a real, or a plain integer, in a field of this kind needs no
/// check: the field's value is taken as it stands.
inline bool takes_real(FieldKind kind) {
  return kind == FieldKind::kReal || kind == FieldKind::kNumber ||
         kind == FieldKind::kAny || kind == FieldKind::kWord;
}
inline bool takes_integer(FieldKind kind) {
  return kind == FieldKind::kInteger || kind == FieldKind::kNumber ||
         kind == FieldKind::kAny || kind == FieldKind::kWord;
}

struct FieldSpec {
  std::string_view label;
  FieldKind kind = FieldKind::kAny;
  bool real_allowed = false;     // |r: a real in place of the integer
  bool integer_allowed = false;  // |i: an integer in place of the real
  bool thru_allowed = false;     // |THRU: a range with the next field
  /// |THRU<N: the word THRU in this field makes field N to the next field
  /// a range (0: it does not).
  std::uint8_t thru_from = 0;
  bool required = false;      // !
  bool scalar_point = false;  // ^
  Sharing sharing = Sharing::kUnique;
  std::uint8_t default_from = 0;  // =N
  std::uint16_t space_or_group = 0;
  /// Capital words accepted as they stand (ENDT, SKIP, THRU, CRIT ...).
  std::vector<std::string_view> words;
};

/// The data fields of one small-field line of an entry (fields 8k + 1 to
/// 8k + 8), a bit each, by what a field of each form needs beyond the ID
/// it defines or looks up. A line whose every field is in the set of its
/// form is read without the checks of each field.
struct LinePlan {
  std::uint8_t laid_out = 0;      // fields with a layout: the others are not read
  std::uint8_t blank = 0;         // blank, and taking no other field's value
  std::uint8_t real = 0;          // a real where one goes
  std::uint8_t integer = 0;       // an integer where one goes, nothing to look up
  std::uint8_t look_up = 0;       // an integer: an ID looked up
  std::uint8_t define = 0;        // an integer: an ID defined
  std::uint8_t components = 0;    // an integer: component numbers (checked)
  std::uint8_t zero_allowed = 0;  // of those, where 0 alone is one too
  // An integer: a grid point looked up, or a scalar point made where its
  // component field, next in the line, is 0 or blank.
  std::uint8_t scalar = 0;
  std::array<const FieldSpec*, 8> fields{};
};

/// An entry of the table, or an entry the solver knows that the table
/// does not read (fields empty, checked false).
struct EntrySpec {
  std::string_view name;
  bool checked = false;
  /// The fields from field 1 on, for the numbers below repeat_from; then
  /// the unit that repeats to the end of the entry, period fields long
  /// (fields of the unit with no layout are not read).
  std::vector<const FieldSpec*> fixed;
  std::vector<const FieldSpec*> unit;
  int repeat_from = 0;  // 0: nothing repeats
  int period = 0;
  std::vector<FieldSpec> storage;
  /// For an entry the table does not read: the space its field 1
  /// defines, or -1; and whether it makes IDs of that space in ways not
  /// read (generators).
  int known_space = -1;
  bool generates = false;
  bool defines = false;  // some field defines an ID
  /// Fields 1 to 64 that must not be blank, one bit each.
  std::uint64_t required_mask = 0;
  /// The plans of the first lines in small field, for an entry checked.
  static constexpr int kPlannedLines = 4;
  std::array<LinePlan, kPlannedLines> plans{};

  /// The layout of data field number (from 1), or null.
  const FieldSpec* field(int number) const {
    if (repeat_from == 0 || number < repeat_from) {
      return number >= 1 && number <= static_cast<int>(fixed.size()) ? fixed[number - 1]
                                                                     : nullptr;
    }
    return unit[static_cast<std::size_t>((number - repeat_from) % period)];
  }
  /// The label of data field number, whose layout is layout: as the table
  /// has it, or, in the part that repeats, numbered by its place among
  /// the fields of that label (G1, G2, ...; Gi becomes G3).
  std::string label(int number, const FieldSpec& layout) const;
};

struct SpaceSpec {
  std::string_view name;
  std::string_view noun;  // "grid point"
};

struct GroupSpec {
  std::string_view name;
  int space = 0;
  std::vector<int> entries;  // indices into the table's entries
  std::vector<std::string_view> entry_names;
  /// Every entry that defines in the space (written "*").
  bool whole_space = false;
};

class EntryTable {
 public:
  /// The table of this program, made on first use.
  static const EntryTable& get();

  /// The entry of an upper-case name, or -1.
  int find(std::string_view upper_name) const;
  /// The known name closest to an unknown one (for "did you mean").
  std::string_view closest(std::string_view upper_name) const;

  const EntrySpec& entry(int index) const {
    return entries_[static_cast<std::size_t>(index)];
  }
  int entry_count() const { return static_cast<int>(entries_.size()); }
  const SpaceSpec& space(int index) const {
    return spaces_[static_cast<std::size_t>(index)];
  }
  int space_count() const { return static_cast<int>(spaces_.size()); }
  int space_of(std::string_view name) const;
  const GroupSpec& group(int index) const {
    return groups_[static_cast<std::size_t>(index)];
  }
  int group_count() const { return static_cast<int>(groups_.size()); }
  int group_of(std::string_view name) const;
  /// The entries that define IDs of a space.
  const std::vector<int>& definers(int space) const {
    return definers_[static_cast<std::size_t>(space)];
  }

  /// Made from the rows of the .def files; a row that does not read is a
  /// fault of the program, reported by the tests (problems()).
  EntryTable();
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void add_space(std::string_view name, std::string_view noun);
  void add_group(std::string_view name, std::string_view space, std::string_view entries);
  void add_entry(std::string_view name, std::string_view fields);
  void add_known(std::string_view name, std::string_view what);
  void resolve();
  // The entry's LinePlans, from its fields' layouts.
  static void plan_lines(EntrySpec* entry);
  bool read_field(std::string_view item, FieldSpec* layout, std::string_view entry);

  std::vector<SpaceSpec> spaces_;
  std::vector<GroupSpec> groups_;
  std::vector<std::string_view> group_entry_lists_;
  std::vector<EntrySpec> entries_;
  std::vector<std::vector<int>> definers_;
  // Open addressing over the names packed into 8 bytes.
  std::vector<std::uint64_t> keys_;
  std::vector<int> slots_;
  std::vector<std::string> problems_;
  // The names of the entries the table reads, while the known ones come.
  std::unordered_set<std::string_view> table_names_;
  // Fields whose space or group is named before it is known.
  struct Pending {
    int entry;
    std::size_t field;
    std::string_view name;
    bool group;
  };
  std::vector<Pending> pending_;
};

/// A name of at most 8 bytes packed into an integer; 0 for a longer one.
std::uint64_t name_key(std::string_view upper_name);

}  // namespace torvex::model

#endif  // TORVEX_MODEL_ENTRY_TABLE_H_
