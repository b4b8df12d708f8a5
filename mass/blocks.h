// Items kept in blocks of a fixed size: growing never moves what is
// kept, so that a deck of millions of grid points and elements needs at
// its peak what it holds and one block more, not twice that while a
// vector grows.
#ifndef TORVEX_MASS_BLOCKS_H_
#define TORVEX_MASS_BLOCKS_H_

#include <cstddef>
#include <memory>
#include <vector>

namespace torvex::mass {

template <class T, std::size_t kBlock = std::size_t{1} << 16>
class Blocks {
 public:
  static constexpr std::size_t kBlockSize = kBlock;

  void push_back(const T& item) { *room(1) = item; }
  /// Room for count items in a row (at most a block): in the last block
  /// when they fit, else at the start of a new one. The items skipped at
  /// the end of the last block stay as T{} and are counted by size().
  T* room(std::size_t count) {
    std::size_t at = size_ % kBlock;
    if (size_ == blocks_.size() * kBlock || at + count > kBlock) {
      size_ = blocks_.size() * kBlock;
      blocks_.push_back(std::make_unique<T[]>(kBlock));
      at = 0;
    }
    size_ += count;
    return &blocks_.back()[at];
  }
  T& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t bytes() const { return blocks_.size() * kBlock * sizeof(T); }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace torvex::mass

#endif  // TORVEX_MASS_BLOCKS_H_
