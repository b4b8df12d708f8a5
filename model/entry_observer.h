// What the model checks hand to a later check that reads a few entries
// itself: the control lines before the bulk data, and the fields of each
// entry it names once the entry is complete. The reading stays the model
// checks' own; an observer only receives.
#ifndef TORVEX_MODEL_ENTRY_OBSERVER_H_
#define TORVEX_MODEL_ENTRY_OBSERVER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "checker/findings.h"
#include "console/place.h"
#include "model/field_forms.h"

namespace torvex::model {

class FindingSink;
class PlaceSource;

class EntryObserver {
 public:
  virtual ~EntryObserver() = default;
  /// The entries whose fields are handed over, as the table of entries
  /// names them (PARAM too, which the table only knows).
  virtual std::span<const std::string_view> observed_entries() const = 0;
  /// A line of the executive or the case control (case_control true once
  /// CEND is read), in deck order; at gives its place when asked.
  virtual void control_line(std::string_view line, bool case_control,
                            PlaceSource& at) = 0;
  /// An observed entry, complete: its name as the table spells it, its
  /// data fields from field 1 on, each as the reading scanned it (its
  /// text without the blanks around it, its form, its integer), the place
  /// of its first line. The fields' texts are valid only during entry().
  virtual void entry(std::string_view name, std::span<const FieldValue> fields,
                     const Place& at) = 0;
  /// Whether the deck can be read once only (standard input): then no
  /// second reading will come. Told before the reading.
  virtual void deck_read_once(bool /*once*/) {}
  /// The first reading has ended: whether the observer wants the entries
  /// it names handed over again in a second reading (the lines of a few
  /// findings, in a deck too large to keep them all).
  virtual bool end_first_reading() { return false; }
  /// The second reading starts: entry() receives the observed entries
  /// again, no control line.
  virtual void start_second_reading() {}
  /// The deck has been read: the findings go to sink. Returns the errors
  /// and warnings among them.
  virtual std::uint64_t finish(FindingSink& sink) = 0;
};

/// An observer of many entries (every grid point and element of a large
/// deck): their fields come one by one as values, in the form the
/// reading scans them, with no string made. Fields are numbered from 1,
/// the continuations going on at 9, 17, ... (5, 9, ... in large field);
/// blank ones may be left out. A value's text is valid only during
/// field().
class ValueObserver {
 public:
  virtual ~ValueObserver() = default;
  /// The entries whose fields are handed over, as the table names them.
  virtual std::span<const std::string_view> observed_entries() const = 0;
  /// An observed entry starts: its name as the table spells it; at gives
  /// the place of its first line when asked (asking costs the counting of
  /// the lines since the last place asked: ask for few entries).
  virtual void begin(std::string_view name, PlaceSource& at) = 0;
  virtual void field(int number, const FieldValue& value) = 0;
  /// The entry started last is complete.
  virtual void end() = 0;
  /// The deck has been read: the findings go to sink. Returns the errors
  /// and warnings among them.
  virtual std::uint64_t finish(FindingSink& sink) = 0;
};

}  // namespace torvex::model

#endif  // TORVEX_MODEL_ENTRY_OBSERVER_H_
