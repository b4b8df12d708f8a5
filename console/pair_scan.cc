#include "console/pair_scan.h"

#include <algorithm>
#include <type_traits>

#include "console/newline_count.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TORVEX_X86 1
// GCC for Windows aligns the stack to 16 bytes only, and may spill a
// 64-byte register there with an aligned store: no AVX-512 there.
#ifndef _WIN32
#define TORVEX_AVX512 1
#endif
#endif

namespace torvex {
namespace {

ScanLevel detect_scan_level() {
#if TORVEX_X86
  __builtin_cpu_init();
#if TORVEX_AVX512
  if (__builtin_cpu_supports("avx512bw")) {
    return __builtin_cpu_supports("avx512vbmi") ? ScanLevel::kAvx512Vbmi
                                                : ScanLevel::kAvx512;
  }
#endif
  if (__builtin_cpu_supports("avx2")) return ScanLevel::kAvx2;
  if (__builtin_cpu_supports("sse2")) return ScanLevel::kSse2;
#endif
  return ScanLevel::kPortable;
}

unsigned char byte_of(char c) { return static_cast<unsigned char>(c); }

// Whether data[i], data[i + 1] are the letters in any case: with 0x20
// set, an upper-case letter becomes its lower-case one, and no other byte
// does.
bool letters_at(const char* data, std::size_t i, LetterPair letters) {
  return !letters.empty() && (data[i] | 0x20) == letters.first &&
         (data[i + 1] | 0x20) == letters.second;
}

}  // namespace

namespace detail {
ScanLevel current_scan_level = detect_scan_level();
}  // namespace detail

ScanLevel best_scan_level() { return detect_scan_level(); }
void set_scan_level(ScanLevel level) {
  detail::current_scan_level = level > best_scan_level() ? best_scan_level() : level;
}

PairSet::PairSet() {
  for (auto& table : trigger_table_) {
    for (int i = 0; i < 16; ++i) table[i] = i == 0 ? 1 : 0;
  }
}

bool PairSet::add(char first, char second, bool trigger_on_second) {
  for (int j = 0; j < count_; ++j) {
    if (first_[j] == first && second_[j] == second) return true;
  }
  if (count_ == kMaxPairs) return false;
  unsigned char trigger = byte_of(trigger_on_second ? second : first);
  const bool new_trigger =
      std::find(triggers_.begin(), triggers_.begin() + trigger_count_,
                static_cast<char>(trigger)) == triggers_.begin() + trigger_count_;
  if (new_trigger && trigger_count_ == kMaxTriggers) return false;
  int j = count_++;
  first_[j] = first;
  second_[j] = second;
  first_mask_[byte_of(first)] |= std::uint64_t{1} << j;
  second_mask_[byte_of(second)] |= std::uint64_t{1} << j;
  add_to_buckets(first, second);

  if (new_trigger) {
    int t = trigger_count_++;
    triggers_[t] = static_cast<char>(trigger);
    std::uint8_t bit = static_cast<std::uint8_t>(1u << (t % 8));
    trigger_low_[t / 8][trigger & 15] |= bit;
    trigger_high_[t / 8][trigger >> 4] |= bit;
    add_to_tables(trigger);
  }
  trigger_role_[trigger] |= trigger_on_second ? 2 : 1;
  return true;
}

bool PairSet::add_whole(char first, char second) {
  for (int k = 0; k < whole_count_; ++k) {
    if (whole_first_[k] == first && whole_second_[k] == second) return true;
  }
  if (whole_count_ == kMaxWhole) return false;
  int k = whole_count_++;
  whole_first_[k] = first;
  whole_second_[k] = second;
  first_mask_[byte_of(first)] |= std::uint64_t{1} << (kMaxPairs + k);
  second_mask_[byte_of(second)] |= std::uint64_t{1} << (kMaxPairs + k);
  add_to_buckets(first, second);
  // Its starts, found by the SIMD searches, are confirmed as a trigger
  // that is a first byte is.
  trigger_role_[byte_of(first)] |= 1;
  return true;
}

void PairSet::add_to_tables(unsigned char trigger) {
  // A shuffle gives 0 for bytes from 128 up, so only lower ones fit.
  if (trigger >= 128) {
    tables_hold_all_ = false;
    return;
  }
  for (int t = 0; t < kMaxTables; ++t) {
    std::uint8_t& entry = trigger_table_[t][trigger & 15];
    bool free = (entry & 15) != (trigger & 15);
    if (free) {
      entry = trigger;
      if (t + 1 > table_count_) table_count_ = t + 1;
      return;
    }
  }
  tables_hold_all_ = false;
}

void PairSet::add_to_buckets(char first, char second) {
  // A byte from 128 up would stand for another in the tables.
  if (byte_of(first) >= 128 || byte_of(second) >= 128) {
    buckets_hold_all_ = false;
    return;
  }
  // A bucket whose sequences all share this first byte, or this second
  // byte, takes the sequence without a false find; else an empty one;
  // else the one with the fewest sequences.
  int chosen = -1;
  for (int b = 0; b < kBuckets && chosen < 0; ++b) {
    if (bucket_size_[b] > 0 &&
        (bucket_one_first_[b] == first || bucket_one_second_[b] == second)) {
      chosen = b;
    }
  }
  for (int b = 0; b < kBuckets && chosen < 0; ++b) {
    if (bucket_size_[b] == 0) chosen = b;
  }
  if (chosen < 0) {
    chosen = static_cast<int>(std::min_element(bucket_size_.begin(), bucket_size_.end()) -
                              bucket_size_.begin());
  }
  if (bucket_size_[chosen] == 0) {
    bucket_one_first_[chosen] = first;
    bucket_one_second_[chosen] = second;
  } else {
    if (bucket_one_first_[chosen] != first) bucket_one_first_[chosen] = 0;
    if (bucket_one_second_[chosen] != second) bucket_one_second_[chosen] = 0;
  }
  ++bucket_size_[chosen];
  const auto bit = static_cast<std::uint8_t>(1u << chosen);
  bucket_first_[byte_of(first)] |= bit;
  bucket_second_[byte_of(second)] |= bit;
}

bool PairSet::looks_up_whole() {
  return detail::current_scan_level == ScanLevel::kAvx512Vbmi;
}

bool PairSet::fits_first_table(char trigger) const {
  unsigned char byte = byte_of(trigger);
  if (byte >= 128 || !tables_hold_all_ || table_count_ > 1) return false;
  std::uint8_t entry = trigger_table_[0][byte & 15];
  return entry == byte || (entry & 15) != (byte & 15);
}

std::size_t PairSet::find_only(const char* data, std::size_t size,
                               LetterPair letters) const {
  if ((count_ + whole_count_ == 0 && letters.empty()) || size < 2) return size;
  switch (detail::current_scan_level) {
    case ScanLevel::kAvx512Vbmi:
      return find_in_buckets(data, size, letters, nullptr, nullptr);
    case ScanLevel::kAvx512:
      return find_avx512(data, size, letters, nullptr, nullptr);
    case ScanLevel::kAvx2:
      return find_avx2(data, size, letters, nullptr, nullptr);
    case ScanLevel::kSse2:
      return find_sse2(data, size, letters);
    case ScanLevel::kPortable:
      break;
  }
  return find_portable(data, size, 0, letters);
}

std::size_t PairSet::find_counting(const char* data, std::size_t size, LetterPair letters,
                                   std::size_t* newlines) const {
  std::size_t found = size;
  // The searches that count newlines as they go have counted those of
  // data[0, counted).
  std::size_t counted = 0;
  if ((count_ + whole_count_ > 0 || !letters.empty()) && size >= 2) {
    switch (detail::current_scan_level) {
      case ScanLevel::kAvx512Vbmi:
        found = find_in_buckets(data, size, letters, newlines, &counted);
        break;
      case ScanLevel::kAvx512:
        found = find_avx512(data, size, letters, newlines, &counted);
        break;
      case ScanLevel::kAvx2:
        found = find_avx2(data, size, letters, newlines, &counted);
        break;
      case ScanLevel::kSse2:
        found = find_sse2(data, size, letters);
        break;
      case ScanLevel::kPortable:
        found = find_portable(data, size, 0, letters);
        break;
    }
  }
  // A sequence may start on the byte before the bytes counted. Most
  // places found are where the counting stands.
  if (found > counted) {
    *newlines += count_newlines(data + counted, found - counted);
  } else if (found < counted && data[found] == '\n') {
    --*newlines;
  }
  return found;
}

// The first sequence among the trigger bytes at base + bit of triggers,
// or size. A trigger that is a second byte confirms the byte before it;
// one that is a first byte, the byte after it.
std::size_t PairSet::confirm_triggers(const char* data, std::size_t size,
                                      std::size_t base, std::uint32_t triggers) const {
  for (; triggers != 0; triggers &= triggers - 1) {
    std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(triggers));
    std::uint8_t role = trigger_role_[byte_of(data[at])];
    if ((role & 2) && at > 0 && is_pair_at(data, at - 1)) return at - 1;
    if ((role & 1) && at + 1 < size && is_pair_at(data, at)) return at;
  }
  return size;
}

std::size_t PairSet::confirm_starts(const char* data, std::size_t size, std::size_t base,
                                    std::uint64_t starts, LetterPair letters) const {
  for (; starts != 0; starts &= starts - 1) {
    std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(starts));
    if (is_pair_at(data, at) || letters_at(data, at, letters)) return at;
  }
  return size;
}

std::size_t PairSet::find_portable(const char* data, std::size_t size, std::size_t from,
                                   LetterPair letters) const {
  for (std::size_t i = from; i + 1 < size; ++i) {
    if (is_pair_at(data, i) || letters_at(data, i, letters)) return i;
  }
  return size;
}

#if TORVEX_X86

__attribute__((target("sse2"))) std::size_t PairSet::find_sse2(const char* data,
                                                               std::size_t size,
                                                               LetterPair letters) const {
  __m128i trigger[kMaxTriggers];
  for (int t = 0; t < trigger_count_; ++t) trigger[t] = _mm_set1_epi8(triggers_[t]);
  __m128i whole_first[kMaxWhole], whole_second[kMaxWhole];
  for (int k = 0; k < whole_count_; ++k) {
    whole_first[k] = _mm_set1_epi8(whole_first_[k]);
    whole_second[k] = _mm_set1_epi8(whole_second_[k]);
  }
  const bool with_letters = !letters.empty();
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i first_letter = _mm_set1_epi8(letters.first);
  const __m128i second_letter = _mm_set1_epi8(letters.second);
  // A sequence starting at i has its trigger at i or i + 1; blocks of
  // sixteen triggers are confirmed in order, so the first one found is
  // the first sequence, except one that starts just before the block.
  // Sequences compared whole, and the letters, start in the block: they
  // read one byte past it.
  const std::size_t past = whole_count_ > 0 || with_letters ? 1 : 0;
  std::size_t i = 0;
  for (; i + 16 + past <= size; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i hits = _mm_setzero_si128();
    for (int t = 0; t < trigger_count_; ++t) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, trigger[t]));
    }
    std::uint32_t letters_mask = 0;
    if (past != 0) {
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
      for (int k = 0; k < whole_count_; ++k) {
        hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(bytes, whole_first[k]),
                                                _mm_cmpeq_epi8(next, whole_second[k])));
      }
      if (with_letters) {
        letters_mask = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, fold), first_letter),
                          _mm_cmpeq_epi8(_mm_or_si128(next, fold), second_letter))));
      }
    }
    std::uint32_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    if ((mask | letters_mask) != 0) {
      std::size_t found = mask != 0 ? confirm_triggers(data, size, i, mask) : size;
      if (letters_mask != 0) {
        found =
            std::min(found, i + static_cast<std::size_t>(__builtin_ctz(letters_mask)));
      }
      if (found < size) return found;
    }
  }
  // The last bytes, and a sequence whose first byte ends the blocks.
  std::size_t from = i > 0 ? i - 1 : 0;
  return find_portable(data, size, from, letters);
}

// hits, with the starts of the sequences compared whole among bytes
// added; next holds the bytes one further on.
__attribute__((target("avx2"))) inline __m256i add_whole_starts_avx2(
    __m256i hits, __m256i bytes, __m256i next, const __m256i* first,
    const __m256i* second, int count) {
  for (int k = 0; k < count; ++k) {
    hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(bytes, first[k]),
                                                  _mm256_cmpeq_epi8(next, second[k])));
  }
  return hits;
}

// The newlines of data[i, found) for a place found in the group of 64
// bytes at i, whose newlines are newline_bits; found may be i - 1 (a
// sequence that starts on the byte before), whose newline the groups
// before have counted: then -1 or 0, as a size_t that wraps.
inline std::size_t newlines_before(const char* data, std::size_t i, std::size_t found,
                                   std::uint64_t newline_bits) {
  if (found < i) return data[found] == '\n' ? ~std::size_t{0} : 0;
  return static_cast<std::size_t>(
      __builtin_popcountll(newline_bits & ((std::uint64_t{1} << (found - i)) - 1)));
}

// The first place in the group of 64 bytes at i of a SIMD search: the
// first trigger among triggers (a bit a byte) that its neighbour
// confirms, or the letters' first place; size when there is neither.
inline std::size_t first_in_group(const PairSet& pairs, const char* data,
                                  std::size_t size, std::size_t i, std::uint64_t triggers,
                                  std::uint64_t letters_mask) {
  std::size_t found =
      pairs.confirm_triggers(data, size, i, static_cast<std::uint32_t>(triggers));
  if (found == size) {
    found = pairs.confirm_triggers(data, size, i + 32,
                                   static_cast<std::uint32_t>(triggers >> 32));
  }
  if (letters_mask != 0) {
    found = std::min(found, i + static_cast<std::size_t>(__builtin_ctzll(letters_mask)));
  }
  return found;
}

// Ends a SIMD search at found, in the group of 64 bytes at i whose
// newlines are newline_bits, lines those of the groups before: *stop is
// where the newlines are counted to, or i when Count is false.
template <bool Count>
std::size_t found_in_group(const char* data, std::size_t i, std::size_t found,
                           std::size_t lines, std::uint64_t newline_bits,
                           std::size_t* newlines, std::size_t* stop) {
  *stop = i;
  if constexpr (Count) {
    *newlines += lines + newlines_before(data, i, found, newline_bits);
    *stop = found;
  }
  return found;
}

// Calls body with the set's number of sequences compared whole, whether
// the letters are looked for and whether newlines are counted, as
// constants, so that each form of a search does only what it is asked
// for, from registers.
template <class Body>
auto as_asked(const PairSet& pairs, LetterPair letters, bool count, Body&& body) {
  auto with_count = [&](auto whole, auto with_letters) {
    return count ? body(whole, with_letters, std::true_type{})
                 : body(whole, with_letters, std::false_type{});
  };
  auto with = [&](auto whole) {
    return letters.empty() ? with_count(whole, std::false_type{})
                           : with_count(whole, std::true_type{});
  };
  switch (pairs.whole_size()) {
    case 0:
      return with(std::integral_constant<int, 0>{});
    case 1:
      return with(std::integral_constant<int, 1>{});
    case 2:
      return with(std::integral_constant<int, 2>{});
    case 3:
      return with(std::integral_constant<int, 3>{});
    default:
      return with(std::integral_constant<int, PairSet::kMaxWhole>{});
  }
}

// The places of the letters among 32 bytes, next holding the bytes one
// further on.
__attribute__((target("avx2"))) inline std::uint32_t letters_avx2(__m256i bytes,
                                                                  __m256i next,
                                                                  __m256i first_letter,
                                                                  __m256i second_letter) {
  const __m256i fold = _mm256_set1_epi8(0x20);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(bytes, fold), first_letter),
                       _mm256_cmpeq_epi8(_mm256_or_si256(next, fold), second_letter))));
}

// Looks up 64 bytes at a time in Tables trigger tables, compares the
// Whole sequences kept whole, and looks for the letters when Letters.
template <int Tables, int Whole, bool Letters, bool Count>
__attribute__((target("avx2"))) std::size_t find_in_tables_avx2(
    const PairSet& pairs, const char* data, std::size_t size,
    const std::uint8_t (*tables)[16], LetterPair letters, std::size_t* newlines,
    std::size_t* stop) {
  constexpr bool kNext = Whole != 0 || Letters;
  __m256i table[Tables];
  for (int t = 0; t < Tables; ++t) {
    table[t] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables[t])));
  }
  __m256i whole_first[PairSet::kMaxWhole], whole_second[PairSet::kMaxWhole];
  constexpr int whole_count = Whole;
  for (int k = 0; k < whole_count; ++k) {
    whole_first[k] = _mm256_set1_epi8(pairs.whole_first(k));
    whole_second[k] = _mm256_set1_epi8(pairs.whole_second(k));
  }
  const __m256i first_letter = _mm256_set1_epi8(letters.first);
  const __m256i second_letter = _mm256_set1_epi8(letters.second);
  std::size_t i = 0;
  // The newlines of the groups of 64 bytes passed, when Count.
  std::size_t lines = 0;
  // Sequences compared whole, and the letters, read one byte past the 64.
  for (; i + 64 + (kNext ? 1 : 0) <= size; i += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    __m256i hits_a = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table[0], a), a);
    __m256i hits_b = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table[0], b), b);
    for (int t = 1; t < Tables; ++t) {
      hits_a =
          _mm256_or_si256(hits_a, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table[t], a), a));
      hits_b =
          _mm256_or_si256(hits_b, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table[t], b), b));
    }
    std::uint64_t letters_mask = 0;
    if constexpr (kNext) {
      __m256i next_a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
      __m256i next_b =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 33));
      if constexpr (Whole != 0) {
        hits_a = add_whole_starts_avx2(hits_a, a, next_a, whole_first, whole_second,
                                       whole_count);
        hits_b = add_whole_starts_avx2(hits_b, b, next_b, whole_first, whole_second,
                                       whole_count);
      }
      if constexpr (Letters) {
        letters_mask = letters_avx2(a, next_a, first_letter, second_letter) |
                       std::uint64_t{letters_avx2(b, next_b, first_letter, second_letter)}
                           << 32;
      }
    }
    std::uint64_t newline_bits = 0;
    if constexpr (Count) {
      const __m256i newline = _mm256_set1_epi8('\n');
      newline_bits = std::uint64_t{static_cast<std::uint32_t>(
                         _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, newline)))} |
                     std::uint64_t{static_cast<std::uint32_t>(
                         _mm256_movemask_epi8(_mm256_cmpeq_epi8(b, newline)))}
                         << 32;
    }
    __m256i any = _mm256_or_si256(hits_a, hits_b);
    if (_mm256_testz_si256(any, any) && letters_mask == 0) {
      lines += static_cast<std::size_t>(__builtin_popcountll(newline_bits));
      continue;
    }
    const std::uint64_t triggers =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits_a))} |
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits_b))} << 32;
    std::size_t found = first_in_group(pairs, data, size, i, triggers, letters_mask);
    if (found < size) {
      return found_in_group<Count>(data, i, found, lines, newline_bits, newlines, stop);
    }
    lines += static_cast<std::size_t>(__builtin_popcountll(newline_bits));
  }
  if constexpr (Count) *newlines += lines;
  *stop = i;
  return size;
}

// find_in_tables_avx2() in the form for the set's sequences compared
// whole and for the letters.
template <int Tables>
std::size_t find_in_tables_as_asked_avx2(const PairSet& pairs, const char* data,
                                         std::size_t size,
                                         const std::uint8_t (*tables)[16],
                                         LetterPair letters, std::size_t* newlines,
                                         std::size_t* stop) {
  return as_asked(pairs, letters, newlines != nullptr,
                  [&](auto whole, auto with_letters, auto count) {
                    return find_in_tables_avx2<Tables, whole(), with_letters(), count()>(
                        pairs, data, size, tables, letters, newlines, stop);
                  });
}

// A 16-byte nibble table in both lanes, for the lane-wise shuffle.
__attribute__((target("avx2"))) inline __m256i broadcast_table(
    const std::uint8_t* bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

__attribute__((target("avx2"))) std::size_t PairSet::find_avx2(
    const char* data, std::size_t size, LetterPair letters, std::size_t* newlines,
    std::size_t* counted) const {
  std::size_t i = 0;
  std::size_t found = size;
  const bool whole = whole_count_ > 0;
  const bool with_letters = !letters.empty();
  if (tables_hold_all_ && table_count_ <= 1) {
    found = find_in_tables_as_asked_avx2<1>(*this, data, size, trigger_table_, letters,
                                            newlines, &i);
    if (counted != nullptr) *counted = i;
  } else if (tables_hold_all_ && table_count_ == 2) {
    found = find_in_tables_as_asked_avx2<2>(*this, data, size, trigger_table_, letters,
                                            newlines, &i);
    if (counted != nullptr) *counted = i;
  } else {
    const int rounds = (trigger_count_ + 7) / 8;
    const __m256i low_nibble = _mm256_set1_epi8(0x0f);
    __m256i low[2], high[2];
    for (int r = 0; r < 2; ++r) {
      low[r] = broadcast_table(trigger_low_[r]);
      high[r] = broadcast_table(trigger_high_[r]);
    }
    __m256i whole_first[kMaxWhole], whole_second[kMaxWhole];
    for (int k = 0; k < whole_count_; ++k) {
      whole_first[k] = _mm256_set1_epi8(whole_first_[k]);
      whole_second[k] = _mm256_set1_epi8(whole_second_[k]);
    }
    const __m256i first_letter = _mm256_set1_epi8(letters.first);
    const __m256i second_letter = _mm256_set1_epi8(letters.second);
    const std::size_t past = whole || with_letters ? 1 : 0;
    for (; i + 32 + past <= size; i += 32) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
      __m256i bytes_low = _mm256_and_si256(bytes, low_nibble);
      __m256i bytes_high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low_nibble);
      __m256i buckets = _mm256_and_si256(_mm256_shuffle_epi8(low[0], bytes_low),
                                         _mm256_shuffle_epi8(high[0], bytes_high));
      if (rounds > 1) {
        __m256i more = _mm256_and_si256(_mm256_shuffle_epi8(low[1], bytes_low),
                                        _mm256_shuffle_epi8(high[1], bytes_high));
        // Bits of the two rounds stand for different bytes: merge them as
        // masks, not as bits.
        buckets = _mm256_or_si256(
            _mm256_cmpeq_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256()),
                              _mm256_setzero_si256()),
            _mm256_cmpeq_epi8(_mm256_cmpeq_epi8(more, _mm256_setzero_si256()),
                              _mm256_setzero_si256()));
      }
      __m256i hits = _mm256_cmpeq_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256()),
                                       _mm256_setzero_si256());
      std::uint32_t letters_mask = 0;
      if (past != 0) {
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
        hits = add_whole_starts_avx2(hits, bytes, next, whole_first, whole_second,
                                     whole_count_);
        if (with_letters) {
          letters_mask = letters_avx2(bytes, next, first_letter, second_letter);
        }
      }
      std::uint32_t triggers = static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
      if ((triggers | letters_mask) == 0) continue;
      found = triggers != 0 ? confirm_triggers(data, size, i, triggers) : size;
      if (letters_mask != 0) {
        found =
            std::min(found, i + static_cast<std::size_t>(__builtin_ctz(letters_mask)));
      }
      if (found < size) return found;
    }
  }
  if (found < size) return found;
  // The last bytes, and a sequence whose first byte ends the blocks.
  return find_portable(data, size, i > 0 ? i - 1 : 0, letters);
}

#if TORVEX_AVX512

// As find_in_tables_avx2(), 64 bytes a vector, with the hits as bit masks.
template <int Tables, int Whole, bool Letters, bool Count>
__attribute__((target("avx512bw"))) std::size_t find_in_tables_avx512(
    const PairSet& pairs, const char* data, std::size_t size,
    const std::uint8_t (*tables)[16], LetterPair letters, std::size_t* newlines,
    std::size_t* stop) {
  constexpr bool kNext = Whole != 0 || Letters;
  __m512i table[Tables];
  for (int t = 0; t < Tables; ++t) {
    // The masked form: the plain one trips GCC 12's warning of an
    // undefined value.
    table[t] = _mm512_maskz_broadcast_i32x4(
        static_cast<__mmask16>(0xFFFF),
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables[t])));
  }
  __m512i whole_first[PairSet::kMaxWhole], whole_second[PairSet::kMaxWhole];
  constexpr int whole_count = Whole;
  for (int k = 0; k < whole_count; ++k) {
    whole_first[k] = _mm512_set1_epi8(pairs.whole_first(k));
    whole_second[k] = _mm512_set1_epi8(pairs.whole_second(k));
  }
  const __m512i fold = _mm512_set1_epi8(0x20);
  const __m512i first_letter = _mm512_set1_epi8(letters.first);
  const __m512i second_letter = _mm512_set1_epi8(letters.second);
  std::size_t i = 0;
  // The newlines of the groups of 64 bytes passed, when Count.
  std::size_t lines = 0;
  for (; i + 64 + (kNext ? 1 : 0) <= size; i += 64) {
    __m512i bytes = _mm512_loadu_si512(data + i);
    __mmask64 hits = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table[0], bytes), bytes);
    for (int t = 1; t < Tables; ++t) {
      hits |= _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table[t], bytes), bytes);
    }
    __mmask64 letters_mask = 0;
    if constexpr (kNext) {
      __m512i next = _mm512_loadu_si512(data + i + 1);
      for (int k = 0; k < whole_count; ++k) {
        hits |= _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(bytes, whole_first[k]),
                                            next, whole_second[k]);
      }
      if constexpr (Letters) {
        letters_mask = _mm512_mask_cmpeq_epi8_mask(
            _mm512_cmpeq_epi8_mask(_mm512_or_si512(bytes, fold), first_letter),
            _mm512_or_si512(next, fold), second_letter);
      }
    }
    std::uint64_t newline_bits = 0;
    if constexpr (Count) {
      newline_bits = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    }
    if ((hits | letters_mask) == 0) {
      lines += static_cast<std::size_t>(__builtin_popcountll(newline_bits));
      continue;
    }
    std::size_t found = first_in_group(pairs, data, size, i, hits, letters_mask);
    if (found < size) {
      return found_in_group<Count>(data, i, found, lines, newline_bits, newlines, stop);
    }
    lines += static_cast<std::size_t>(__builtin_popcountll(newline_bits));
  }
  if constexpr (Count) *newlines += lines;
  *stop = i;
  return size;
}

// find_in_tables_avx512() in the form for the set's sequences compared
// whole and for the letters.
template <int Tables>
std::size_t find_in_tables_as_asked_avx512(const PairSet& pairs, const char* data,
                                           std::size_t size,
                                           const std::uint8_t (*tables)[16],
                                           LetterPair letters, std::size_t* newlines,
                                           std::size_t* stop) {
  return as_asked(
      pairs, letters, newlines != nullptr,
      [&](auto whole, auto with_letters, auto count) {
        return find_in_tables_avx512<Tables, whole(), with_letters(), count()>(
            pairs, data, size, tables, letters, newlines, stop);
      });
}

// The bits of the bytes of a 128-byte table that stand for letter in
// both cases: the first 64 bytes' in low, the others' in high.
inline void letter_lanes(char letter, std::uint64_t& low, std::uint64_t& high) {
  for (int fold : {0, 0x20}) {
    unsigned at = static_cast<unsigned>(byte_of(letter) & ~fold);
    (at < 64 ? low : high) |= std::uint64_t{1} << (at % 64);
  }
}

// Looks up 64 bytes at a time, and the 64 one further on, in the
// 128-byte tables of buckets first and second: a sequence of a bucket may
// start where a byte's first bucket bits meet the next byte's second
// ones. The letters take the last bucket. A byte from 128 up stands for
// the byte 128 below it, a false find that the confirmation turns away.
template <bool Count>
__attribute__((target("avx512bw,avx512vbmi"))) std::size_t find_in_buckets_avx512(
    const PairSet& pairs, const char* data, std::size_t size, const std::uint8_t* first,
    const std::uint8_t* second, std::uint8_t letter_bucket, LetterPair letters,
    std::size_t* newlines, std::size_t* stop) {
  std::uint64_t letters_first[2] = {0, 0};
  std::uint64_t letters_second[2] = {0, 0};
  if (!letters.empty()) {
    letter_lanes(letters.first, letters_first[0], letters_first[1]);
    letter_lanes(letters.second, letters_second[0], letters_second[1]);
  }
  const auto bucket = static_cast<char>(letter_bucket);
  const __m512i first_low = _mm512_or_si512(
      _mm512_loadu_si512(first), _mm512_maskz_set1_epi8(letters_first[0], bucket));
  const __m512i first_high = _mm512_or_si512(
      _mm512_loadu_si512(first + 64), _mm512_maskz_set1_epi8(letters_first[1], bucket));
  const __m512i second_low = _mm512_or_si512(
      _mm512_loadu_si512(second), _mm512_maskz_set1_epi8(letters_second[0], bucket));
  const __m512i second_high = _mm512_or_si512(
      _mm512_loadu_si512(second + 64), _mm512_maskz_set1_epi8(letters_second[1], bucket));
  std::size_t i = 0;
  // The newlines of the groups of 64 bytes passed, when Count.
  std::size_t lines = 0;
  for (; i + 65 <= size; i += 64) {
    __m512i bytes = _mm512_loadu_si512(data + i);
    __m512i next = _mm512_loadu_si512(data + i + 1);
    __mmask64 starts =
        _mm512_test_epi8_mask(_mm512_permutex2var_epi8(first_low, bytes, first_high),
                              _mm512_permutex2var_epi8(second_low, next, second_high));
    std::uint64_t newline_bits = 0;
    if constexpr (Count) {
      newline_bits = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    }
    if (starts != 0) {
      std::size_t found = pairs.confirm_starts(data, size, i, starts, letters);
      if (found < size) {
        return found_in_group<Count>(data, i, found, lines, newline_bits, newlines, stop);
      }
    }
    lines += static_cast<std::size_t>(__builtin_popcountll(newline_bits));
  }
  if constexpr (Count) *newlines += lines;
  *stop = i;
  return size;
}

std::size_t PairSet::find_in_buckets(const char* data, std::size_t size,
                                     LetterPair letters, std::size_t* newlines,
                                     std::size_t* counted) const {
  if (!buckets_hold_all_ || byte_of(letters.first) >= 128 ||
      byte_of(letters.second) >= 128) {
    return find_avx512(data, size, letters, newlines, counted);
  }
  std::size_t i = 0;
  std::size_t found =
      newlines == nullptr
          ? find_in_buckets_avx512<false>(*this, data, size, bucket_first_,
                                          bucket_second_, kLetterBucket, letters,
                                          newlines, &i)
          : find_in_buckets_avx512<true>(*this, data, size, bucket_first_, bucket_second_,
                                         kLetterBucket, letters, newlines, &i);
  if (counted != nullptr) *counted = i;
  if (found < size) return found;
  // The last bytes, and a sequence whose first byte ends the groups.
  return find_portable(data, size, i > 0 ? i - 1 : 0, letters);
}

std::size_t PairSet::find_avx512(const char* data, std::size_t size, LetterPair letters,
                                 std::size_t* newlines, std::size_t* counted) const {
  if (!tables_hold_all_) return find_avx2(data, size, letters, newlines, counted);
  std::size_t i = 0;
  std::size_t found = table_count_ <= 1
                          ? find_in_tables_as_asked_avx512<1>(
                                *this, data, size, trigger_table_, letters, newlines, &i)
                          : find_in_tables_as_asked_avx512<2>(
                                *this, data, size, trigger_table_, letters, newlines, &i);
  if (counted != nullptr) *counted = i;
  if (found < size) return found;
  // The last bytes, and a sequence whose first byte ends the blocks.
  return find_portable(data, size, i > 0 ? i - 1 : 0, letters);
}

#else

std::size_t PairSet::find_avx512(const char* data, std::size_t size, LetterPair letters,
                                 std::size_t* newlines, std::size_t* counted) const {
  return find_avx2(data, size, letters, newlines, counted);
}
std::size_t PairSet::find_in_buckets(const char* data, std::size_t size,
                                     LetterPair letters, std::size_t* newlines,
                                     std::size_t* counted) const {
  return find_avx2(data, size, letters, newlines, counted);
}

#endif  // TORVEX_AVX512

#else

std::size_t PairSet::find_sse2(const char* data, std::size_t size,
                               LetterPair letters) const {
  return find_portable(data, size, 0, letters);
}
std::size_t PairSet::find_avx2(const char* data, std::size_t size, LetterPair letters,
                               std::size_t*, std::size_t*) const {
  return find_portable(data, size, 0, letters);
}
std::size_t PairSet::find_avx512(const char* data, std::size_t size, LetterPair letters,
                                 std::size_t*, std::size_t*) const {
  return find_portable(data, size, 0, letters);
}
std::size_t PairSet::find_in_buckets(const char* data, std::size_t size,
                                     LetterPair letters, std::size_t*,
                                     std::size_t*) const {
  return find_portable(data, size, 0, letters);
}

#endif

}  // namespace torvex
