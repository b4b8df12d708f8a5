// The model checks on a thread of their own. The thread that reads the
// deck (and runs the report and the reference checks) copies each line,
// with its place, into blocks of lines, and reads the columns of each
// plain line there; the model's thread takes the blocks in order and runs
// everything else: the entries, their fields, the IDs and the observers.
// The model sees the lines in deck order, as it would on one thread, so
// its findings are the same.
#ifndef TORVEX_MODEL_MODEL_THREAD_H_
#define TORVEX_MODEL_MODEL_THREAD_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "console/place.h"
#include "model/model_check.h"

namespace torvex::model {

class ModelThread {
 public:
  /// Starts the thread; model is read only by it until finish().
  explicit ModelThread(ModelCheck& model);
  /// finish(), where it was not called.
  ~ModelThread();
  ModelThread(const ModelThread&) = delete;
  ModelThread& operator=(const ModelThread&) = delete;

  /// Hands the next line (the start of a physical line) and its place;
  /// place.file must stay valid until finish().
  void read(std::string_view line, const Place& place) {
    // Inline for most lines: room in the block, the file of the line
    // before.
    Block& block = *filling_;
    if (block.count != 0 && block.count != kLines &&
        kTextBytes - block.used >= line.size() && place.file.data() == file_.data() &&
        place.file.size() == file_.size()) {
      store(&block, line, place.line);
      return;
    }
    read_into_next(line, place);
  }
  /// Hands the lines not yet handed, waits until the model has read them
  /// all and ends the thread. What the model's thread threw is thrown
  /// here.
  void finish();

 private:
  // A line: its size and line number (its text follows the line before
  // in the block's text) and, where lines are shaped ahead, its shape.
  // Written by store(), so left uninitialised where it is made. One cache
  // line each: the records cross from one processor's cache to the
  // other's.
  struct alignas(64) Line {
    LineNumber number;
    std::uint32_t size;
    PlainShape shape;
  };
  static_assert(sizeof(Line) == 64);
  // The file of the lines from a line on, where it changes.
  struct FileFrom {
    std::size_t line;
    std::string_view file;
  };
  struct Block {
    std::vector<char> text;
    std::size_t used = 0;
    std::unique_ptr<Line[]> lines = std::make_unique_for_overwrite<Line[]>(kLines);
    std::size_t count = 0;
    std::vector<FileFrom> files;
  };
  static constexpr std::size_t kTextBytes = std::size_t{1} << 18;
  static constexpr std::size_t kLines = 4096;
  static constexpr std::size_t kBlocks = 4;

  // read() of a line that starts a block or a file, or that the block
  // has no room for.
  void read_into_next(std::string_view line, const Place& place);
  // Adds the line to the block, which has room for it.
  void store(Block* block, std::string_view line, LineNumber number) {
    Line& at = block->lines[block->count++];
    at.number = number;
    at.size = static_cast<std::uint32_t>(line.size());
    char* const copy = block->text.data() + block->used;
    block->used += line.size();
    if (copy_ahead_) {
      // The line is copied from the registers that its columns are read
      // from.
      ModelCheck::copy_and_shape_line(line, copy, &at.shape);
      return;
    }
    if (!line.empty()) std::memcpy(copy, line.data(), line.size());
    if (shape_ahead_) {
      ColumnMasks masks;
      ModelCheck::shape_plain_line(line, &at.shape, &masks, true);
    }
  }
  void hand_over();
  void run();

  ModelCheck& model_;
  const bool shape_ahead_;
  // Lines shaped ahead are copied as they are read (AVX-512).
  const bool copy_ahead_;
  std::unique_ptr<Block> filling_;
  // The file of the last line handed over.
  std::string_view file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Block>> full_;   // to be read, in deck order
  std::vector<std::unique_ptr<Block>> free_;  // read, to be filled again
  // The sizes of full_ and free_, and ended_, as last set under the
  // mutex: looked at without it while a thread waits a moment before it
  // sleeps.
  std::atomic<std::size_t> full_count_{0}, free_count_{0};
  std::atomic<bool> ended_seen_{false};
  bool ended_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace torvex::model

#endif  // TORVEX_MODEL_MODEL_THREAD_H_
