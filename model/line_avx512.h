// A plain line's 80 columns loaded and classified with AVX-512, shared by
// the reading of its columns and the reading of its columns and fields
// at once. Only for files that build the AVX-512 readings
// (TORVEX_LINE_AVX512), and only called where the processor has them.
#ifndef TORVEX_MODEL_LINE_AVX512_H_
#define TORVEX_MODEL_LINE_AVX512_H_

#include <cstdint>

namespace torvex::model::avx512 {

/// A byte 64 times over, as a vector is loaded.
struct alignas(64) RepeatedByte {
  char bytes[64];
};

/// The bytes the readings compare a line's columns with, or subtract,
/// each 64 times over. They are read from memory, as part of each
/// comparison: a byte made a vector in a register (what the compiler
/// makes of _mm512_set1_epi8()) takes a step of the processor's port
/// that every comparison needs too, and a line takes some twenty.
struct LineBytes {
  RepeatedByte blank, comma, tab, dollar, point, plus, minus, e, d, zero, ten, one;
};
extern const LineBytes kLineBytes;

/// A 64-bit number 8 times over, as a vector is loaded.
struct alignas(64) RepeatedWord {
  std::int64_t words[8];
};

/// The numbers the reading of a line's eight fields works with, each 8
/// times over, read from memory for the same reason.
struct FieldWords {
  RepeatedWord eight, last_bit, bits;  // 8, 63, 64
};
extern const FieldWords kFieldWords;

}  // namespace torvex::model::avx512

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

/// The byte 64 times over, and its first 16.
TORVEX_LINE_AVX512_TARGET inline __m512i bytes_64(const RepeatedByte& byte) {
  return _mm512_load_si512(byte.bytes);
}
TORVEX_LINE_AVX512_TARGET inline __m128i bytes_16(const RepeatedByte& byte) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(byte.bytes));
}
/// The number 8 times over.
TORVEX_LINE_AVX512_TARGET inline __m512i words_8(const RepeatedWord& word) {
  return _mm512_load_si512(word.words);
}
TORVEX_LINE_AVX512_TARGET inline std::uint64_t equal_64(__m512i bytes,
                                                        const RepeatedByte& byte) {
  return _mm512_cmpeq_epi8_mask(bytes, bytes_64(byte));
}
TORVEX_LINE_AVX512_TARGET inline std::uint16_t equal_16(__m128i bytes,
                                                        const RepeatedByte& byte) {
  return _mm_cmpeq_epi8_mask(bytes, bytes_16(byte));
}

/// Loads the line of size bytes (up to 80) at text into *low (columns 1
/// to 64) and *high (65 to 80), the bytes after its end read as blanks (a
/// masked load reads nothing past them, so nothing past the line's end is
/// touched); false where the line holds a comma, a tab or a $. Where copy
/// is not null, the line's size bytes are stored there too, whatever it
/// holds (a masked store writes nothing past them).
TORVEX_LINE_AVX512_TARGET inline bool load_plain_line(const char* text, std::size_t size,
                                                      __m512i* low, __m128i* high,
                                                      char* copy = nullptr) {
  const auto count = static_cast<unsigned>(size);
  const LineBytes& k = kLineBytes;
  const __mmask64 in_low = _bzhi_u64(~std::uint64_t{0}, std::min(count, 64u));
  const auto in_high =
      static_cast<__mmask16>(count > 64 ? _bzhi_u32(0xFFFF, count - 64) : 0);
  *low = _mm512_mask_loadu_epi8(bytes_64(k.blank), in_low, text);
  *high = _mm_mask_loadu_epi8(bytes_16(k.blank), in_high, text + 64);
  if (copy != nullptr) {
    _mm512_mask_storeu_epi8(copy, in_low, *low);
    _mm_mask_storeu_epi8(copy + 64, in_high, *high);
  }
  if ((equal_64(*low, k.comma) | equal_64(*low, k.tab) | equal_64(*low, k.dollar)) != 0)
    return false;
  return (equal_16(*high, k.comma) | equal_16(*high, k.tab) |
          equal_16(*high, k.dollar)) == 0;
}

/// load_plain_line(), and its columns classified into *columns (then
/// complete only where it returns true).
TORVEX_LINE_AVX512_TARGET inline bool load_line(const char* text, std::size_t size,
                                                __m512i* low_out, __m128i* high_out,
                                                LineColumns* columns) {
  const LineBytes& k = kLineBytes;
  __m512i low;
  __m128i high;
  if (!load_plain_line(text, size, &low, &high)) return false;
  columns->blank = equal_64(low, k.blank);
  columns->point = equal_64(low, k.point);
  columns->sign = equal_64(low, k.plus) | equal_64(low, k.minus);
  columns->exponent = equal_64(low, k.e) | equal_64(low, k.d);
  columns->digit =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(low, bytes_64(k.zero)), bytes_64(k.ten));
  columns->blank_high = equal_16(high, k.blank);
  columns->point_high = equal_16(high, k.point);
  columns->sign_high =
      static_cast<std::uint16_t>(equal_16(high, k.plus) | equal_16(high, k.minus));
  columns->exponent_high =
      static_cast<std::uint16_t>(equal_16(high, k.e) | equal_16(high, k.d));
  columns->digit_high =
      _mm_cmplt_epu8_mask(_mm_sub_epi8(high, bytes_16(k.zero)), bytes_16(k.ten));
  *low_out = low;
  *high_out = high;
  return true;
}

}  // namespace torvex::model::avx512

#endif

#endif  // TORVEX_MODEL_LINE_AVX512_H_
