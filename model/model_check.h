// The model checks: every bulk data entry read field by field from the
// table of entries (model/entries.def), the IDs it defines and looks up,
// the duplicates, and the sections of the deck.
//
// The deck is read once. What the reading finds at a line (a malformed
// field, an unknown entry name) is kept; what only the end of the reading
// tells (an ID looked up that nothing defines, an ID defined twice) is
// kept as sets of IDs. A deck with such findings is read a second time,
// and only then are the lines that look those IDs up and define them
// reported, with every other finding, in deck order.
#ifndef TORVEX_MODEL_MODEL_CHECK_H_
#define TORVEX_MODEL_MODEL_CHECK_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "checker/bulk_fields.h"
#include "checker/findings.h"
#include "console/place.h"
#include "model/entry_observer.h"
#include "model/entry_table.h"
#include "model/field_forms.h"
#include "model/id_bits.h"
#include "model/id_set.h"
#include "model/quick_fields.h"
#include "rules/rules.h"

namespace torvex::model {

/// Receives the findings of the model checks as they are made.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void found(const ModelFinding& finding) = 0;
};

/// Asks the deck for the place of the line at hand, only when a finding
/// needs it.
class PlaceSource {
 public:
  virtual Place place() = 0;

 protected:
  ~PlaceSource() = default;
};

/// What the columns of a line hold, where it is a plain small- or
/// large-field line (no tabs, commas or comments; at most 80 columns):
/// its kind, its name's columns and, in small field, the values of its
/// data fields where asked. Read apart from the checks, by the thread
/// that reads the deck, where the checks run on a thread of their own.
struct PlainShape {
  bool plain = false;  // false: the line is read by read_bulk_line()
  BulkLine::Kind kind = BulkLine::Kind::kNothing;
  bool large = false;
  bool marked = false;
  std::uint8_t size = 0;  // without the line end
  std::uint8_t name_start = 0, name_size = 0;
  // With its fields read too (eight columns each, sixteen in large
  // field): bit i where data field i was read from the masks into
  // fields[i], clear where it must be scanned; and of those, where it
  // holds an integer, and where a real.
  bool with_fields = false;
  QuickForms forms;
  QuickFields fields;
};

class ModelCheck {
 public:
  /// Findings kept from the first reading; past this many the deck is
  /// read again for them (or, when it cannot be, the rest are counted).
  static constexpr std::size_t kKeptFindings = 10000;

  /// deck_name names the top deck in messages that point at another line.
  explicit ModelCheck(std::string_view deck_name = {});
  ~ModelCheck();
  ModelCheck(const ModelCheck&) = delete;
  ModelCheck& operator=(const ModelCheck&) = delete;

  /// Whether the set IDs of case control and of the dynamic loads are
  /// looked up here too (they are when no profile's reference checks
  /// run). Case control's MPC sets are looked up here in every deck.
  void look_up_set_ids(bool on) { look_up_set_ids_ = on; }

  /// Whether the place of each entry's first line is asked for as it is
  /// read (a deck that cannot be read again); otherwise a finding that
  /// needs it is made in the second reading.
  void place_each_entry(bool on) {
    place_each_entry_ = on;
    if (observer_ != nullptr) observer_->deck_read_once(on);
  }
  /// Whether plain small-field lines are read from their columns (the
  /// fast way) or, like every other line, by read_bulk_line(); the tests
  /// compare the two.
  void read_columns(bool on) { read_columns_ = on; }
  /// Hands the control lines and the entries observer names to observer
  /// in the first reading (the entries in the second too, when it asks),
  /// and its findings to the sink at the end.
  void observe(EntryObserver* observer);
  /// Hands the fields of the entries observer names to it as values in
  /// the first reading, and its findings to the sink at the end. The
  /// lines of other entries cost what they cost without it.
  void observe_values(ValueObserver* observer);
  /// Whether the model checks serve the observer of values alone: the
  /// fields of entries are not checked and their IDs not kept, for a
  /// caller that writes none of the model's findings (--mass).
  void values_only(bool on) { values_only_ = on; }

  /// Reads the next line of the deck (the start of a physical line:
  /// pieces of a longer line are not handed over).
  void read(std::string_view line, PlaceSource& at);
  /// read(), with the line's columns read already (shape_plain_line()).
  void read(std::string_view line, PlaceSource& at, const PlainShape& shape) {
    ahead_ = &shape;
    read(line, at);
    ahead_ = nullptr;
  }
  /// Reads the columns of a plain line into *shape, and those of a
  /// small-field line into *masks, with the values of its data fields
  /// where with_fields; false (and shape->plain false) for any other
  /// line.
  static bool shape_plain_line(std::string_view line, PlainShape* shape,
                               ColumnMasks* masks, bool with_fields = false);
  /// Copies line to copy and reads its columns and fields into *shape,
  /// as shape_plain_line() with its fields does, both from one load of
  /// the line. Only where reads_lines_in_avx512().
  static void copy_and_shape_line(std::string_view line, char* copy, PlainShape* shape);
  /// Whether read() is handed lines with their columns read
  /// (read_columns(); the model checks' own thread reads them ahead).
  bool reads_columns() const { return read_columns_; }
  /// Whether the values of the lines' fields are wanted: not in a second
  /// reading that serves only the observer, which needs the entries'
  /// names and the text of the observed ones.
  bool wants_field_values() const { return !second_for_observer_; }
  /// Whether the deck's reader hands the lines to a thread of the model
  /// checks' own (check_run.h), when a processor is free for it.
  void own_thread(bool on) { own_thread_ = on; }
  bool own_thread() const { return own_thread_; }

  /// The first reading has ended: works out what the IDs tell. read_whole
  /// is false when an included file could not be read, named by
  /// missing_file.
  void end_first_reading(bool read_whole, std::string_view missing_file);
  /// Whether the findings need the deck read again.
  bool wants_second_reading() const;
  /// Starts the second reading: findings go to sink from here on.
  void start_second_reading(FindingSink* sink);
  /// The second reading has ended (or there was none, or it could not
  /// be made: can_read_again false). Hands every finding not yet handed
  /// over to sink.
  void finish(FindingSink& sink, bool read_again);

  /// Whether a file of the deck (empty: the top deck, else as included)
  /// may hold a suppression's mark ("torvex:" in a comment): until every
  /// line of the first reading has been read, every file may; then only
  /// those the reading saw one in, or every file where a line was too
  /// long to be seen whole. The suppressions read no other file again.
  bool may_hold_marks(std::string_view file) const {
    return !lines_all_read_ || marks_unsure_ || mark_files_.count(file) != 0;
  }
  /// The deck's reader hands its lines over from now on (the thread that
  /// reads the deck calls these two).
  void lines_coming() { lines_coming_ = true; }
  /// Every line of the first reading has been read: the files that may
  /// hold the mark are known.
  void lines_all_read() { lines_all_read_ = true; }
  /// Whether the deck's lines are being handed over: what depends on the
  /// marks waits.
  bool reading_lines() const { return lines_coming_ && !lines_all_read_; }

  /// Errors and warnings found, for the exit status.
  std::uint64_t errors_and_warnings() const { return errors_and_warnings_; }

 private:
  enum class Section : std::uint8_t { kExecutive, kCase, kBulk, kAfter };
  // Flags by entry, group or space, a byte each: a byte is read inline,
  // where a bit of std::vector<bool> became a call in the largest
  // functions of the reading.
  using Flags = std::vector<std::uint8_t>;

  // The rest of shape_plain_line(), from the line's columns read into
  // bits (columns: the line, or a short one padded with blanks).
  static bool shape_from_columns(const LineColumns& bits, const char* columns,
                                 std::size_t size, PlainShape* shape, ColumnMasks* masks,
                                 bool with_fields);

  struct Kept {
    ModelFinding finding;
    std::string message, entry, field, value, first_file;
  };

  // One entry being read.
  struct Entry {
    int index = -1;  // into the table; -1 no entry, or one not read
    const EntrySpec* layout = nullptr;
    std::string_view name;           // as the table names it
    std::array<char, 16> id_text{};  // field 1 as written (its first 16 bytes)
    std::uint8_t id_size = 0;
    Place at;  // its first line (second reading)
    int next_field = 1;
    bool continued = false;  // a large-field line marked to go on
    // The ID looked up or defined last, which a THRU after it makes the
    // start of a range.
    const FieldSpec* last_id_spec = nullptr;
    std::int64_t last_id = 0;
    bool last_id_open = false;
    // The ID defined last, where a THRU after it makes a range defined.
    bool define_open = false;
    bool thru = false;
    // A scalar point or grid waiting for its component field.
    const FieldSpec* scalar_spec = nullptr;
    std::int64_t scalar_id = 0;
    int scalar_number = 0;
    // Values of fields that others take as their default (at most 8).
    std::array<std::int64_t, 9> values{};
    std::uint64_t given = 0;  // fields 1 to 64 not blank
    // The defining fields of the entry (second reading): space, ID, kind.
    struct Definition {
      int space;
      std::int64_t id;
      Sharing sharing;
    };
    std::vector<Definition> definitions;
    std::string values_text;  // every field's value, as compared
    bool duplicate_candidate = false;
  };

  struct FirstDefinition {
    Place at;
    std::string entry;
    std::string values;
    Sharing sharing;
  };

  void read_control(std::string_view line);
  // A case control command that selects a set (case_commands.h): kept in
  // the first reading, reported in the second when nothing serves it.
  void look_up_command(std::string_view content);
  void settle_commands();
  void report_command(int command, std::int64_t id, const Place* at);
  void read_bulk(std::string_view line);
  // The common line, small field without tabs, commas or comments, read
  // from its columns; false for any other, read by read_bulk_line().
  bool read_plain_line(std::string_view line);
  // read_plain_line() of a shape, for the line whose column 1 is at
  // columns.
  bool read_shaped_line(const PlainShape& shape, const char* columns);
  // A small-field free-field line of the common kind (items of at most 8
  // characters between commas, no blanks, tabs or comment) written out in
  // its columns, and read as a plain line is; false for any other.
  bool read_free_line(std::string_view line);
  // The value of data field i of the line at hand, however it is read.
  void field_value(const BulkLine& line, int i, FieldValue* value) const;
  // Data field i of the line at hand as written, however it is read.
  std::string_view field_text(const BulkLine& line, int i) const;
  void entry_line(const BulkLine& line);
  bool skip_include_statement(std::string_view line);
  // Notes the file of a line that may hold a comment with the mark.
  void note_marks(std::string_view line);
  void start_entry(const BulkLine& line);
  void close_entry();
  void take_fields(const BulkLine& line);
  // take_fields() for a line whose fields were read ahead, from its
  // entry's LinePlan: false, with nothing done, where some field needs
  // more than its ID defined or looked up.
  bool take_planned_fields(const BulkLine& line);
  void field(int number, const FieldValue& scanned);
  void check_value(const FieldSpec& layout, int number, const FieldValue& field);
  void define(const FieldSpec& layout, std::int64_t id, int number);
  // define() of any other ID: of the second reading, of a set, made by a
  // scalar element, or not an ID at all.
  void define_other(const FieldSpec& layout, std::int64_t id, int number);
  void define_range(const FieldSpec& layout, std::int64_t first, std::int64_t last);
  void look_up(const FieldSpec& layout, std::int64_t id, int number);
  // The set to add the IDs of the entry at hand to, where its kind keeps
  // its own; else null. shared holds what it defines in the space as
  // well: while no other kind defines there, that set is its own set.
  IdSet* own_ids(std::size_t space, IdSet* shared = nullptr);
  // own_ids() where the kind's set is not settled yet.
  IdSet* settle_own_ids(std::size_t space, IdSet* shared);
  // The IDs an entry kind defined, where it keeps its own; else null.
  const IdSet* own_set(int entry) const;
  void settle_last_id();
  void settle_scalar(std::string_view component);
  void check_required();
  // The observed entry at hand: its fields kept, handed over at its end.
  void observe_fields(const BulkLine& line);
  void end_observed();
  // Room for size more bytes of the observed entry's texts: the buffer
  // made larger where it must be, the values kept so far pointed at their
  // texts where they moved.
  char* observed_room(std::size_t size);
  void grow_observed_text(std::size_t size);
  // The fields of a line of the value-observed entry at hand, scanned
  // from the line's masks where it has them.
  void hand_values(const BulkLine& line);

  // Findings.
  // code names the rule (rules::codes); the finding's kind is the rule's.
  void report(Severity severity, std::string_view code, std::string message,
              std::string_view field = {}, std::string_view value = {},
              const std::int64_t* id = nullptr, bool at_entry = false,
              const Place* first = nullptr, const Place* at = nullptr);
  std::string field_label(int number, const FieldSpec& layout) const;
  std::string entry_words() const;
  void report_field(int number, const FieldSpec& layout, std::string_view value,
                    std::string_view what, std::string_view code = rules::codes::E101);
  void report_missing(const FieldSpec& layout, int number, std::int64_t id);
  void report_range(const FieldSpec& layout, int number, std::int64_t first,
                    std::int64_t last);
  // Whether a group's entries define any ID from first to last.
  bool served_in(int group, std::uint32_t first, std::uint32_t last) const;
  // What a group names in a message: its entries, or the space's noun.
  std::string wanted_text(const GroupSpec& group) const;
  void report_duplicate();
  std::string place_text(const Place& at) const;

  const EntryTable& table_;
  std::string deck_name_;
  bool look_up_set_ids_ = false;
  bool place_each_entry_ = false;
  bool read_columns_ = true;
  bool own_thread_ = false;
  bool values_only_ = false;
  // The shape of the line at hand, read ahead; null: read here.
  const PlainShape* ahead_ = nullptr;
  // A finding at an entry's first line, whose place only the second
  // reading asks for.
  bool wants_places_ = false;
  bool second_ = false;
  // The second reading serves the observer alone (no finding of IDs or
  // places wants it): the first reading's findings stand, and entries the
  // observer does not name are passed over.
  bool second_for_observer_ = false;
  // The entry line at hand's name packed into 8 bytes (name_key()), set
  // by entry_line(); the index of the entry read last; and the names met,
  // by their keys, with their indexes in the table.
  std::uint64_t name_key_ = 0;
  int last_index_ = -1;
  struct NameSlot {
    std::uint64_t key = 0;
    int index = -1;
  };
  std::array<NameSlot, 128> name_cache_{};
  FindingSink* sink_ = nullptr;
  PlaceSource* at_ = nullptr;
  EntryObserver* observer_ = nullptr;
  // The observer wants its entries handed over in a second reading.
  bool observer_again_ = false;
  Flags observed_;           // by the table's entry
  int observed_entry_ = -1;  // the entry at hand, when observed
  int observed_next_ = 1;
  Place observed_at_;
  // The fields of the entry at hand, the first observed_count_, as they
  // are handed over: their texts one after another in the first
  // observed_used_ bytes of observed_text_.
  std::vector<char> observed_text_;
  std::size_t observed_used_ = 0;
  std::vector<FieldValue> observed_values_;
  std::size_t observed_count_ = 0;
  ValueObserver* value_observer_ = nullptr;
  Flags value_observed_;      // by the table's entry
  bool value_entry_ = false;  // the entry at hand is value-observed
  int value_next_ = 1;

  // Sections.
  Section section_ = Section::kExecutive;
  bool seen_content_ = false;
  bool bulk_only_ = false;
  bool seen_cend_ = false;
  bool seen_begin_bulk_ = false;
  bool seen_enddata_ = false;
  bool seen_entry_ = false;
  bool include_goes_on_ = false;
  // Checks left out, and why (a partitioned bulk data, another dialect).
  bool references_left_out_ = false;
  bool older_dialect_ = false;
  bool plot_section_ = false;
  LineNumber bulk_start_line_ = 0;
  std::string left_out_reason_;
  // The solution the SOL statement names, as a number where it has one.
  std::string solution_;
  // Case control's set selections: each command's index and set ID, its
  // place where places are asked for as the deck is read; those nothing
  // serves.
  // A command a later one of its kind in the same subcase replaces is
  // superseded; one above the first SUBCASE that every subcase replaces
  // is never used.
  struct CommandLookup {
    int command;
    std::int64_t id;
    Place at;
    int subcase;  // 0 above the first SUBCASE
    bool superseded = false;
  };
  std::vector<CommandLookup> command_lookups_;
  std::set<std::size_t> missing_commands_;  // by their index in command_lookups_
  std::size_t command_count_ = 0;           // in the reading at hand
  int subcases_ = 0;
  std::uint32_t subcase_commands_ = 0;  // of the subcase at hand, a bit each
  std::uint32_t defaults_used_ = 0;     // commands above SUBCASE some subcase keeps
  // A SET3 selects rigid elements by an MPC command's set ID as well.
  int set3_entry_ = -1;
  bool seen_set3_ = false;

  Entry entry_;
  std::string_view current_line_;  // the bulk data line at hand
  BulkLine line_;
  std::array<char, kColumnBytes> columns_{};
  std::array<char, 16> name_buffer_{};
  std::array<char, 16> plain_{};  // a line shorter than 16 columns
  // The free-field line at hand in its columns (read_free_line()), and
  // its shape.
  std::array<char, 80> free_columns_{};
  PlainShape free_shape_;
  const char* columns_at_ = nullptr;  // column 1 of the plain line at hand
  // The masks of the plain small-field line at hand; masks_ is false for
  // any other line, and for one whose fields were read ahead.
  bool masks_ = false;
  ColumnMasks column_masks_;
  // The line at hand was read from its columns (read_plain_line()).
  bool plain_line_ = false;
  // The shape read ahead with its fields' values, for the line at hand,
  // and where its data columns end (72 at most).
  const PlainShape* fields_ahead_ = nullptr;
  std::size_t plain_end_ = 0;

  // IDs. Per space: every ID defined, the IDs defined twice, the scalar
  // points that scalar elements make. Per entry that needs one: its IDs.
  // Per group: the IDs looked up, then those that nothing serves.
  std::vector<IdSet> space_ids_;  // defined by entries whose IDs are unique
  std::vector<IdSet> set_ids_;    // defined by entries of sets of many lines
  Flags space_mixes_;             // both kinds define there (DLOAD, RLOAD1)
  // Ranges of grid points (SPC1 1 THRU 9) read in the first reading: each
  // must hold one point at least.
  struct Range {
    int group;
    std::uint32_t first, last;
  };
  std::vector<Range> open_ranges_;
  bool any_empty_range_ = false;
  std::vector<IdSet> duplicated_;
  std::vector<IdSet> implicit_;
  std::vector<std::unique_ptr<IdSet>> entry_ids_;  // made on the first ID
  // Per space: the one kind of entry that defined there so far (-1 none,
  // -2 several), and the set of the space that holds its IDs; per entry
  // kind: that set, while it is the space's one kind (the grid points'
  // IDs are then kept once, not twice).
  std::vector<int> sole_definer_;
  std::vector<const IdSet*> sole_set_;
  Flags keeps_own_;
  std::vector<IdSet> looked_up_;
  // Per group: the IDs it looked up, and for a whole space's group the
  // IDs its space defined too, as bits: a lookup met before goes to no
  // set. The blocks of bits are shared out of one budget (kBitBlocks).
  static constexpr std::size_t kBitBlocks = 512;  // 4 MiB
  std::unique_ptr<std::size_t> bit_blocks_left_ =
      std::make_unique<std::size_t>(kBitBlocks);
  std::vector<IdBits> met_;
  // Per space: the whole group that its definitions mark (the first, where
  // it has several), or -1.
  std::vector<int> marked_group_;
  std::vector<IdSet> missing_;
  std::vector<std::int64_t> last_set_id_;  // per entry: runs of one set
  // Why a space's IDs cannot all be known (an entry that generates them,
  // replicated lines), by space: empty when they can.
  std::vector<std::string> uncertain_;
  Flags group_is_set_id_;
  Flags group_is_whole_space_;
  bool any_missing_ = false;
  bool any_duplicated_ = false;
  std::map<std::pair<int, std::int64_t>, FirstDefinition> first_definitions_;

  // The files whose lines hold the suppressions' mark; set once a line
  // was seen only in part. Read once the first reading has ended.
  std::set<std::string, std::less<>> mark_files_;
  bool marks_unsure_ = false;
  bool lines_coming_ = false;
  bool lines_all_read_ = false;

  // Findings of the first reading, and what the end adds.
  std::vector<Kept> kept_;
  std::uint64_t findings_dropped_ = 0;
  std::uint64_t errors_and_warnings_ = 0;
  bool read_whole_ = true;
  std::string missing_file_;
  // The finding being made.
  std::string message_, field_text_, first_file_;
};

}  // namespace torvex::model

#endif  // TORVEX_MODEL_MODEL_CHECK_H_
