#include "console/deck.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/byte_masks.h"
#include "console/file_access.h"
#include "console/newline_count.h"

namespace torvex {
namespace {

// The last newline among the size bytes at text, or null.
const char* find_last_newline(const char* text, std::size_t size) {
  for (std::size_t i = size; i > 0; --i) {
    if (text[i - 1] == '\n') return text + i - 1;
  }
  return nullptr;
}

}  // namespace

Deck::~Deck() {
  drop_view();
  if (fd_ >= 0) close_file(fd_);
}

void Deck::drop_view() {
  if (view_ != nullptr) unmap_file(view_, view_size_);
  view_ = nullptr;
  view_size_ = 0;
  buffer_ = storage_;
}

bool Deck::open(const std::string& name, std::string* reason) {
  // The system would open the name only up to a NUL byte: another file.
  if (name.find('\0') != std::string::npos) {
    *reason = "the name holds a NUL byte";
    return false;
  }
  // Opening a FIFO does not wait for a writer; it is refused below like
  // every file that is not a regular one.
  int fd = open_file(name);
  if (fd < 0) {
    *reason = name.empty() ? "no file name was given" : std::strerror(errno);
    return false;
  }
  FileKind kind;
  FileIdentity identity;
  if (!describe_file(fd, &kind, &identity)) {
    *reason = std::strerror(errno);
    close_file(fd);
    return false;
  }
  if (kind != FileKind::kRegular) {
    *reason = kind == FileKind::kDirectory ? std::strerror(EISDIR) : "not a regular file";
    close_file(fd);
    return false;
  }
  wait_for_data(fd);
  return open_descriptor(fd, reason);
}

bool Deck::open_standard_input(std::string* reason) {
  int fd = duplicate_standard_input();
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  return open_descriptor(fd, reason);
}

bool Deck::open_descriptor(int fd, std::string* reason) {
  FileKind kind;
  FileIdentity identity;
  if (!describe_file(fd, &kind, &identity)) {
    *reason = std::strerror(errno);
    close_file(fd);
    return false;
  }
  if (kind == FileKind::kDirectory) {
    *reason = std::strerror(EISDIR);
    close_file(fd);
    return false;
  }
  // A pipe hands over what it holds, 64 KiB by default: a larger one
  // means fewer reads and fewer turns of its writer.
  if (kind == FileKind::kPipe) enlarge_pipe(fd, kBlockBytes);
  drop_view();
  if (fd_ >= 0) close_file(fd_);
  fd_ = fd;
  identity_ = identity;
  seekable_ = kind == FileKind::kRegular;
  holding_start_ = start_full_ = false;
  read_error_ = 0;
  // A new deck starts with empty token fields, as the program does.
  tokens_ = TokenFields();
  pos_ = end_ = 0;
  buffer_offset_ = 0;
  end_of_deck_ = false;
  blocks_read_ = 0;
  rewind();
  return true;
}

void Deck::rewind() {
  forget_marks();
  lines_before_ = 0;
  counted_ = line_start_ = 0;
  first_is_line_start_ = true;
  if (!seekable_) {
    // Back to what hold_start() kept of a pipe.
    if (buffer_offset_ != 0) {
      read_error_ = ESPIPE;
      end_of_deck_ = true;
    }
    pos_ = 0;
    start_full_ = false;
    return;
  }
  drop_view();
  pos_ = end_ = 0;
  buffer_offset_ = 0;
  end_of_deck_ = false;
  if (fd_ >= 0 && !rewind_file(fd_)) {
    read_error_ = errno;
    end_of_deck_ = true;
  }
}

// The start of the line that holds buffer_[at], at >= pos_. Lines restart
// after every newline and are cut every kMaxLineBytes bytes in between.
std::size_t Deck::piece_start(std::size_t at) const {
  // Most keywords that matter begin their line.
  if (at > pos_ && buffer_[at - 1] == '\n') return at;
  const char* newline = find_last_newline(buffer_ + pos_, at - pos_);
  std::size_t base = newline ? static_cast<std::size_t>(newline - buffer_) + 1 : pos_;
  return base + (at - base) / kMaxLineBytes * kMaxLineBytes;
}

// Moves buffer_[keep_from, end_) to the front and reads the next block
// behind it. False when nothing more could be read.
bool Deck::refill(std::size_t keep_from) {
  // Where reading goes on: the kept bytes start there.
  std::size_t go_on = keep_from;
  if (holding_start_) {
    // Nothing goes: more is read behind what is there, while there is room.
    if (end_ == kBufferBytes) {
      start_full_ = true;
      return false;
    }
    keep_from = 0;
  }
  if (count_lines_ && !holding_start_) {
    if (counted_ < keep_from) {
      lines_before_ += static_cast<std::int64_t>(
          count_newlines(buffer_ + counted_, keep_from - counted_));
      counted_ = 0;
    } else {
      // The search counted into the bytes kept, which hold no newline.
      counted_ -= keep_from;
    }
    line_start_ = 0;
  }
  first_is_line_start_ = is_line_start(keep_from);
  const std::uint64_t next = buffer_offset_ + end_;
  buffer_offset_ += keep_from;
  std::size_t kept = end_ - keep_from;
  pos_ = go_on - keep_from;
  end_ = kept;
  // The kept bytes, a line at most, go to the front of the buffer, also
  // from a view: the view is let go before the next one is made, so that
  // a single view is ever resident.
  std::memmove(storage_, buffer_ + keep_from, kept);
  if (view_lost()) return false;
  drop_view();
  if (end_of_deck_) return false;
  if (seekable_ && map_ && !holding_start_ && map_next(buffer_offset_, next)) return true;
  // Large reads cost the system less per byte: a block of 1 MiB takes
  // about two thirds of the time of four of 256 KiB.
  std::size_t block = kBlockBytes;
  if (block > kBufferBytes - kept) block = kBufferBytes - kept;
  std::int64_t got = seekable_ ? read_file_at(fd_, storage_ + kept, block, next)
                               : read_file(fd_, storage_ + kept, block);
  if (got > 0) {
    end_ += static_cast<std::size_t>(got);
    ++blocks_read_;
    if (bytes_counter_ != nullptr) {
      bytes_counter_->fetch_add(static_cast<std::uint64_t>(got),
                                std::memory_order_relaxed);
    }
    return true;
  }
  if (got < 0) read_error_ = errno != 0 ? errno : EIO;
  end_of_deck_ = true;
  return false;
}

void Deck::let_pages_go() const {
  if (view_ != nullptr) release_view_pages(view_, view_size_);
}

// Whether the file shrank under the view at hand, which then holds NUL
// bytes where the file's bytes were: the reading fails.
bool Deck::view_lost() {
  if (view_ == nullptr || view_intact(view_)) return false;
  read_error_ = EIO;
  end_of_deck_ = true;
  return true;
}

// Sees the file in place from the page that holds offset from to the
// first multiple of kViewBytes at least half a view further on (or the
// file's end), when the file holds bytes from next on; false when it
// does not, or cannot be seen. Each view but the last then holds a whole
// aligned kViewBytes of the file, which the system can show with a
// single large page.
bool Deck::map_next(std::uint64_t from, std::uint64_t next) {
  std::uint64_t size = 0;
  if (!file_size(fd_, &size) || size <= next) return false;
  std::uint64_t at = from - from % map_alignment();
  std::uint64_t end = (from + kViewBytes / 2) / kViewBytes * kViewBytes + kViewBytes;
  if (end > size) end = size;
  std::size_t length = static_cast<std::size_t>(end - at);
  const char* view = map_file(fd_, at, length);
  if (view == nullptr) {
    map_ = false;
    return false;
  }
  view_ = view;
  view_size_ = length;
  buffer_ = view + (from - at);
  end_ = static_cast<std::size_t>(at + length - from);
  ++blocks_read_;
  if (bytes_counter_ != nullptr) {
    bytes_counter_->fetch_add(at + length - next, std::memory_order_relaxed);
  }
  return true;
}

bool Deck::next_line_with(const PairSet* pairs, std::string_view* line) {
  if (fd_ < 0) return false;
  if (pairs == nullptr && pos_ < end_) {
    // Every line handed out (the model checks' reading), most often whole
    // in the bytes at hand: the next one, without the search's steps. A
    // line cut at kMaxLineBytes or going on into the next block takes
    // the way below.
    const std::size_t room = std::min(end_ - pos_, kMaxLineBytes);
    if (const char* newline = find_newline(buffer_ + pos_, room)) {
      take_line_to(newline, line);
      return true;
    }
  }
  // The letters of INCLUDE least often side by side in decks and in
  // words.
  constexpr LetterPair kIncludeLetters{'u', 'd'};
  const LetterPair letters = find_includes_ ? kIncludeLetters : LetterPair{};
  const bool counting = count_lines_ && !holding_start_;
  for (;;) {
    std::size_t unread = end_ - pos_;
    std::size_t hit = pos_;
    if (pairs != nullptr && counting) {
      // The search counts the newlines it passes, from pos_ on: those
      // before are counted first. Bytes counted past pos_ (the start of a
      // line that went on into this block) hold none.
      if (counted_ < pos_) {
        lines_before_ += static_cast<std::int64_t>(
            count_newlines(buffer_ + counted_, pos_ - counted_));
      }
      std::size_t newlines = 0;
      hit = pos_ + pairs->find(buffer_ + pos_, unread, letters, &newlines);
      lines_before_ += static_cast<std::int64_t>(newlines);
      counted_ = hit < end_ ? hit : end_;
    } else if (pairs != nullptr) {
      hit = pos_ + pairs->find(buffer_ + pos_, unread, letters);
    }
    if (hit >= end_) {
      // No sequence here. Keep only the unfinished line at the end, whose
      // bytes may start a sequence that the next block completes.
      if (end_of_deck_) {
        pos_ = end_;
        return false;
      }
      std::size_t keep_from = unread ? piece_start(end_ - 1) : end_;
      if (keep_from < end_ &&
          (buffer_[end_ - 1] == '\n' || end_ - keep_from == kMaxLineBytes)) {
        keep_from = end_;  // the last line is complete
      }
      if (!refill(keep_from) && (pos_ == end_ || start_full_)) return false;
      continue;
    }
    std::size_t start = piece_start(hit);
    std::size_t room = end_ - start < kMaxLineBytes ? end_ - start : kMaxLineBytes;
    const char* newline = find_newline(buffer_ + start, room);
    std::size_t stop;
    if (newline) {
      stop = static_cast<std::size_t>(newline - buffer_) + 1;
    } else if (room == kMaxLineBytes || end_of_deck_) {
      stop = start + room;
    } else {
      // The line goes on in the next block.
      if (!refill(start) && start_full_) return false;
      continue;
    }
    *line = std::string_view(buffer_ + start, stop - start);
    line_start_ = start;
    if (counting && (pairs != nullptr || counted_ == start)) {
      // The search counted up to the place found (or, handing out every
      // line, counting stands at the line's start); the line's only
      // newline is its last byte, counted now, so that the next search or
      // line starts where counting stands, and line_number() counts
      // nothing.
      lines_before_ += buffer_[stop - 1] == '\n' ? 1 : 0;
      counted_ = stop;
    }
    pos_ = stop;
    return true;
  }
}

bool Deck::next_line_marked(const PairSet* pairs, std::string_view* line, bool* marked) {
  if (!next_line_with(nullptr, line)) return false;
  *marked = pairs == nullptr || is_marked(*pairs, line->size());
  return true;
}

void Deck::search_ahead(const PairSet& pairs) {
  // Search from the line's start to the end of the bytes at hand; a line
  // that goes on past them is searched again once it is whole.
  constexpr LetterPair kIncludeLetters{'u', 'd'};
  const LetterPair letters = find_includes_ ? kIncludeLetters : LetterPair{};
  std::size_t found = pairs.find(buffer_ + line_start_, end_ - line_start_, letters);
  next_mark_ = buffer_offset_ + line_start_ + found;
  searched_to_ = buffer_offset_ + end_;
}

LineNumber Deck::line_number_of(std::uint64_t stop) const {
  LineNumber lines = 1;
  char block[64 * 1024];
  for (std::uint64_t at = 0; at < stop;) {
    std::size_t want =
        stop - at < sizeof block ? static_cast<std::size_t>(stop - at) : sizeof block;
    std::int64_t got = read_file_at(fd_, block, want, at);
    if (got <= 0) return 0;
    lines +=
        static_cast<LineNumber>(count_newlines(block, static_cast<std::size_t>(got)));
    at += static_cast<std::uint64_t>(got);
  }
  return lines;
}

std::int64_t Deck::count_to_line() {
  lines_before_ += static_cast<std::int64_t>(
      count_newlines(buffer_ + counted_, line_start_ - counted_));
  counted_ = line_start_;
  return lines_before_ + 1;
}

}  // namespace torvex
