// The progress line of a long run on a terminal: decks done of all, the
// deck being read, and the bytes read per second, on one line of standard
// error that is drawn over and over and erased at the end.
#ifndef TORVEX_COMMAND_LINE_PROGRESS_LINE_H_
#define TORVEX_COMMAND_LINE_PROGRESS_LINE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvex {

class ProgressLine {
 public:
  /// Draws on fd, a terminal, for a run over decks (their names), at most
  /// ten times a second, once the run has gone on for half a second: a
  /// short run shows nothing.
  ProgressLine(int fd, const std::vector<std::string>& decks);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  /// Stops drawing and erases the line.
  ~ProgressLine();

  /// What the deck readers add the bytes they read to.
  std::atomic<std::uint64_t>* bytes() { return &bytes_; }
  /// Deck index is being read.
  void started(std::size_t deck) { current_.store(deck, std::memory_order_relaxed); }
  /// A deck is done.
  void finished() { done_.fetch_add(1, std::memory_order_relaxed); }
  /// Erases the line, if drawn, before other bytes go to the terminal; it
  /// is drawn again, below them, at the next tick.
  void erase();

  /// The text of the line, at most width columns (a deck's name loses its
  /// start): "torvex: DONE/ALL decks, NAME, RATE".
  static std::string text(std::size_t done, std::size_t all, const std::string& deck,
                          double bytes_per_second, std::size_t width);

 private:
  void run();
  void draw_locked(const std::string& line);
  void erase_locked();

  int fd_;
  const std::vector<std::string>& decks_;
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::size_t> current_{0};
  std::atomic<std::size_t> done_{0};
  std::mutex mutex_;
  std::condition_variable stop_wanted_;
  bool stopping_ = false;
  std::size_t drawn_width_ = 0;  // 0: nothing on the line
  std::thread drawer_;
};

}  // namespace torvex

#endif  // TORVEX_COMMAND_LINE_PROGRESS_LINE_H_
