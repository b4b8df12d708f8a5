/*
 * Turns the text fields of FREQ, TABDMP1 and TABLED entries into numbers and evaluates them.
 * Fields are numbered from 1, and a number past the end reads as an empty field. freq_range reads
 * each frequency form's fields into a range. points_of collects (x, y) pairs for the tables.
 * interpolate gives the piecewise-linear value behind LoadTable::at and DampingTable::at.
 * load_table_of picks the table form from the entry's name and fills either points or
 * coefficients. LoadTable::at, first_x and last_x apply the same X1/X2 mapping for each form, so
 * the reported range matches the evaluation.
 */
#include "modal/evaluation.h"

#include <algorithm>
#include <cmath>

#include "model/field_forms.h"

namespace torvex::modal {
namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// Field 0, or one past the end, gives an empty view, which number_of reads as no number.
std::string_view field_at(std::span<const std::string> fields, std::size_t number) {
  return number >= 1 && number <= fields.size() ? std::string_view(fields[number - 1])
                                                : std::string_view();
}

// The fallback covers both a missing field and one that is no number.
double number_or(std::span<const std::string> fields, std::size_t number,
                 double fallback) {
  return number_of(field_at(fields, number)).value_or(fallback);
}

// A point on an axis as interpolated: its logarithm on a LOG axis.
double axis(double v, bool log) { return log ? std::log10(v) : v; }

}  // namespace

std::optional<double> number_of(std::string_view field) {
  const std::string_view text = model::trimmed(field);
  switch (model::form_of(text)) {
    case model::Form::kInteger:
      return static_cast<double>(model::integer_value(text));
    case model::Form::kReal:
      return model::real_value(text);
    default:
      return std::nullopt;
  }
}

// FREQ takes the least and greatest number among fields 2 on, passing over non-numbers; with none,
// valid is false and highest stays empty.
FreqRange freq_range(FreqForm form, std::span<const std::string> fields) {
  FreqRange range;
  switch (form) {
    case FreqForm::kFreq: {
      bool any = false;
      double low = 0, high = 0;
      for (std::size_t n = 2; n <= fields.size(); ++n) {
        std::optional<double> f = number_of(fields[n - 1]);
        if (!f) continue;
        low = any ? std::min(low, *f) : *f;
        high = any ? std::max(high, *f) : *f;
        any = true;
      }
      range.valid = any;
      if (any) {
        range.highest = high;
        range.lowest = low;
      }
      return range;
    }
    case FreqForm::kFreq1: {
      const double f1 = number_or(fields, 2, 0);
      const double df = number_or(fields, 3, 0);
      const double ndf = number_or(fields, 4, 1);
      range.valid = df > 0 && ndf >= 1;
      range.lowest = f1;
      // For example, F1 10, DF 2, NDF 5 gives 10 to 20; an invalid entry keeps highest at F1.
      range.highest = f1 + (range.valid ? ndf * df : 0);
      return range;
    }
    case FreqForm::kFreq2: {
      const double f1 = number_or(fields, 2, 0);
      const double f2 = number_or(fields, 3, 0);
      range.valid = f1 > 0 && f2 > f1;
      range.lowest = f1;
      range.highest = f2;
      return range;
    }
    case FreqForm::kFreq3: {
      const double f1 = number_or(fields, 2, 0);
      // A blank F2 defaults to F1, so F1 alone gives a single-frequency range.
      const double f2 = number_or(fields, 3, f1);
      range.valid = f1 > 0 && f2 >= f1;
      range.lowest = f1;
      range.highest = f2;
      range.at_modes = true;
      return range;
    }
    // highest is left empty and valid stays true for these forms.
    case FreqForm::kFreq4:
    case FreqForm::kFreq5:
      range.lowest = number_or(fields, 2, 0);
      range.at_modes = true;
      return range;
  }
  return range;
}

Points points_of(std::span<const std::string> fields, std::size_t first_field) {
  Points points;
  // A pair is read while its x field exists; a y past the end reads as an empty field.
  for (std::size_t n = first_field; n + 1 <= fields.size() + 1; n += 2) {
    const std::string x = upper(field_at(fields, n));
    if (x == "ENDT") break;
    const std::string y = upper(field_at(fields, n + 1));
    if (x == "SKIP" || y == "SKIP") continue;
    std::optional<double> xv = number_of(x), yv = number_of(y);
    // A non-number ends the table, except a pair whose two fields are both empty strings, which is
    // passed over.
    if (!xv || !yv) {
      if (x.empty() && y.empty()) continue;  // a blank pair
      break;
    }
    points.x.push_back(*xv);
    points.y.push_back(*yv);
  }
  return points;
}

Lookup interpolate(const Points& points, double x, bool log_x, bool log_y) {
  const std::size_t n = points.x.size();
  Lookup result;
  if (n == 0) return result;
  // This assumes the x values ascend; with one point, that value holds everywhere.
  result.outside = x < points.x.front() || x > points.x.back();
  if (n == 1) {
    result.value = points.y.front();
    return result;
  }
  // The segment that holds x, or the end segment beyond which it lies.
  std::size_t i = 1;
  while (i < n - 1 && points.x[i] < x) ++i;
  // The search stops at the last segment. With x = {0, 10, 20}, x = 25 uses segment 10 to 20 and
  // extrapolates; x = -5 uses 0 to 10.
  const double xa = points.x[i - 1], xb = points.x[i];
  const double ya = points.y[i - 1], yb = points.y[i];
  // A log axis needs values above 0; the solver's log axes have them.
  const bool lx = log_x && xa > 0 && xb > 0 && x > 0;
  const bool ly = log_y && ya > 0 && yb > 0;
  const double ax = axis(xa, lx), bx = axis(xb, lx), px = axis(x, lx);
  const double ay = axis(ya, ly), by = axis(yb, ly);
  double y = ay;
  // Equal end x values give the left y rather than dividing by zero.
  if (bx != ax) y = ay + (by - ay) * (px - ax) / (bx - ax);
  // On a log y axis, ya 1 and yb 100 give 10 halfway along the log x axis.
  result.value = ly ? std::pow(10.0, y) : y;
  return result;
}

bool LoadTable::valid() const {
  // TABLED3 divides by X2, so X2 0 makes it invalid; TABLED4 needs coefficients and X3 no greater
  // than X4.
  if (form == 4) return !coefficients.empty() && x2 != 0 && x3 <= x4;
  if (form == 3 && x2 == 0) return false;
  return !points.x.empty();
}

Lookup LoadTable::at(double x) const {
  switch (form) {
    case 2:
      return interpolate(points, x - x1);
    case 3:
      return interpolate(points, (x - x1) / x2);
    case 4: {
      // The polynomial is summed with a running power of u. Coefficients {1, 2}, X1 0, X2 1, X3 0,
      // X4 5 at x = 7 give u = 5 and a value of 11.
      const double u = (std::clamp(x, x3, x4) - x1) / x2;
      double value = 0, power = 1;
      for (double a : coefficients) {
        value += a * power;
        power *= u;
      }
      return {value, false};
    }
    default:
      return interpolate(points, x, log_x, log_y);
  }
}

double LoadTable::first_x() const {
  if (form == 4) return x3;
  if (points.x.empty()) return 0;
  const double p = points.x.front();
  // This inverts at's mapping; TABLED3 with X1 2, X2 4 and a first point at 1 gives 6.
  return form == 2 ? p + x1 : form == 3 ? p * x2 + x1 : p;
}

double LoadTable::last_x() const {
  if (form == 4) return x4;
  if (points.x.empty()) return 0;
  const double p = points.x.back();
  return form == 2 ? p + x1 : form == 3 ? p * x2 + x1 : p;
}

LoadTable load_table_of(std::string_view name, std::span<const std::string> fields) {
  LoadTable table;
  // Only a seven-character name ending in 1 to 4 selects that form, as TABLED3 gives 3; any other
  // name gives form 1.
  table.form = name.size() == 7 && name[6] >= '1' && name[6] <= '4' ? name[6] - '0' : 1;
  switch (table.form) {
    case 1:
      table.log_x = upper(field_at(fields, 2)) == "LOG";
      table.log_y = upper(field_at(fields, 3)) == "LOG";
      break;
    case 2:
      table.x1 = number_or(fields, 2, 0);
      break;
    case 3:
      table.x1 = number_or(fields, 2, 0);
      table.x2 = number_or(fields, 3, 0);
      break;
    case 4:
      table.x1 = number_or(fields, 2, 0);
      table.x2 = number_or(fields, 3, 0);
      table.x3 = number_or(fields, 4, 0);
      table.x4 = number_or(fields, 5, 0);
      // Coefficients run from field 9 up to ENDT or the first non-number; TABLED4 reads no points.
      for (std::size_t n = 9; n <= fields.size(); ++n) {
        if (upper(fields[n - 1]) == "ENDT") break;
        std::optional<double> a = number_of(fields[n - 1]);
        if (!a) break;
        table.coefficients.push_back(*a);
      }
      return table;
  }
  table.points = points_of(fields);
  return table;
}

Lookup DampingTable::at(double f) const { return interpolate(points, f); }

double DampingTable::critical(double value) const {
  switch (type) {
    case Type::kG:
      return value / 2;
    case Type::kQ:
      // Q 25 gives 0.02, as G 0.04 does; Q 0 gives 0 instead of a division by zero.
      return value != 0 ? 1 / (2 * value) : 0;
    default:
      return value;
  }
}

DampingTable damping_table_of(std::span<const std::string> fields) {
  DampingTable table;
  table.type_text = upper(field_at(fields, 2));
  // A blank TYPE is read as G.
  if (table.type_text.empty() || table.type_text == "G") {
    table.type = DampingTable::Type::kG;
  } else if (table.type_text == "CRIT") {
    table.type = DampingTable::Type::kCrit;
  } else if (table.type_text == "Q") {
    table.type = DampingTable::Type::kQ;
  } else {
    table.type = DampingTable::Type::kOther;
  }
  table.points = points_of(fields);
  return table;
}

}  // namespace torvex::modal
