#include "model/field_forms.h"

#include <charconv>
#include <cmath>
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

std::string_view trimmed(std::string_view field) {
  while (!field.empty() && is_blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
  return field;
}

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

double real_value(std::string_view value) {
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
