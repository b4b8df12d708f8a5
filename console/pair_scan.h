// Finding the places in a block of deck bytes where one of a few two-byte
// sequences occurs, with SIMD where the processor has it.
#ifndef TORVEX_CONSOLE_PAIR_SCAN_H_
#define TORVEX_CONSOLE_PAIR_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace torvex {

/// The search implementations, from the portable one up. AVX-512 (BW)
/// searches the sets that lookup tables hold; others as AVX2 does. With
/// the byte permutes of AVX-512 VBMI, every sequence is looked up whole.
enum class ScanLevel { kPortable, kSse2, kAvx2, kAvx512, kAvx512Vbmi };

/// Every level, for tests that run each one on the same inputs.
inline constexpr ScanLevel kScanLevels[] = {ScanLevel::kPortable, ScanLevel::kSse2,
                                            ScanLevel::kAvx2, ScanLevel::kAvx512,
                                            ScanLevel::kAvx512Vbmi};

/// The best level this processor runs (AVX2 is chosen at run time).
ScanLevel best_scan_level();
namespace detail {
// Set before main() and by set_scan_level(): read through scan_level().
extern ScanLevel current_scan_level;
}  // namespace detail
/// The level PairSet::find uses; best_scan_level() unless set_scan_level()
/// chose another (tests run every level against the same inputs). Inline:
/// the reading of each line asks it.
inline ScanLevel scan_level() { return detail::current_scan_level; }
void set_scan_level(ScanLevel level);

/// Two letters side by side, in any case, that PairSet::find() may look
/// for besides its sequences: first and second in lower case, or 0 for
/// none.
struct LetterPair {
  char first = 0;
  char second = 0;
  bool empty() const { return first == 0; }
};

/// A set of up to kMaxPairs two-byte sequences with at most kMaxTriggers
/// distinct triggers, and up to kMaxWhole sequences compared whole.
///
/// Each sequence names one of its two bytes as its trigger, the one rarer
/// in the text searched. The search looks for trigger bytes only, many at
/// a time, and confirms a trigger by its neighbour; so it is fast when the
/// triggers are rare, and exact whatever they are. A sequence of two
/// common bytes is compared whole instead, both bytes at once: a fixed
/// cost per byte searched, whatever the text.
///
/// At ScanLevel::kAvx512Vbmi the triggers play no part: every sequence is
/// looked up whole, in two tables of buckets (one for first bytes, one for
/// second bytes) at a fixed cost per byte, and the search stops only
/// where a sequence stands, or two bytes of sequences that share a bucket.
/// (A set with a byte from 128 up is searched by its triggers there too.)
class PairSet {
 public:
  static constexpr int kMaxPairs = 32;
  static constexpr int kMaxTriggers = 16;
  static constexpr int kMaxWhole = 4;

  /// Adds the sequence first, second, triggered by its second byte when
  /// trigger_on_second, else by its first. Returns false when the set is
  /// full (or its triggers are); a sequence already in the set is not
  /// added twice.
  bool add(char first, char second, bool trigger_on_second = false);
  /// Adds the sequence first, second, compared whole. Returns false when
  /// kMaxWhole are there already.
  bool add_whole(char first, char second);
  PairSet();
  /// Whether the search at the current level looks up each sequence
  /// whole, at the same cost whatever its bytes: then a trigger that
  /// stands often in the text costs nothing, and only how often the
  /// sequence itself stands counts.
  static bool looks_up_whole();
  int size() const { return count_ + whole_count_; }
  int whole_size() const { return whole_count_; }
  /// The bytes of whole sequence k, for the SIMD searches.
  char whole_first(int k) const { return whole_first_[k]; }
  char whole_second(int k) const { return whole_second_[k]; }

  /// Whether the AVX2 search would still look up every byte in a single
  /// table (its fastest form) with trigger added.
  bool fits_first_table(char trigger) const;
  /// The number of lookup tables the AVX2 search uses: 1 or 2, or 0 when
  /// the triggers need the slower nibble buckets.
  int lookup_tables() const { return tables_hold_all_ ? table_count_ : 0; }

  /// The first offset i with i + 1 < size at which data[i], data[i + 1] is
  /// one of the sequences, or the letters in any case; size when there is
  /// none. With newlines, adds the number of newline bytes among data[0,
  /// i) to *newlines, counted as the search goes.
  std::size_t find(const char* data, std::size_t size, LetterPair letters = {},
                   std::size_t* newlines = nullptr) const {
    return newlines == nullptr ? find_only(data, size, letters)
                               : find_counting(data, size, letters, newlines);
  }

  /// The first sequence whose trigger is among the bytes base + j of data
  /// for the bits j set in triggers, or size. For the SIMD searches.
  std::size_t confirm_triggers(const char* data, std::size_t size, std::size_t base,
                               std::uint32_t triggers) const;
  /// The first of the places base + j, for the bits j set in starts, at
  /// which one of the sequences or the letters start, or size. The byte
  /// after each place must be in data. For the search by buckets.
  std::size_t confirm_starts(const char* data, std::size_t size, std::size_t base,
                             std::uint64_t starts, LetterPair letters) const;

 private:
  bool is_pair_at(const char* data, std::size_t i) const {
    return first_mask_[static_cast<unsigned char>(data[i])] &
           second_mask_[static_cast<unsigned char>(data[i + 1])];
  }
  void add_to_tables(unsigned char trigger);
  void add_to_buckets(char first, char second);
  std::size_t find_portable(const char* data, std::size_t size, std::size_t from,
                            LetterPair letters) const;
  std::size_t find_sse2(const char* data, std::size_t size, LetterPair letters) const;
  std::size_t find_only(const char* data, std::size_t size, LetterPair letters) const;
  std::size_t find_counting(const char* data, std::size_t size, LetterPair letters,
                            std::size_t* newlines) const;
  // The SIMD searches count the newlines of data[0, *counted) as they go,
  // when newlines is not null (counted may be null when it is).
  std::size_t find_avx2(const char* data, std::size_t size, LetterPair letters,
                        std::size_t* newlines, std::size_t* counted) const;
  std::size_t find_avx512(const char* data, std::size_t size, LetterPair letters,
                          std::size_t* newlines, std::size_t* counted) const;
  std::size_t find_in_buckets(const char* data, std::size_t size, LetterPair letters,
                              std::size_t* newlines, std::size_t* counted) const;

  int count_ = 0;
  std::array<char, kMaxPairs> first_{};
  std::array<char, kMaxPairs> second_{};
  int whole_count_ = 0;
  std::array<char, kMaxWhole> whole_first_{};
  std::array<char, kMaxWhole> whole_second_{};
  // Per byte value, a bit for each sequence that starts (first_mask_) or
  // ends (second_mask_) with it: triggered ones from bit 0, whole ones
  // from bit kMaxPairs.
  std::array<std::uint64_t, 256> first_mask_{};
  std::array<std::uint64_t, 256> second_mask_{};
  // The distinct trigger bytes, and per byte value whether it triggers a
  // sequence as its first byte (bit 0) or as its second (bit 1); the
  // first byte of a sequence compared whole counts as a first-byte
  // trigger, for confirming its starts.
  int trigger_count_ = 0;
  std::array<char, kMaxTriggers> triggers_{};
  std::array<std::uint8_t, 256> trigger_role_{};
  // Lookup tables of the AVX2 search. A table holds triggers below 128
  // with distinct low nibbles, each at the index of its low nibble, so a
  // byte x is one of them when table[x & 15] == x: one shuffle and one
  // comparison per 32 bytes. Entries without a trigger hold a byte whose
  // low nibble differs from their index. Two tables hold most sets.
  static constexpr int kMaxTables = 2;
  alignas(16) std::uint8_t trigger_table_[kMaxTables][16]{};
  int table_count_ = 0;
  bool tables_hold_all_ = true;
  // Nibble buckets of the AVX2 search for trigger sets the tables cannot
  // hold: trigger t sets bit t % 8 of round t / 8 at its low and its high
  // nibble; a byte is a trigger when both of its nibbles share a bit.
  alignas(16) std::uint8_t trigger_low_[2][16]{};
  alignas(16) std::uint8_t trigger_high_[2][16]{};
  // The tables of the search by buckets, for the bytes below 128: bit b
  // of bucket_first_[x] is set when a sequence of bucket b starts with x,
  // and of bucket_second_[x] when one ends with it. The last bit is left
  // for the letters. And what each bucket holds: the number of its
  // sequences, and its one first byte, or one second byte, while all of
  // its sequences share it (0 once they do not). Sequences of a bucket
  // that share a byte make no false finds among themselves; others may,
  // where the first byte of one stands before the second of another.
  static constexpr int kBuckets = 7;
  static constexpr std::uint8_t kLetterBucket = 1u << kBuckets;
  alignas(64) std::uint8_t bucket_first_[128]{};
  alignas(64) std::uint8_t bucket_second_[128]{};
  std::array<int, kBuckets> bucket_size_{};
  std::array<char, kBuckets> bucket_one_first_{};
  std::array<char, kBuckets> bucket_one_second_{};
  bool buckets_hold_all_ = true;
};

}  // namespace torvex

#endif  // TORVEX_CONSOLE_PAIR_SCAN_H_
