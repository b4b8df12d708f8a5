// IDs met, one bit each: a fast answer to "seen before?" in front of the
// compressed sets, for the IDs a mesh names over and over.
#ifndef TORVEX_MODEL_ID_BITS_H_
#define TORVEX_MODEL_ID_BITS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace torvex::model {

/// The IDs below 2^24 that were marked, in blocks of 65,536 bits (8 KiB)
/// made on their first mark. The blocks of all the bits that share a
/// budget are at most that many: past it, an ID of a block not made is
/// never marked, and so never answered as seen. The answer is exact where
/// it is yes.
class IdBits {
 public:
  static constexpr std::uint32_t kBlockBits = 16;
  static constexpr std::uint32_t kRange = std::uint32_t{1} << 24;

  /// budget: the blocks that may still be made, shared; it must outlive
  /// the bits.
  explicit IdBits(std::size_t* budget)
      : budget_(budget), blocks_(kRange >> kBlockBits, nullptr) {}

  /// Whether id was marked before; marks it now where it can.
  [[gnu::always_inline]] bool seen(std::uint32_t id) {
    std::uint64_t* word = word_of(id);
    if (word == nullptr) return false;
    const std::uint64_t bit = std::uint64_t{1} << (id & 63);
    const bool before = (*word & bit) != 0;
    *word |= bit;
    return before;
  }
  /// Marks id where it can.
  [[gnu::always_inline]] void mark(std::uint32_t id) {
    if (std::uint64_t* word = word_of(id)) *word |= std::uint64_t{1} << (id & 63);
  }
  /// Gives every block back to the budget.
  void clear() {
    *budget_ += made_.size();
    made_.clear();
    std::fill(blocks_.begin(), blocks_.end(), nullptr);
  }

 private:
  static constexpr std::size_t kWords = (std::size_t{1} << kBlockBits) / 64;
  [[gnu::always_inline]] std::uint64_t* word_of(std::uint32_t id) {
    if (id >= kRange) return nullptr;
    const std::uint32_t block = id >> kBlockBits;
    if (blocks_[block] == nullptr && !make(block)) return nullptr;
    return blocks_[block] + (id & ((std::uint32_t{1} << kBlockBits) - 1)) / 64;
  }
  [[gnu::noinline]] bool make(std::uint32_t block) {
    if (*budget_ == 0) return false;
    --*budget_;
    made_.push_back(std::make_unique<std::uint64_t[]>(kWords));
    blocks_[block] = made_.back().get();
    return true;
  }
  std::size_t* budget_;
  std::vector<std::uint64_t*> blocks_;  // by block: null where not made
  std::vector<std::unique_ptr<std::uint64_t[]>> made_;
};

}  // namespace torvex::model

#endif  // TORVEX_MODEL_ID_BITS_H_
