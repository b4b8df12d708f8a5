#include "model/quick_fields.h"

#include <algorithm>
#include <cstddef>

#include "model/line_columns.h"

#include "model/line_avx512.h"

namespace torvex::model {

void quick_fields_one_by_one(const ColumnMasks& masks, const char* columns, int count,
                             QuickFields* fields, QuickForms* forms) {
  *forms = {};
  for (int i = 0; i < count; ++i) {
    FieldValue value;
    if (!quick_field(masks, columns, i, &value)) continue;
    fields->integer[i] = static_cast<std::int32_t>(value.integer);
    // A blank field's text starts where the field does.
    const std::size_t first =
        value.form == Form::kBlank ? 0 : value.text.data() - columns - (8 + 8 * i);
    fields->span[i] = static_cast<std::uint8_t>(first | value.text.size() << 3);
    const auto bit = static_cast<std::uint8_t>(1u << i);
    forms->quick |= bit;
    if (value.form == Form::kInteger) forms->integers |= bit;
    if (value.form == Form::kReal) forms->reals |= bit;
  }
}

#if TORVEX_LINE_AVX512

namespace {

#define TORVEX_AVX512_TARGET TORVEX_LINE_AVX512_TARGET

// The eight bytes of a mask, one to a byte lane: field i's columns in
// lane i. Sums and differences of a lane never carry into the next, so
// the tests of a field's bits hold for the eight fields at once; the
// upper eight lanes are not looked at.
TORVEX_AVX512_TARGET inline __m128i lanes(std::uint64_t bits) {
  return _mm_cvtsi64_si128(static_cast<long long>(bits));
}
TORVEX_AVX512_TARGET inline __m128i is_zero(__m128i x) {
  return _mm_cmpeq_epi8(x, _mm_setzero_si128());
}
// Bit i set where lane i is all ones.
TORVEX_AVX512_TARGET inline unsigned lane_bits(__m128i x) {
  return static_cast<unsigned>(_mm_movemask_epi8(x)) & 0xFF;
}

struct Forms {
  unsigned integer, real, blank, negative;
};

// The tests of quick_field(), each made for the eight fields at once.
TORVEX_AVX512_TARGET inline Forms forms_of(const ColumnMasks& masks,
                                           std::uint64_t minus_bits) {
  const __m128i one = avx512::bytes_16(avx512::kLineBytes.one);
  const __m128i ones = _mm_cmpeq_epi8(one, one);
  const __m128i filled = _mm_xor_si128(lanes(masks.blank_bits), ones);
  const __m128i digits = lanes(masks.digit_bits);
  const __m128i points = lanes(masks.point_bits);
  const __m128i signs = lanes(masks.sign_bits);
  const __m128i letters = lanes(masks.exponent_bits);
  const __m128i first = _mm_and_si128(filled, _mm_sub_epi8(_mm_setzero_si128(), filled));
  // Filled columns in one run: no blanks inside.
  const __m128i one_run = is_zero(_mm_and_si128(_mm_add_epi8(filled, first), filled));
  const __m128i inner_signs = _mm_andnot_si128(first, signs);
  const __m128i no_digits = is_zero(digits);
  const __m128i no_points = is_zero(points);
  const __m128i one_point = is_zero(_mm_and_si128(points, _mm_sub_epi8(points, one)));
  const __m128i number = _mm_or_si128(_mm_or_si128(digits, points), signs);
  // Digits, at most one point, and a sign only in front.
  const __m128i plain = _mm_andnot_si128(
      no_digits,
      _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(number, filled), is_zero(inner_signs)),
                    one_point));
  // A real with an exponent: E or D and an optional sign, or a sign alone
  // after a point; the marker is the letter, or that sign.
  const __m128i no_letters = is_zero(letters);
  const __m128i marker = _mm_or_si128(_mm_andnot_si128(no_letters, letters),
                                      _mm_and_si128(no_letters, inner_signs));
  const __m128i below = _mm_sub_epi8(marker, one);
  const __m128i mantissa = _mm_and_si128(filled, below);
  const __m128i exponent = _mm_andnot_si128(
      inner_signs, _mm_andnot_si128(marker, _mm_andnot_si128(below, filled)));
  __m128i real = _mm_andnot_si128(is_zero(marker), is_zero(_mm_and_si128(marker, below)));
  real = _mm_and_si128(real, _mm_cmpeq_epi8(_mm_or_si128(number, letters), filled));
  // With a letter, a sign only right after it (the marker doubled: moved
  // up one column, the last column's bit dropped).
  const __m128i signs_elsewhere = _mm_xor_si128(
      is_zero(_mm_andnot_si128(_mm_add_epi8(marker, marker), inner_signs)), ones);
  real = _mm_andnot_si128(_mm_andnot_si128(no_letters, signs_elsewhere), real);
  real = _mm_andnot_si128(is_zero(_mm_and_si128(mantissa, digits)), real);
  real = _mm_and_si128(real, is_zero(_mm_andnot_si128(mantissa, points)));
  real = _mm_and_si128(real, one_point);
  real = _mm_andnot_si128(_mm_and_si128(no_letters, no_points), real);
  real = _mm_andnot_si128(is_zero(exponent), real);
  real = _mm_and_si128(real, is_zero(_mm_andnot_si128(digits, exponent)));
  real = _mm_or_si128(_mm_andnot_si128(no_points, plain), _mm_andnot_si128(plain, real));
  const __m128i integer = _mm_and_si128(plain, no_points);
  const __m128i negative =
      _mm_andnot_si128(is_zero(_mm_and_si128(lanes(minus_bits), first)), integer);
  return {lane_bits(_mm_and_si128(one_run, integer)),
          lane_bits(_mm_and_si128(one_run, real)), lane_bits(is_zero(filled)),
          lane_bits(negative)};
}

// The fields written as eight 64-bit lanes: each lane's integer, form,
// first column and size, made from the field's eight bytes; text holds
// columns 9 to 72, blanks after the line's end, and minus_bits the
// columns of its minus signs.
TORVEX_AVX512_TARGET inline void write_fields(const ColumnMasks& masks, __m512i text,
                                              std::uint64_t minus_bits, int count,
                                              QuickFields* fields, QuickForms* read) {
  const Forms forms = forms_of(masks, minus_bits);
  // Each field's filled columns as bits, a lane each: from its first to
  // its last (one run where the field is read here).
  const __m512i filled =
      _mm512_cvtepu8_epi64(_mm_cvtsi64_si128(static_cast<long long>(~masks.blank_bits)));
  const __m512i lowest =
      _mm512_and_si512(filled, _mm512_sub_epi64(_mm512_setzero_si512(), filled));
  // 0 for a blank field.
  const __m512i first = _mm512_maskz_sub_epi64(
      _mm512_test_epi64_mask(filled, filled),
      avx512::words_8(avx512::kFieldWords.last_bit), _mm512_lzcnt_epi64(lowest));
  const __m512i end = _mm512_sub_epi64(avx512::words_8(avx512::kFieldWords.bits),
                                       _mm512_lzcnt_epi64(filled));
  const __m512i width =
      _mm512_max_epi64(_mm512_sub_epi64(end, first), _mm512_setzero_si512());
  // The integers: the field's bytes moved up so that its last digit ends
  // the lane, every byte but a digit read as 0, then the digits combined
  // in pairs, fours and eights.
  const __m512i up = _mm512_slli_epi64(
      _mm512_sub_epi64(avx512::words_8(avx512::kFieldWords.eight), end), 3);
  const __m512i moved = _mm512_sllv_epi64(text, up);
  // (The zeros moved in are no digits.)
  const __m512i less_zero =
      _mm512_sub_epi8(moved, avx512::bytes_64(avx512::kLineBytes.zero));
  const __m512i values = _mm512_maskz_mov_epi8(
      _mm512_cmplt_epu8_mask(less_zero, avx512::bytes_64(avx512::kLineBytes.ten)),
      less_zero);
  const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi16(0x010A));
  const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
  __m512i integer = _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)),
                                     _mm512_srli_epi64(fours, 32));
  integer = _mm512_mask_sub_epi64(integer, static_cast<__mmask8>(forms.negative),
                                  _mm512_setzero_si512(), integer);
  // Each lane's low half (the integers fit in 32 bits).
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(fields->integer),
      _mm512_maskz_cvtepi64_epi32(static_cast<__mmask8>(forms.integer), integer));
  // The first column in the field and the size, a byte each.
  const __m512i span = _mm512_or_si512(first, _mm512_slli_epi64(width, 3));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(fields->span), _mm512_cvtepi64_epi8(span));
  const unsigned wanted = (1u << count) - 1;
  read->quick =
      static_cast<std::uint8_t>((forms.integer | forms.real | forms.blank) & wanted);
  read->integers = static_cast<std::uint8_t>(forms.integer & wanted);
  read->reals = static_cast<std::uint8_t>(forms.real & wanted);
}

TORVEX_AVX512_TARGET void quick_fields_avx512(const ColumnMasks& masks,
                                              const char* columns, std::size_t size,
                                              int count, QuickFields* fields,
                                              QuickForms* read) {
  // Columns 9 to 72, blanks after the line's end.
  const auto data_size = static_cast<unsigned>(std::min<std::size_t>(size, 72) - 8);
  const __m512i text =
      _mm512_mask_loadu_epi8(avx512::bytes_64(avx512::kLineBytes.blank),
                             _bzhi_u64(~std::uint64_t{0}, data_size), columns + 8);
  const std::uint64_t minus_bits = avx512::equal_64(text, avx512::kLineBytes.minus);
  write_fields(masks, text, minus_bits, count, fields, read);
}

// The line loaded once: columns 1 to 64 and 65 to 80 searched for the
// bytes that make it no plain line and classified for their blanks
// alone; columns 9 to 72, taken from the two loads (a shift of the whole
// line by one 8-byte lane), classified for the fields. Each column is
// compared with each byte once.
TORVEX_AVX512_TARGET bool line_and_fields_avx512(const char* text, std::size_t size,
                                                 char* copy, LineColumns* columns,
                                                 ColumnMasks* masks, QuickFields* fields,
                                                 QuickForms* read) {
  using avx512::equal_16;
  using avx512::equal_64;
  const avx512::LineBytes& k = avx512::kLineBytes;
  __m512i low;
  __m128i high;
  if (!avx512::load_plain_line(text, size, &low, &high, copy)) return false;
  const std::uint64_t blank = equal_64(low, k.blank);
  const std::uint16_t blank_high = equal_16(high, k.blank);
  columns->blank = blank;
  columns->blank_high = blank_high;
  const __m512i data = _mm512_alignr_epi64(_mm512_zextsi128_si512(high), low, 1);
  const std::uint64_t minus_bits = equal_64(data, k.minus);
  masks->blank_bits = blank >> 8 | std::uint64_t{blank_high & 0xFFu} << 56;
  masks->point_bits = equal_64(data, k.point);
  masks->sign_bits = equal_64(data, k.plus) | minus_bits;
  masks->exponent_bits = equal_64(data, k.e) | equal_64(data, k.d);
  masks->digit_bits = _mm512_cmplt_epu8_mask(
      _mm512_sub_epi8(data, avx512::bytes_64(k.zero)), avx512::bytes_64(k.ten));
  write_fields(*masks, data, minus_bits, data_field_count(size), fields, read);
  return true;
}

#undef TORVEX_AVX512_TARGET

}  // namespace

#endif

bool read_line_and_fields(const char* text, std::size_t size, LineColumns* columns,
                          ColumnMasks* masks, QuickFields* fields, QuickForms* forms) {
#if TORVEX_LINE_AVX512
  if (reads_lines_in_avx512())
    return line_and_fields_avx512(text, size, nullptr, columns, masks, fields, forms);
#endif
  if (!read_line_columns(text, size, columns)) return false;
  *masks = data_masks(*columns);
  quick_fields(*masks, text, size, data_field_count(size), fields, forms);
  return true;
}

bool copy_line_and_fields(const char* text, std::size_t size, char* copy,
                          LineColumns* columns, ColumnMasks* masks, QuickFields* fields,
                          QuickForms* forms) {
#if TORVEX_LINE_AVX512
  return line_and_fields_avx512(text, size, copy, columns, masks, fields, forms);
#else
  (void)text, (void)size, (void)copy, (void)columns, (void)masks, (void)fields,
      (void)forms;
  return false;
#endif
}

void quick_fields(const ColumnMasks& masks, const char* columns, std::size_t size,
                  int count, QuickFields* fields, QuickForms* forms) {
  if (count <= 0) {
    *forms = {};
    return;
  }
#if TORVEX_LINE_AVX512
  if (reads_lines_in_avx512()) {
    quick_fields_avx512(masks, columns, size, count, fields, forms);
    return;
  }
#else
  (void)size;
#endif
  quick_fields_one_by_one(masks, columns, count, fields, forms);
}

}  // namespace torvex::model
