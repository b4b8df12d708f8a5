// A set of IDs, compressed: runs, bitmaps and arrays per 65,536 IDs
// (CRoaring), so that millions of mostly dense IDs take a few bytes each.
#ifndef TORVEX_MODEL_ID_SET_H_
#define TORVEX_MODEL_ID_SET_H_

#include <roaring/roaring.h>

#include <cstdint>
#include <utility>

namespace torvex::model {

/// IDs from 0 to 2^32 - 1. Adds go through a small buffer, so that the
/// long runs of one entry cost little; every question first empties it.
/// The set takes no memory until its first ID: a check keeps a set for
/// each space, group and entry kind, and most stay empty.
class IdSet {
 public:
  IdSet() = default;
  ~IdSet() {
    if (set_ != nullptr) roaring_bitmap_free(set_);
  }
  IdSet(const IdSet&) = delete;
  IdSet& operator=(const IdSet&) = delete;
  IdSet(IdSet&& other) noexcept : set_(std::exchange(other.set_, nullptr)) {
    pending_ = other.pending_;
    for (int i = 0; i < pending_; ++i) buffer_[i] = other.buffer_[i];
    other.pending_ = 0;
  }
  IdSet& operator=(IdSet&& other) noexcept {
    if (this != &other) {
      if (set_ != nullptr) roaring_bitmap_free(set_);
      set_ = std::exchange(other.set_, nullptr);
      pending_ = other.pending_;
      for (int i = 0; i < pending_; ++i) buffer_[i] = other.buffer_[i];
      other.pending_ = 0;
    }
    return *this;
  }

  void add(std::uint32_t id) {
    if (pending_ != 0 && buffer_[pending_ - 1] == id) return;
    buffer_[pending_++] = id;
    if (pending_ == kBuffer) flush();
  }
  /// Adds id; false when it was in the set already.
  bool add_new(std::uint32_t id) {
    flush();
    return roaring_bitmap_add_checked(bitmap(), id);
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
    if (set_ != nullptr && other.set_ != nullptr)
      roaring_bitmap_andnot_inplace(set_, other.set_);
  }
  /// Adds every ID of other.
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
    pending_ = 0;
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
  /// Turns long runs into run containers.
  void compress() {
    flush();
    if (set_ != nullptr) roaring_bitmap_run_optimize(set_);
  }

 private:
  static constexpr int kBuffer = 256;
  roaring_bitmap_t* bitmap() const {
    if (set_ == nullptr) set_ = roaring_bitmap_create();
    return set_;
  }
  void flush() const {
    if (pending_ == 0) return;
    roaring_bitmap_add_many(bitmap(), static_cast<std::size_t>(pending_), buffer_);
    pending_ = 0;
  }
  mutable roaring_bitmap_t* set_ = nullptr;
  mutable std::uint32_t buffer_[kBuffer];
  mutable int pending_ = 0;
};

}  // namespace torvex::model

#endif  // TORVEX_MODEL_ID_SET_H_
