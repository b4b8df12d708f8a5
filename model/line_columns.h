// What each of a line's 80 columns holds, a bit per column: blanks,
// digits, points, signs, exponent letters, and the bytes (commas, tabs,
// $) that make a line other than plain. Read sixteen bytes at a time with
// SSE2, or the whole line in two loads with AVX-512 where the processor
// has it.
#ifndef TORVEX_MODEL_LINE_COLUMNS_H_
#define TORVEX_MODEL_LINE_COLUMNS_H_

#include <cstddef>
#include <cstdint>

namespace torvex::model {

/// Columns 1 to 64 in the low word of each class (column 1 in bit 0),
/// columns 65 to 80 in the high one. The columns after the line's end
/// are blanks.
struct LineColumns {
  std::uint64_t blank, digit, point, sign, exponent;
  std::uint16_t blank_high, digit_high, point_high, sign_high, exponent_high;
};

/// Whether a line's columns and fields are read with AVX-512: where the
/// processor has what the readings take (BW, VL, CD and BMI2), at the
/// search's level (scan_level(), which the tests set), and not in the
/// Windows program.
bool reads_lines_in_avx512();

/// Reads the columns of a line of size bytes (1 to 80, without its end)
/// at text into *columns; false where the line holds a comma, a tab or a
/// $ (then *columns is not complete). Lines shorter than sixteen bytes
/// must be padded with blanks to sixteen.
bool read_line_columns(const char* text, std::size_t size, LineColumns* columns);

/// The same, sixteen bytes at a time (SSE2, or a byte loop without it),
/// for processors without AVX-512 and for the tests.
bool read_line_columns_by_16(const char* text, std::size_t size, LineColumns* columns);

}  // namespace torvex::model

#endif  // TORVEX_MODEL_LINE_COLUMNS_H_
