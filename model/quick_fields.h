// The forms and values of the data fields of a plain small-field line,
// read from masks of its columns: which columns are blanks, digits,
// points, signs and exponent letters. The common values (integers,
// reals) need no scan of their text.
#ifndef TORVEX_MODEL_QUICK_FIELDS_H_
#define TORVEX_MODEL_QUICK_FIELDS_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/field_forms.h"
#include "model/line_columns.h"

namespace torvex::model {

/// The data fields of a plain small-field line read from its masks: each
/// field's integer and its columns, by field. Left uninitialised where
/// they are made: QuickForms::quick says which hold a value, and
/// QuickForms the form of each. Kept small: a line's record crosses to
/// the model's thread with them.
struct QuickFields {
  std::int32_t integer[8];  // at most eight digits
  // The field's first column after the field's start (0 to 7, 0 for a
  // blank field) in bits 0 to 2, its size (0 to 8) above.
  std::uint8_t span[8];

  /// Field i's first column, from column 1.
  [[gnu::always_inline]] std::size_t start(int i) const {
    return 8 + 8 * static_cast<std::size_t>(i) + (span[i] & 7u);
  }
  /// Field i's size.
  [[gnu::always_inline]] std::size_t size(int i) const { return span[i] >> 3; }
};

/// Columns 9 to 72 of a plain small-field line, a bit each: blanks,
/// digits, points, signs and the exponent letters E and D.
struct ColumnMasks {
  std::uint64_t blank_bits = 0, digit_bits = 0, point_bits = 0, sign_bits = 0,
                exponent_bits = 0;
};

/// The value of the count digits (at most eight) that end at end, the
/// eight bytes before end readable.
[[gnu::always_inline]] inline std::int64_t digits_value(const char* end, unsigned count) {
  std::uint64_t bytes;
  std::memcpy(&bytes, end - 8, 8);
  if constexpr (std::endian::native == std::endian::little) {
    // Eight at a time: the bytes before the digits read as zeros.
    if (count < 8) {
      const std::uint64_t keep = count == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - count));
      bytes = (bytes & keep) | (0x3030303030303030ull & ~keep);
    }
    bytes -= 0x3030303030303030ull;
    bytes = (bytes * 10 + (bytes >> 8)) & 0x00FF00FF00FF00FFull;
    bytes = (bytes * 100 + (bytes >> 16)) & 0x0000FFFF0000FFFFull;
    bytes = (bytes * 10000 + (bytes >> 32)) & 0x00000000FFFFFFFFull;
    return static_cast<std::int64_t>(bytes);
  } else {
    return integer_value({end - count, count});
  }
}

/// The value of data field i of a plain line whose column 1 is at
/// columns, from its masks, its fields Width columns wide (8: fields 0
/// to 7 of a small-field line; 16: fields 0 to 3 of a large-field line):
/// integers (of at most eight digits) and reals of digits and one point,
/// and reals with an exponent; false for any other form, which
/// scan_field() reads. Inlined where it is called: it runs for every
/// field of a plain line.
template <unsigned Width>
[[gnu::always_inline]] inline bool quick_field_of_width(const ColumnMasks& masks,
                                                        const char* columns, int i,
                                                        FieldValue* value) {
  static_assert(Width == 8 || Width == 16);
  constexpr unsigned kColumns = (1u << Width) - 1;
  const unsigned shift = Width * static_cast<unsigned>(i);
  const unsigned filled = ~static_cast<unsigned>(masks.blank_bits >> shift) & kColumns;
  if (filled == 0) {
    *value = {};
    return true;
  }
  const unsigned first = static_cast<unsigned>(__builtin_ctz(filled));
  const unsigned run = filled >> first;
  if ((run & (run + 1)) != 0) return false;  // blanks inside
  const unsigned digits = static_cast<unsigned>(masks.digit_bits >> shift) & filled;
  const unsigned points = static_cast<unsigned>(masks.point_bits >> shift) & filled;
  const unsigned signs = static_cast<unsigned>(masks.sign_bits >> shift) & filled;
  const unsigned size = 32 - static_cast<unsigned>(__builtin_clz(run));
  const char* text = columns + 8 + shift + first;
  // Digits, at most one point, and a sign only in front.
  if ((digits | points | signs) != filled || (signs & ~(1u << first)) != 0 ||
      digits == 0 || (points & (points - 1)) != 0) {
    // A real with an exponent: E or D and an optional sign (1.5E+3,
    // 2D-4, 1E3), or a sign alone after a point (1.5-3).
    const unsigned letters = static_cast<unsigned>(masks.exponent_bits >> shift) & filled;
    const unsigned inner_signs = signs & ~(1u << first);
    const unsigned marker = letters != 0 ? letters : inner_signs;
    if (marker == 0 || (marker & (marker - 1)) != 0 ||
        (digits | points | signs | letters) != filled) {
      return false;
    }
    const unsigned below = marker - 1;
    const unsigned mantissa = filled & below;
    unsigned exponent = filled & ~below & ~marker;
    if (letters != 0 && (inner_signs & ~(marker << 1)) != 0) return false;
    exponent &= ~inner_signs;
    if ((mantissa & digits) == 0 || (points & ~mantissa) != 0 ||
        (points & (points - 1)) != 0 || (letters == 0 && points == 0) || exponent == 0 ||
        (exponent & ~digits) != 0) {
      return false;
    }
    value->text = {text, size};
    value->form = Form::kReal;
    return true;
  }
  value->text = {text, size};
  if (points != 0) {
    value->form = Form::kReal;
    return true;
  }
  const unsigned count = size - (signs != 0 ? 1 : 0);
  // (A large field's integer of more digits is scanned.)
  if (Width > 8 && count > 8) return false;
  value->form = Form::kInteger;
  value->integer = digits_value(text + size, count);
  if (signs != 0 && text[0] == '-') value->integer = -value->integer;
  return true;
}

/// quick_field_of_width() of a small-field line's field i.
[[gnu::always_inline]] inline bool quick_field(const ColumnMasks& masks,
                                               const char* columns, int i,
                                               FieldValue* value) {
  return quick_field_of_width<8>(masks, columns, i, value);
}

/// Columns 9 to 72 of a line's columns.
inline ColumnMasks data_masks(const LineColumns& columns) {
  auto data_bits = [](std::uint64_t low, std::uint16_t high) {
    return low >> 8 | std::uint64_t{high & 0xFFu} << 56;
  };
  return {data_bits(columns.blank, columns.blank_high),
          data_bits(columns.digit, columns.digit_high),
          data_bits(columns.point, columns.point_high),
          data_bits(columns.sign, columns.sign_high),
          data_bits(columns.exponent, columns.exponent_high)};
}

/// The data fields of a small-field line of size bytes (without its
/// end): from column 9 to its end or column 72, eight columns each.
inline int data_field_count(std::size_t size) {
  const std::size_t end = std::min<std::size_t>(size, 72);
  return end > 8 ? static_cast<int>((end - 8 + 7) / 8) : 0;
}

/// The fields quick_fields() read, a bit each (bit i for field i): all
/// of them, and of those the integers and the reals; the others are
/// blank. Written where it is kept (three bytes made in registers and
/// read back whole would wait for the stores).
struct QuickForms {
  std::uint8_t quick = 0, integers = 0, reals = 0;

  /// The form of field i, one that was read.
  [[gnu::always_inline]] Form form(int i) const {
    static_assert(static_cast<unsigned>(Form::kBlank) == 0 &&
                  static_cast<unsigned>(Form::kInteger) == 1 &&
                  static_cast<unsigned>(Form::kReal) == 2);
    return static_cast<Form>((integers >> i & 1u) | (reals >> i & 1u) << 1);
  }
};

/// The values of data fields 0 to count - 1 (count at most 8) of a plain
/// small-field line whose column 1 is at columns (the line's bytes up to
/// size, 16 at least: a shorter line padded with blanks), as
/// quick_field() reads each, into fields, and which it read, with their
/// forms, into *forms; a field not read must be scanned. With AVX-512 the eight fields
/// are read at once, a field to a lane, without a branch on any field's
/// form; else one by one.
void quick_fields(const ColumnMasks& masks, const char* columns, std::size_t size,
                  int count, QuickFields* fields, QuickForms* forms);

/// read_line_columns() into *columns (with AVX-512, only its blanks:
/// blank and blank_high), its columns 9 to 72 into *masks and
/// quick_fields() of its data fields (data_field_count()), for a line of
/// size bytes (1 to 80, without its end; one shorter than 16 padded with
/// blanks to 16). With AVX-512 the line is loaded once for all, and each
/// column compared with each byte once. False as read_line_columns()
/// (then nothing else is complete).
bool read_line_and_fields(const char* text, std::size_t size, LineColumns* columns,
                          ColumnMasks* masks, QuickFields* fields, QuickForms* forms);

/// read_line_and_fields() with AVX-512, for a line of 1 to 80 bytes (one
/// shorter than 16 need not be padded), its size bytes also copied to
/// copy, even where it returns false. Only where reads_lines_in_avx512().
bool copy_line_and_fields(const char* text, std::size_t size, char* copy,
                          LineColumns* columns, ColumnMasks* masks, QuickFields* fields,
                          QuickForms* forms);

/// quick_fields() a field at a time, by quick_field(): for processors
/// without AVX-512, and for the tests.
void quick_fields_one_by_one(const ColumnMasks& masks, const char* columns, int count,
                             QuickFields* fields, QuickForms* forms);

}  // namespace torvex::model

#endif  // TORVEX_MODEL_QUICK_FIELDS_H_
