#include "model/line_columns.h"

#include <algorithm>

#include "console/byte_masks.h"
#include "console/pair_scan.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#include <immintrin.h>
// GCC for Windows aligns the stack to 16 bytes only, and may spill a
// 64-byte register there with an aligned store: no AVX-512 there.
#define TORVEX_COLUMNS_AVX512 1
#endif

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

#if TORVEX_COLUMNS_AVX512

namespace {

#define TORVEX_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))

TORVEX_AVX512_TARGET inline std::uint64_t equal_64(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}
TORVEX_AVX512_TARGET inline std::uint16_t equal_16(__m128i bytes, char c) {
  return _mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8(c));
}

// The whole line in a 64-byte and a 16-byte load, the bytes after its end
// read as blanks (a masked load reads nothing past them, so nothing past
// the line's end is touched).
TORVEX_AVX512_TARGET bool read_avx512(const char* text, std::size_t size,
                                      LineColumns* columns) {
  const auto count = static_cast<unsigned>(size);
  const __mmask64 in_low = _bzhi_u64(~std::uint64_t{0}, std::min(count, 64u));
  const auto in_high =
      static_cast<__mmask16>(count > 64 ? _bzhi_u32(0xFFFF, count - 64) : 0);
  const __m512i low = _mm512_mask_loadu_epi8(_mm512_set1_epi8(' '), in_low, text);
  const __m128i high = _mm_mask_loadu_epi8(_mm_set1_epi8(' '), in_high, text + 64);
  if ((equal_64(low, ',') | equal_64(low, '\t') | equal_64(low, '$')) != 0 ||
      (equal_16(high, ',') | equal_16(high, '\t') | equal_16(high, '$')) != 0) {
    return false;
  }
  columns->blank = equal_64(low, ' ');
  columns->point = equal_64(low, '.');
  columns->sign = equal_64(low, '+') | equal_64(low, '-');
  columns->exponent = equal_64(low, 'E') | equal_64(low, 'D');
  columns->digit = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(low, _mm512_set1_epi8('0')),
                                          _mm512_set1_epi8(10));
  columns->blank_high = equal_16(high, ' ');
  columns->point_high = equal_16(high, '.');
  columns->sign_high =
      static_cast<std::uint16_t>(equal_16(high, '+') | equal_16(high, '-'));
  columns->exponent_high =
      static_cast<std::uint16_t>(equal_16(high, 'E') | equal_16(high, 'D'));
  columns->digit_high =
      _mm_cmplt_epu8_mask(_mm_sub_epi8(high, _mm_set1_epi8('0')), _mm_set1_epi8(10));
  return true;
}

#undef TORVEX_AVX512_TARGET

bool has_line_features() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("bmi2");
}

const bool kHasLineFeatures = has_line_features();

}  // namespace

#endif

bool reads_lines_in_avx512() {
#if TORVEX_COLUMNS_AVX512
  return kHasLineFeatures && scan_level() >= ScanLevel::kAvx512;
#else
  return false;
#endif
}

bool read_line_columns(const char* text, std::size_t size, LineColumns* columns) {
#if TORVEX_COLUMNS_AVX512
  if (reads_lines_in_avx512()) return read_avx512(text, size, columns);
#endif
  return read_line_columns_by_16(text, size, columns);
}

}  // namespace torvex::model
