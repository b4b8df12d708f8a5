#include "command_line/progress_line.h"

#include <cstdio>
#include <deque>
#include <utility>

#include "console/file_access.h"

namespace torvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::milliseconds(100);
constexpr auto kQuietStart = std::chrono::milliseconds(500);
// Terminals are at least this wide: a longer line would wrap, and the
// carriage return would then not take the cursor back to its start.
constexpr std::size_t kWidth = 79;

std::string rate_text(double bytes_per_second) {
  static const char* const kUnits[] = {"B/s", "kB/s", "MB/s", "GB/s"};
  std::size_t unit = 0;
  while (bytes_per_second >= 1000 && unit + 1 < std::size(kUnits)) {
    bytes_per_second /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, bytes_per_second < 10 ? "%.1f %s" : "%.0f %s",
                bytes_per_second, kUnits[unit]);
  return text;
}

}  // namespace

ProgressLine::ProgressLine(int fd, const std::vector<std::string>& decks)
    : fd_(fd), decks_(decks), drawer_([this] { run(); }) {}

ProgressLine::~ProgressLine() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_wanted_.notify_one();
  drawer_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  erase_locked();
}

std::string ProgressLine::text(std::size_t done, std::size_t all, const std::string& deck,
                               double bytes_per_second, std::size_t width) {
  std::string head = "torvex: " + std::to_string(done) + "/" + std::to_string(all) +
                     (all == 1 ? " deck, " : " decks, ");
  std::string tail = ", " + rate_text(bytes_per_second);
  std::string name = deck;
  std::size_t room =
      width > head.size() + tail.size() ? width - head.size() - tail.size() : 0;
  if (name.size() > room) {
    // The end of a path tells the deck apart; its start is what decks share.
    name = room > 3 ? "..." + name.substr(name.size() - (room - 3)) : std::string();
  }
  std::string line = head + name + tail;
  if (line.size() > width) line.resize(width);
  return line;
}

void ProgressLine::erase() {
  std::lock_guard<std::mutex> lock(mutex_);
  erase_locked();
}

void ProgressLine::erase_locked() {
  if (drawn_width_ == 0) return;
  std::string blank(drawn_width_ + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  write_all(fd_, blank);
  drawn_width_ = 0;
}

void ProgressLine::draw_locked(const std::string& line) {
  // Over what was there, padded to its width, the cursor after the text.
  std::string bytes(1, '\r');
  bytes += line;
  if (line.size() < drawn_width_) {
    bytes.append(drawn_width_ - line.size(), ' ');
    bytes += '\r';
    bytes += line;
  }
  write_all(fd_, bytes);
  drawn_width_ = std::max(line.size(), std::size_t{1});
}

void ProgressLine::run() {
  const Clock::time_point start = Clock::now();
  // The bytes read at each of the last ticks, for the rate over the last
  // second rather than since the start.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples;
  samples.emplace_back(start, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_wanted_.wait_for(lock, kTick, [this] { return stopping_; })) return;
    const Clock::time_point now = Clock::now();
    const std::uint64_t bytes = bytes_.load(std::memory_order_relaxed);
    samples.emplace_back(now, bytes);
    while (samples.size() > 2 && now - samples.front().first > std::chrono::seconds(1)) {
      samples.pop_front();
    }
    if (now - start < kQuietStart) continue;
    const double seconds =
        std::chrono::duration<double>(now - samples.front().first).count();
    const double rate = seconds > 0 ? (bytes - samples.front().second) / seconds : 0;
    const std::size_t deck = current_.load(std::memory_order_relaxed);
    std::string name = deck < decks_.size() ? decks_[deck] : std::string();
    if (name == "-") name = "standard input";
    draw_locked(
        text(done_.load(std::memory_order_relaxed), decks_.size(), name, rate, kWidth));
  }
}

}  // namespace torvex
