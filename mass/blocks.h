// Items kept in blocks of a fixed size: growing never moves what is
// kept, so that a deck of millions of grid points and elements needs at
// its peak what it holds and one block more, not twice that while a
// vector grows.
#ifndef TORVEX_MASS_BLOCKS_H_
#define TORVEX_MASS_BLOCKS_H_

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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
      blocks_.push_back(new_block());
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
  // A block of 2 MiB (the grid points, the index of their IDs) is one
  // large page where the system gives one on request (Linux): weighing
  // looks grid points up all over the model, and with small pages each
  // look-up missed the address translation's cache as well.
  static constexpr std::size_t kLargePage = std::size_t{2} << 20;
  static constexpr std::size_t kBytes = kBlock * sizeof(T);
  static constexpr std::align_val_t kAlignment{
      kBytes % kLargePage == 0 ? kLargePage : alignof(std::max_align_t)};
  struct Free {
    void operator()(T* items) const {
      std::destroy_n(items, kBlock);
      ::operator delete(items, kAlignment);
    }
  };
  using Block = std::unique_ptr<T[], Free>;
  static Block new_block() {
    void* memory = ::operator new(kBytes, kAlignment);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if constexpr (kBytes % kLargePage == 0) madvise(memory, kBytes, MADV_HUGEPAGE);
#endif
    T* items = static_cast<T*>(memory);
    std::uninitialized_value_construct_n(items, kBlock);
    return Block(items);
  }

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

}  // namespace torvex::mass

#endif  // TORVEX_MASS_BLOCKS_H_
