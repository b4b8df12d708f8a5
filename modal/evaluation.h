// The numbers a modal run is driven by, worked out from the entries'
// fields: the excitation frequencies of the FREQ entries, and the values
// of the damping table (TABDMP1) and of the dynamic load tables (TABLED1
// to TABLED4) at a given frequency or time.
#ifndef TORVEX_MODAL_EVALUATION_H_
#define TORVEX_MODAL_EVALUATION_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::modal {

/// A field's number, in any form the solver reads (1.-3, 1E3, 7); empty
/// for a blank field or one that is no number.
std::optional<double> number_of(std::string_view field);

/// The forms of the excitation frequency entries.
enum class FreqForm { kFreq, kFreq1, kFreq2, kFreq3, kFreq4, kFreq5 };

/// What one FREQ entry asks for, before the modes are known.
struct FreqRange {
  /// The highest excitation frequency it gives; empty for FREQ4 and FREQ5,
  /// whose frequencies follow the modes and so never lie above them.
  std::optional<double> highest;
  /// The lowest it gives (FREQ4 and FREQ5: their F1).
  double lowest = 0;
  /// Whether it places frequencies at the modes (FREQ3, FREQ4, FREQ5).
  bool at_modes = false;
  /// Whether the fields make sense (a FREQ1 with DF 0 or below does not).
  bool valid = true;
};

/// An entry's frequencies from its data fields (field 1, the SID, first).
/// Blank fields take the solver's defaults: FREQ1 NDF 1, FREQ2 NF 1,
/// FREQ3 F2 = F1, FREQ4 F1 0.
FreqRange freq_range(FreqForm form, std::span<const std::string> fields);

/// A table of (x, y) points read from the entry's fields 9 on, pairs up to
/// ENDT, SKIP pairs left out.
struct Points {
  std::vector<double> x, y;
};
Points points_of(std::span<const std::string> fields, std::size_t first_field = 9);

/// A value looked up in a table, and whether x lay outside its points
/// (the solver extrapolates linearly from the two end points there).
struct Lookup {
  double value = 0;
  bool outside = false;
};

/// A dynamic load table, TABLED1 to TABLED4.
struct LoadTable {
  int form = 1;                       // 1 to 4
  bool log_x = false, log_y = false;  // TABLED1 axes
  double x1 = 0, x2 = 1, x3 = 0, x4 = 0;
  Points points;                     // TABLED1-3
  std::vector<double> coefficients;  // TABLED4
  /// Whether the table can be evaluated (points or coefficients given,
  /// X2 not 0).
  bool valid() const;
  /// The table at x. TABLED4 holds its value outside X3 to X4 (no
  /// extrapolation there, so never outside).
  Lookup at(double x) const;
  /// The range of x its points cover (TABLED4: X3 to X4).
  double first_x() const;
  double last_x() const;
};
/// The table from an entry's name (TABLED1..4) and fields.
LoadTable load_table_of(std::string_view name, std::span<const std::string> fields);

/// A modal damping table, TABDMP1, as fractions of critical damping.
struct DampingTable {
  enum class Type { kG, kCrit, kQ, kOther };
  Type type = Type::kG;
  std::string type_text;  // as written
  Points points;
  /// The damping at frequency f as written (G, CRIT or Q), and whether f
  /// lies outside the points.
  Lookup at(double f) const;
  /// The value as a fraction of critical damping: G/2, CRIT, 1/(2Q).
  double critical(double value) const;
};
DampingTable damping_table_of(std::span<const std::string> fields);

/// Linear interpolation through points, with log axes as asked, and
/// linear extrapolation from the end points outside them. Points must not
/// be empty.
Lookup interpolate(const Points& points, double x, bool log_x = false,
                   bool log_y = false);

}  // namespace torvex::modal

#endif  // TORVEX_MODAL_EVALUATION_H_
