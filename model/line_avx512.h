// A plain line's 80 columns loaded and classified with AVX-512, shared by
// the reading of its columns and the reading of its columns and fields
// at once. Only for files that build the AVX-512 readings
// (TORVEX_LINE_AVX512), and only called where the processor has them.
#ifndef TORVEX_MODEL_LINE_AVX512_H_
#define TORVEX_MODEL_LINE_AVX512_H_

#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
// GCC for Windows aligns the stack to 16 bytes only, and may spill a
// 64-byte register there with an aligned store: no AVX-512 there.
#define TORVEX_LINE_AVX512 1

// GCC 12 warns of the undefined vectors its own AVX-512 functions start
// from (a lane they set anyway).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/line_columns.h"

#define TORVEX_LINE_AVX512_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512cd,bmi2")))

namespace torvex::model::avx512 {

TORVEX_LINE_AVX512_TARGET inline std::uint64_t equal_64(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}
TORVEX_LINE_AVX512_TARGET inline std::uint16_t equal_16(__m128i bytes, char c) {
  return _mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8(c));
}

/// Loads the line of size bytes (up to 80) at text into *low (columns 1
/// to 64) and *high (65 to 80), the bytes after its end read as blanks (a
/// masked load reads nothing past them, so nothing past the line's end is
/// touched), and classifies its columns into *columns; false where the
/// line holds a comma, a tab or a $ (then *columns is not complete).
TORVEX_LINE_AVX512_TARGET inline bool load_line(const char* text, std::size_t size,
                                                __m512i* low_out, __m128i* high_out,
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
  *low_out = low;
  *high_out = high;
  return true;
}

}  // namespace torvex::model::avx512

#endif

#endif  // TORVEX_MODEL_LINE_AVX512_H_
