// The forms of a bulk data field's value as the solver reads them:
// integers, reals with their decimal point, component numbers.
#ifndef TORVEX_MODEL_FIELD_FORMS_H_
#define TORVEX_MODEL_FIELD_FORMS_H_

#include <cstdint>
#include <string_view>

namespace torvex::model {

/// What a field's text is, blanks around it taken off.
enum class Form : std::uint8_t {
  kBlank,
  kInteger,       // optional sign, digits only
  kReal,          // a real the solver reads: 1.  .5  1.0E+3  1.0+3  1.0-3  1.0D3  1E3
  kWord,          // starts with a letter
  kBlanksInside,  // a value with blanks inside it: 1 2
  kMalformed,     // anything else: 1.0.0  1.0EE3  1+3
};

/// A field read once: its text without the blanks around it, its form,
/// and its value when it is an integer.
struct FieldValue {
  std::string_view text;
  Form form = Form::kBlank;
  std::int64_t integer = 0;
};

/// Reads a field in one pass (integers, the most common, at once).
FieldValue scan_field(std::string_view field);

/// The field's text without the blanks around it. Inlined where it is
/// called: it runs for every field an observer is handed.
inline std::string_view trimmed(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
    field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
    field.remove_suffix(1);
  return field;
}

/// The form of a trimmed field.
Form form_of(std::string_view value);

/// The value of a field of Form::kInteger, saturated at the limits of a
/// 64-bit integer.
std::int64_t integer_value(std::string_view value);

/// The value of a field of Form::kReal (exponent without its letter
/// included).
double real_value(std::string_view value);

/// Whether a field of Form::kInteger holds component numbers: digits 1
/// to 6, none repeated; with zero_allowed, 0 alone is one too.
bool is_components(std::string_view value, bool zero_allowed);

}  // namespace torvex::model

#endif  // TORVEX_MODEL_FIELD_FORMS_H_
