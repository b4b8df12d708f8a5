#include "model/model_thread.h"

#include <cstring>
#include <utility>

#include "console/fetch_line.h"
#include "model/line_columns.h"

namespace torvex::model {
namespace {

constexpr std::size_t kAhead = 4;

// How long a thread that finds no block waits, looking, before it sleeps
// until the other wakes it: about the time a block takes (some 0.3 ms for
// 4,096 lines of a mesh, where a pause takes some 12 ns). The two
// threads take about as long over a block each, so the block waited for
// most often comes within that time; a thread that slept costs the other
// a system call to wake it, at each block, and is slow to wake.
constexpr int kLooks = 25000;

// A moment's pause in a wait that keeps looking.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Looks at count until it is not 0, or (with ended) ended is set, for
// kLooks pauses at most.
inline void wait_a_moment(const std::atomic<std::size_t>& count,
                          const std::atomic<bool>* ended) {
  for (int look = 0; look < kLooks; ++look) {
    if (count.load(std::memory_order_relaxed) != 0) return;
    if (ended != nullptr && ended->load(std::memory_order_relaxed)) return;
    pause();
  }
}

// The place of the line the model's thread reads, for its findings.
class LinePlace final : public PlaceSource {
 public:
  Place place() override { return at; }
  Place at;
};

}  // namespace

ModelThread::ModelThread(ModelCheck& model)
    : model_(model),
      // Lines read for the entries' names alone are shaped where they
      // are read.
      shape_ahead_(model.reads_columns() && model.wants_field_values()),
      copy_ahead_(shape_ahead_ && reads_lines_in_avx512()) {
  for (std::size_t i = 0; i < kBlocks; ++i) {
    auto block = std::make_unique<Block>();
    block->text.resize(kTextBytes);
    free_.push_back(std::move(block));
  }
  filling_ = std::move(free_.back());
  free_.pop_back();
  free_count_ = free_.size();
  thread_ = std::thread([this] { run(); });
}

ModelThread::~ModelThread() {
  if (finished_) return;
  try {
    finish();
  } catch (...) {
    // Failures are told by finish(); a run given up on has no use for them.
  }
}

void ModelThread::read_into_next(std::string_view line, const Place& place) {
  // A physical line is cut at 199 bytes; a longer one is still taken whole.
  if (filling_->count == kLines || kTextBytes - filling_->used < line.size()) {
    hand_over();
  }
  Block& block = *filling_;
  if (block.text.size() - block.used < line.size())
    block.text.resize(block.used + line.size());
  // Each block notes the file of its first line, then each change.
  if (block.count == 0 || place.file.data() != file_.data() ||
      place.file.size() != file_.size()) {
    block.files.push_back({block.count, place.file});
    file_ = place.file;
  }
  store(&block, line, place.line);
}

void ModelThread::hand_over() {
  {
    std::lock_guard lock(mutex_);
    full_.push_back(std::move(filling_));
    full_count_ = full_.size();
  }
  changed_.notify_all();
  wait_a_moment(free_count_, nullptr);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !free_.empty(); });
  filling_ = std::move(free_.back());
  free_.pop_back();
  free_count_ = free_.size();
}

void ModelThread::finish() {
  if (finished_) return;
  finished_ = true;
  {
    std::lock_guard lock(mutex_);
    full_.push_back(std::move(filling_));
    full_count_ = full_.size();
    ended_ = true;
    ended_seen_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void ModelThread::run() {
  LinePlace places;
  bool failed = false;
  for (;;) {
    std::unique_ptr<Block> block;
    {
      wait_a_moment(full_count_, &ended_seen_);
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !full_.empty() || ended_; });
      if (full_.empty()) return;
      block = std::move(full_.front());
      full_.pop_front();
      full_count_ = full_.size();
    }
    if (!failed) {
      try {
        const Line* lines = block->lines.get();
        const std::size_t count = block->count;
        const char* text = block->text.data();
        auto file = block->files.begin();
        for (std::size_t k = 0; k < count; ++k) {
          // The records come from the other processor's cache: ask for
          // those a few lines ahead.
          if (k + kAhead < count) {
            const Line& ahead = lines[k + kAhead];
            fetch_line(&ahead);
            fetch_line(reinterpret_cast<const char*>(&ahead) + 64);
            fetch_line(text + 64 * kAhead);
          }
          if (file != block->files.end() && file->line == k) {
            places.at.file = file->file;
            ++file;
          }
          const Line& line = lines[k];
          places.at.line = line.number;
          const std::string_view line_text(text, line.size);
          text += line.size;
          if (shape_ahead_) {
            model_.read(line_text, places, line.shape);
          } else {
            model_.read(line_text, places);
          }
        }
      } catch (...) {
        // The deck's thread goes on handing blocks over: they are let go.
        failed = true;
        failure_ = std::current_exception();
      }
    }
    block->count = 0;
    block->files.clear();
    block->used = 0;
    {
      std::lock_guard lock(mutex_);
      free_.push_back(std::move(block));
      free_count_ = free_.size();
    }
    changed_.notify_all();
  }
}

}  // namespace torvex::model
