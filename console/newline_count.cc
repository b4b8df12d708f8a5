/*
 * Counts the newline bytes in a buffer on the widest path that scan_level() allows: the AVX2 loop
 * for any AVX2 or AVX-512 level, the SSE2 loop, or std::count. Each wider path hands its tail to
 * the next narrower one: fewer than 64 bytes go from AVX2 to SSE2, and fewer than 16 from SSE2 to
 * the portable count. So every byte is counted exactly once.
 */
#include "console/newline_count.h"

#include <algorithm>
#include <cstdint>

#include "console/pair_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TORVEX_X86 1
#endif

namespace torvex {
namespace {

std::size_t count_portable(const char* text, std::size_t size) {
  return static_cast<std::size_t>(std::count(text, text + size, '\n'));
}

#if TORVEX_X86
// Each byte lane counts up to 255 matches (a comparison gives -1, which is
// subtracted); then the lanes are summed and the counting starts again.
__attribute__((target("sse2"))) std::size_t count_sse2(const char* text,
                                                       std::size_t size) {
  const __m128i newline = _mm_set1_epi8('\n');
  std::size_t total = 0;
  std::size_t i = 0;
  while (size - i >= 16) {
    // Capping at 255 rounds keeps each byte lane from wrapping. For 5000 bytes, the first pass
    // runs 255 rounds (4080 bytes), the next 57 rounds, and the last 8 bytes go to the portable
    // count.
    std::size_t rounds = std::min<std::size_t>((size - i) / 16, 255);
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t r = 0; r < rounds; ++r, i += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, newline));
    }
    // A sum of absolute differences against zero adds each 8-byte half into its own 64-bit lane.
    // The two sums sit at 16-bit words 0 and 4, at most 8 × 255 = 2040 each.
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    total += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
  return total + count_portable(text + i, size - i);
}

__attribute__((target("avx2"))) std::size_t count_avx2(const char* text,
                                                       std::size_t size) {
  const __m256i newline = _mm256_set1_epi8('\n');
  std::size_t total = 0;
  std::size_t i = 0;
  while (size - i >= 64) {
    // There are two accumulators per 64 bytes, so each 32-byte lane still sees at most 255 matches
    // per pass.
    std::size_t rounds = std::min<std::size_t>((size - i) / 64, 255);
    __m256i lanes_a = _mm256_setzero_si256();
    __m256i lanes_b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 64) {
      __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
      __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 32));
      lanes_a = _mm256_sub_epi8(lanes_a, _mm256_cmpeq_epi8(a, newline));
      lanes_b = _mm256_sub_epi8(lanes_b, _mm256_cmpeq_epi8(b, newline));
    }
    __m256i zero = _mm256_setzero_si256();
    __m256i sums =
        _mm256_add_epi64(_mm256_sad_epu8(lanes_a, zero), _mm256_sad_epu8(lanes_b, zero));
    total += static_cast<std::size_t>(
        _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
        _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  // The fewer than 64 bytes left may still hold whole 16-byte blocks for SSE2.
  return total + count_sse2(text + i, size - i);
}
#endif

}  // namespace

std::size_t count_newlines(const char* text, std::size_t size) {
#if TORVEX_X86
  // The AVX-512 levels have no counting loop of their own, so they use AVX2.
  switch (scan_level()) {
    case ScanLevel::kAvx512Vbmi:
    case ScanLevel::kAvx512:
    case ScanLevel::kAvx2:
      return count_avx2(text, size);
    case ScanLevel::kSse2:
      return count_sse2(text, size);
    case ScanLevel::kPortable:
      break;
  }
#endif
  return count_portable(text, size);
}

}  // namespace torvex
