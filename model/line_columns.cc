#include "model/line_columns.h"

#include <algorithm>

#include "console/byte_masks.h"
#include "console/pair_scan.h"
#include "model/line_avx512.h"

namespace torvex::model {

bool read_line_columns_by_16(const char* text, std::size_t size, LineColumns* columns) {
  // Columns 1 to 80 in five parts of sixteen. The parts the line fills
  // are read where they stand; the part it ends in is read as the sixteen
  // bytes that end the line, its masks shifted into place and blanks put
  // after its end; the parts after it are blanks. (Copying the line into
  // blanks first left every load waiting on the copy's stores.)
  const std::size_t shown = std::max<std::size_t>(size, 16);
  std::uint32_t blank[5], digit[5], point[5], sign[5], exponent[5];
  std::uint32_t special = 0;
  for (std::size_t part = 0; part < 5; ++part) {
    const std::size_t first = 16 * part;
    if (first >= shown) {
      blank[part] = 0xFFFF;
      digit[part] = point[part] = sign[part] = exponent[part] = 0;
      continue;
    }
    const std::size_t inside = std::min<std::size_t>(shown - first, 16);
    const char* at = text + first + inside - 16;
    const unsigned shift = static_cast<unsigned>(16 - inside);
    special |= equal_any_mask_16(at, ',', '\t', '$') >> shift;
    blank[part] = (equal_mask_16(at, ' ') >> shift | 0xFFFFu << inside) & 0xFFFF;
    point[part] = equal_mask_16(at, '.') >> shift;
    sign[part] = equal_any_mask_16(at, '+', '-') >> shift;
    exponent[part] = equal_any_mask_16(at, 'E', 'D') >> shift;
    digit[part] = digit_mask_16(at) >> shift;
  }
  if (special != 0) return false;
  auto low = [](const std::uint32_t* parts) {
    return std::uint64_t{parts[0]} | std::uint64_t{parts[1]} << 16 |
           std::uint64_t{parts[2]} << 32 | std::uint64_t{parts[3]} << 48;
  };
  columns->blank = low(blank);
  columns->digit = low(digit);
  columns->point = low(point);
  columns->sign = low(sign);
  columns->exponent = low(exponent);
  columns->blank_high = static_cast<std::uint16_t>(blank[4]);
  columns->digit_high = static_cast<std::uint16_t>(digit[4]);
  columns->point_high = static_cast<std::uint16_t>(point[4]);
  columns->sign_high = static_cast<std::uint16_t>(sign[4]);
  columns->exponent_high = static_cast<std::uint16_t>(exponent[4]);
  return true;
}

#if TORVEX_LINE_AVX512

namespace {

TORVEX_LINE_AVX512_TARGET bool read_avx512(const char* text, std::size_t size,
                                           LineColumns* columns) {
  __m512i low;
  __m128i high;
  return avx512::load_line(text, size, &low, &high, columns);
}

bool has_line_features() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("bmi2");
}

const bool kHasLineFeatures = has_line_features();

}  // namespace

#endif

bool reads_lines_in_avx512() {
#if TORVEX_LINE_AVX512
  return kHasLineFeatures && scan_level() >= ScanLevel::kAvx512;
#else
  return false;
#endif
}

bool read_line_columns(const char* text, std::size_t size, LineColumns* columns) {
#if TORVEX_LINE_AVX512
  if (reads_lines_in_avx512()) return read_avx512(text, size, columns);
#endif
  return read_line_columns_by_16(text, size, columns);
}

}  // namespace torvex::model
