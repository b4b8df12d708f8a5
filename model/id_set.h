// A set of IDs, compressed: runs, bitmaps and arrays per 65,536 IDs
// (CRoaring), so that millions of mostly dense IDs take a few bytes each.
#ifndef TORVEX_MODEL_ID_SET_H_
#define TORVEX_MODEL_ID_SET_H_

#include <roaring/roaring.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace torvex::model {

/// IDs from 0 to 2^32 - 1. Adds are gathered in a batch, which is sorted
/// and merged into the compressed set when it is full or a question is
/// asked: IDs in order fill the set's containers from their ends, so IDs
/// scattered at random cost about what IDs in order do. A set may also
/// tell which IDs were added twice (track_duplicates). The set takes no
/// memory until its first ID: a check keeps a set for each space, group
/// and entry kind, and most stay empty.
class IdSet {
 public:
  IdSet() = default;
  ~IdSet() {
    if (set_ != nullptr) roaring_bitmap_free(set_);
  }
  IdSet(const IdSet&) = delete;
  IdSet& operator=(const IdSet&) = delete;
  IdSet(IdSet&& other) noexcept
      : set_(std::exchange(other.set_, nullptr)),
        pending_(std::move(other.pending_)),
        count_(std::exchange(other.count_, 0)),
        duplicates_(std::exchange(other.duplicates_, nullptr)),
        outside_(std::exchange(other.outside_, {})),
        batch_(other.batch_) {}
  IdSet& operator=(IdSet&& other) noexcept {
    if (this != &other) {
      if (set_ != nullptr) roaring_bitmap_free(set_);
      set_ = std::exchange(other.set_, nullptr);
      pending_ = std::move(other.pending_);
      count_ = std::exchange(other.count_, 0);
      duplicates_ = std::exchange(other.duplicates_, nullptr);
      outside_ = std::exchange(other.outside_, {});
      batch_ = other.batch_;
    }
    return *this;
  }

  /// From now on, IDs added that one of these sets held already (when the
  /// batch merged) are not kept. The sets must outlive this one.
  void keep_only_outside(std::array<const IdSet*, 3> others) { outside_ = others; }

  /// From now on, every ID added that the set held already, or that was
  /// added twice, goes to duplicates too.
  void track_duplicates(IdSet* duplicates) { duplicates_ = duplicates; }

  // Inlined where it is called, the merge not: it runs for every ID
  // of a deck.
  [[gnu::always_inline]] void add(std::uint32_t id) {
    // Runs of one ID (many lines of one set) are kept once, unless the
    // second time is what the set looks for.
    if (duplicates_ == nullptr && count_ != 0 && pending_[count_ - 1] == id) return;
    if (count_ == pending_.size()) make_room();
    pending_[count_++] = id;
    if (count_ >= batch_) flush();
  }
  /// Adds first to last, both included.
  void add_range(std::uint32_t first, std::uint32_t last) {
    flush();
    roaring_bitmap_add_range_closed(bitmap(), first, last);
  }
  bool contains(std::uint32_t id) const {
    flush();
    return set_ != nullptr && roaring_bitmap_contains(set_, id);
  }
  /// Whether some ID from first to last (both included) is in the set.
  bool any_in(std::uint32_t first, std::uint32_t last) const {
    flush();
    return set_ != nullptr &&
           roaring_bitmap_range_cardinality(set_, first, std::uint64_t{last} + 1) != 0;
  }
  bool empty() const {
    flush();
    return set_ == nullptr || roaring_bitmap_is_empty(set_);
  }
  std::uint64_t size() const {
    flush();
    return set_ == nullptr ? 0 : roaring_bitmap_get_cardinality(set_);
  }
  /// Takes every ID of other out of this set.
  void remove_all(const IdSet& other) {
    flush();
    other.flush();
    if (set_ != nullptr && other.set_ != nullptr) {
      roaring_bitmap_andnot_inplace(set_, other.set_);
    }
  }
  /// Adds every ID of other (duplicates are not looked for).
  void add_all(const IdSet& other) {
    other.flush();
    if (other.set_ == nullptr) return;
    flush();
    roaring_bitmap_or_inplace(bitmap(), other.set_);
  }
  /// Keeps only the IDs that other holds too.
  void keep_common(const IdSet& other) {
    flush();
    other.flush();
    if (set_ == nullptr) return;
    if (other.set_ == nullptr) {
      roaring_bitmap_clear(set_);
      return;
    }
    roaring_bitmap_and_inplace(set_, other.set_);
  }
  void clear() {
    count_ = 0;
    if (set_ != nullptr) roaring_bitmap_clear(set_);
  }
  /// Calls visit(id) for each ID in increasing order while it returns true.
  template <class Visit>
  void for_each(Visit&& visit) const {
    flush();
    if (set_ == nullptr) return;
    roaring_uint32_iterator_t it;
    roaring_init_iterator(set_, &it);
    while (it.has_value && visit(it.current_value)) roaring_advance_uint32_iterator(&it);
  }
  /// Bytes the set takes, once compressed.
  std::size_t bytes() const {
    flush();
    return set_ == nullptr ? 0 : roaring_bitmap_portable_size_in_bytes(set_);
  }

 private:
  // A batch starts at 16,384 IDs. Merging costs something for each of
  // the set's containers (65,536 IDs each) that a batch touches: where a
  // batch spreads over so many that each gets few IDs (IDs scattered at
  // random), batches grow, up to 262,144 IDs (1 MiB).
  static constexpr std::size_t kFirstBatch = std::size_t{1} << 14;
  static constexpr std::size_t kLargestBatch = std::size_t{1} << 18;
  static constexpr std::uint32_t kFewPerContainer = 64;
  roaring_bitmap_t* bitmap() const {
    if (set_ == nullptr) set_ = roaring_bitmap_create();
    return set_;
  }
  // Merges the batch into the set, sorted, each ID once; with duplicates
  // tracked, the IDs met twice go there first.
  void flush() const {
    if (count_ != 0) merge();
  }
  // More room for the batch, the first count_ IDs of pending_, written in
  // place rather than pushed: twice as much, up to a whole batch, so that
  // a set of a few IDs stays small.
  [[gnu::noinline]] void make_room() {
    pending_.resize(std::min(batch_, std::max<std::size_t>(64, 2 * pending_.size())));
  }
  [[gnu::noinline]] void merge() const {
    if (!std::is_sorted(pending_.data(), pending_.data() + count_)) sort_pending();
    std::uint32_t* const ids = pending_.data();
    const std::uint32_t containers = (ids[count_ - 1] >> 16) - (ids[0] >> 16) + 1;
    if (count_ == batch_ && batch_ < kLargestBatch &&
        batch_ / containers < kFewPerContainer) {
      batch_ *= 2;
    }
    if (duplicates_ != nullptr) {
      for (std::size_t i = 1; i < count_; ++i) {
        if (ids[i] == ids[i - 1]) duplicates_->add(ids[i]);
      }
    }
    const auto unique = static_cast<std::size_t>(std::unique(ids, ids + count_) - ids);
    roaring_bitmap_t* batch = bitmap_of_sorted(ids, unique);
    count_ = 0;
    for (const IdSet* other : outside_) {
      if (other == nullptr || other->set_ == nullptr) continue;
      // What the batch shares with the other set, found by the batch's
      // few IDs per container, then taken out: a difference taken
      // directly walks the whole of the other set's containers.
      roaring_bitmap_t* common = roaring_bitmap_and(batch, other->set_);
      roaring_bitmap_andnot_inplace(batch, common);
      roaring_bitmap_free(common);
    }
    if (duplicates_ != nullptr && set_ != nullptr) {
      roaring_bitmap_t* again = roaring_bitmap_and(set_, batch);
      if (!roaring_bitmap_is_empty(again)) {
        duplicates_->flush();
        roaring_bitmap_or_inplace(duplicates_->bitmap(), again);
      }
      roaring_bitmap_free(again);
    }
    if (set_ == nullptr) {
      set_ = batch;
    } else {
      roaring_bitmap_or_inplace(set_, batch);
      roaring_bitmap_free(batch);
    }
  }
  // The count IDs at ids (sorted, each once) as a compressed set, written
  // in the library's portable serialized form and read back: each
  // container is made at its size there, where adding the IDs one by one
  // grows a container of a few hundred IDs a dozen times.
  roaring_bitmap_t* bitmap_of_sorted(const std::uint32_t* ids, std::size_t count) const {
    if constexpr (std::endian::native != std::endian::little) {
      return roaring_bitmap_of_ptr(count, ids);
    }
    // The containers: each one's first ID, one past them at the end. (The
    // thread's sets share these and the serialized form.)
    thread_local std::vector<std::size_t> starts;
    thread_local std::vector<char> serial;
    starts.clear();
    for (std::size_t i = 0; i < count; ++i) {
      if (i == 0 || ids[i] >> 16 != ids[i - 1] >> 16) starts.push_back(i);
    }
    const std::size_t containers = starts.size();
    starts.push_back(count);
    // The cookie of a set without runs and the count; then each
    // container's key and cardinality - 1; then the offset of each
    // container's data; then the data: up to 4,096 IDs as their low 16
    // bits, more as a bitmap of 65,536 bits.
    constexpr std::size_t kMostInArray = 4096;
    constexpr std::size_t kBitmapBytes = 8192;
    std::size_t size = 8 + 8 * containers;
    for (std::size_t c = 0; c < containers; ++c) {
      const std::size_t in = starts[c + 1] - starts[c];
      size += in > kMostInArray ? kBitmapBytes : 2 * in;
    }
    if (serial.size() < size) serial.resize(size);
    char* const out = serial.data();
    auto put32 = [out](std::size_t at, std::uint32_t value) {
      std::memcpy(out + at, &value, 4);
    };
    auto put16 = [out](std::size_t at, std::uint16_t value) {
      std::memcpy(out + at, &value, 2);
    };
    put32(0, 12346);
    put32(4, static_cast<std::uint32_t>(containers));
    std::size_t data = 8 + 8 * containers;
    for (std::size_t c = 0; c < containers; ++c) {
      const std::size_t first = starts[c], in = starts[c + 1] - first;
      put16(8 + 4 * c, static_cast<std::uint16_t>(ids[first] >> 16));
      put16(8 + 4 * c + 2, static_cast<std::uint16_t>(in - 1));
      put32(8 + 4 * containers + 4 * c, static_cast<std::uint32_t>(data));
      if (in > kMostInArray) {
        std::uint64_t words[kBitmapBytes / 8] = {};
        for (std::size_t i = first; i < first + in; ++i) {
          const std::uint32_t low = ids[i] & 0xFFFF;
          words[low >> 6] |= std::uint64_t{1} << (low & 63);
        }
        std::memcpy(out + data, words, kBitmapBytes);
        data += kBitmapBytes;
      } else {
        for (std::size_t i = first; i < first + in; ++i) {
          put16(data, static_cast<std::uint16_t>(ids[i]));
          data += 2;
        }
      }
    }
    roaring_bitmap_t* set = roaring_bitmap_portable_deserialize_safe(out, size);
    return set != nullptr ? set : roaring_bitmap_of_ptr(count, ids);
  }
  // Sorts the batch by its digits, lowest first (a radix sort: a batch of
  // IDs looked up across a mesh is far from sorted, and comparing sorts
  // took a fifth of the whole check). The digits cover only the bits
  // that vary in the batch, in as few passes of at most 11 bits as they
  // take (two for the IDs of a mesh of a few million grid points, where
  // bytes took three); the counts of 11 bits stay in the first-level cache.
  void sort_pending() const {
    const std::span<const std::uint32_t> batch(pending_.data(), count_);
    std::uint32_t all = ~std::uint32_t{0}, any = 0;
    for (std::uint32_t id : batch) {
      all &= id;
      any |= id;
    }
    const std::uint32_t varying = all ^ any;
    if (varying == 0) return;
    constexpr unsigned kMostDigitBits = 11;
    const auto low = static_cast<unsigned>(std::countr_zero(varying));
    const auto span = static_cast<unsigned>(std::bit_width(varying)) - low;
    const unsigned passes = (span + kMostDigitBits - 1) / kMostDigitBits;
    const unsigned width = (span + passes - 1) / passes;
    const std::uint32_t digit = (std::uint32_t{1} << width) - 1;
    // Both as large, so that swapping them keeps the batch's room.
    if (scratch_.size() < pending_.size()) scratch_.resize(pending_.size());
    std::array<std::uint32_t, std::size_t{1} << kMostDigitBits> starts;
    const std::span<std::uint32_t> counts(starts.data(), std::size_t{digit} + 1);
    for (unsigned pass = 0; pass < passes; ++pass) {
      const unsigned shift = low + pass * width;
      const std::span<const std::uint32_t> from(pending_.data(), count_);
      std::fill(counts.begin(), counts.end(), 0);
      for (std::uint32_t id : from) ++counts[id >> shift & digit];
      std::uint32_t at = 0;
      for (std::uint32_t& start : counts) at += std::exchange(start, at);
      for (std::uint32_t id : from) scratch_[counts[id >> shift & digit]++] = id;
      pending_.swap(scratch_);
    }
  }
  mutable roaring_bitmap_t* set_ = nullptr;
  mutable std::vector<std::uint32_t> pending_;
  mutable std::size_t count_ = 0;  // the IDs of the batch, in pending_
  mutable std::vector<std::uint32_t> scratch_;
  IdSet* duplicates_ = nullptr;
  std::array<const IdSet*, 3> outside_{};
  mutable std::size_t batch_ = kFirstBatch;
};

}  // namespace torvex::model

#endif  // TORVEX_MODEL_ID_SET_H_
