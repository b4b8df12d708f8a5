#include "model/field_forms.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace torvex::model {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Digits from *at on; returns how many.
std::size_t digits(std::string_view text, std::size_t* at) {
  std::size_t start = *at;
  while (*at < text.size() && is_digit(text[*at])) ++*at;
  return *at - start;
}

}  // namespace

FieldValue scan_field(std::string_view field) {
  const char* p = field.data();
  const char* end = p + field.size();
  while (p < end && is_blank(*p)) ++p;
  while (end > p && is_blank(end[-1])) --end;
  FieldValue result;
  result.text = {p, static_cast<std::size_t>(end - p)};
  if (p == end) return result;
  const char* q = p;
  bool negative = false;
  if (*q == '+' || *q == '-') {
    negative = *q == '-';
    ++q;
  }
  const char* digits_start = q;
  std::int64_t value = 0;
  while (q < end && is_digit(*q) && q - digits_start < 18) {
    value = value * 10 + (*q - '0');
    ++q;
  }
  if (q == end && q > digits_start) {
    result.form = Form::kInteger;
    result.integer = negative ? -value : value;
    return result;
  }
  result.form = form_of(result.text);
  if (result.form == Form::kInteger) result.integer = integer_value(result.text);
  return result;
}

Form form_of(std::string_view value) {
  if (value.empty()) return Form::kBlank;
  for (char c : value) {
    if (is_blank(c)) return Form::kBlanksInside;
  }
  if (is_letter(value.front())) return Form::kWord;
  std::size_t at = 0;
  if (value[at] == '+' || value[at] == '-') ++at;
  std::size_t whole = digits(value, &at);
  if (at == value.size()) return whole > 0 ? Form::kInteger : Form::kMalformed;
  // A real carries its decimal point (digits before or after it), or
  // digits and an exponent with its letter (1E3, which the solver reads
  // as a real too).
  std::size_t fraction = 0;
  if (value[at] == '.') {
    ++at;
    fraction = digits(value, &at);
    if (whole + fraction == 0) return Form::kMalformed;
    if (at == value.size()) return Form::kReal;
  } else if (whole == 0 || (value[at] != 'E' && value[at] != 'e' && value[at] != 'D' &&
                            value[at] != 'd')) {
    return Form::kMalformed;
  }
  // The exponent: E, e, D or d with an optional sign, or a sign alone.
  char c = value[at];
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++at;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
  } else if (c == '+' || c == '-') {
    ++at;
  } else {
    return Form::kMalformed;
  }
  if (digits(value, &at) == 0 || at != value.size()) return Form::kMalformed;
  return Form::kReal;
}

std::int64_t integer_value(std::string_view value) {
  bool negative = !value.empty() && value.front() == '-';
  if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
    value.remove_prefix(1);
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t result = 0;
  for (char c : value) {
    int digit = c - '0';
    if (result > (kMax - digit) / 10) return negative ? -kMax : kMax;
    result = result * 10 + digit;
  }
  return negative ? -result : result;
}

namespace {

// The powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common forms, read without a library call: an optional sign, at
// most 15 digits with at most one point, an optional exponent (its letter
// E or D, or only its sign) of at most 3 digits. The digits as an integer
// (below 2^53, so exact) scaled once by an exact power of ten up to 10^22
// is the correctly rounded value, as from_chars gives it. False for any
// other text.
bool exact_real(std::string_view value, double* out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  std::uint64_t digits = 0;
  int count = 0, after_point = 0;
  bool point = false;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (c >= '0' && c <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++after_point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (count == 0) return false;
  int exponent = 0;
  if (i < value.size()) {
    char c = value[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      if (++i == value.size()) return false;
      c = value[i];
    }
    bool exponent_negative = false;
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      ++i;
    }
    int exponent_digits = 0;
    for (; i < value.size(); ++i) {
      if (value[i] < '0' || value[i] > '9' || ++exponent_digits > 3) return false;
      exponent = exponent * 10 + (value[i] - '0');
    }
    if (exponent_digits == 0) return false;
    if (exponent_negative) exponent = -exponent;
  }
  const int scale = exponent - after_point;
  if (scale < -22 || scale > 22) return false;
  double number = static_cast<double>(digits);
  number = scale >= 0 ? number * kExactTens[scale] : number / kExactTens[-scale];
  *out = negative ? -number : number;
  return true;
}

}  // namespace

double real_value(std::string_view value) {
  double exact = 0;
  if (exact_real(value, &exact)) return exact;
  // The solver's forms in C's: D becomes E, and an exponent without its
  // letter gets one; a leading + goes, which from_chars does not read.
  // Converted in a buffer on the stack (every grid point's coordinates
  // come here when the mass properties are asked for).
  char text[64];
  std::size_t size = 0;
  if (value.size() * 2 + 1 > sizeof text) {
    std::string copy;
    for (std::size_t i = 0; i < value.size(); ++i) {
      char c = value[i];
      if (c == 'D' || c == 'd') c = 'E';
      if (i > 0 && (c == '+' || c == '-') && value[i - 1] != 'E' && value[i - 1] != 'e' &&
          value[i - 1] != 'D' && value[i - 1] != 'd') {
        copy += 'E';
      }
      copy += c;
    }
    return std::strtod(copy.c_str(), nullptr);
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (i == 0 && c == '+') continue;
    if (c == 'D' || c == 'd') c = 'E';
    if (i > 0 && (c == '+' || c == '-') && value[i - 1] != 'E' && value[i - 1] != 'e' &&
        value[i - 1] != 'D' && value[i - 1] != 'd') {
      text[size++] = 'E';
    }
    text[size++] = c;
  }
  double number = 0;
  const std::from_chars_result read = std::from_chars(text, text + size, number);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond a double's range: what strtod gives (infinity or zero).
    text[size] = '\0';
    return std::strtod(text, nullptr);
  }
  return number;
}

bool is_components(std::string_view value, bool zero_allowed) {
  if (value == "0") return zero_allowed;
  unsigned seen = 0;
  for (char c : value) {
    if (c < '1' || c > '6') return false;
    unsigned bit = 1u << (c - '0');
    if (seen & bit) return false;
    seen |= bit;
  }
  return !value.empty();
}

}  // namespace torvex::model
