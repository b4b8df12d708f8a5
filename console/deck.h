// The deck reader: the open deck, its lines, its line numbers, and a
// rewind to its first byte.
#ifndef TORVEX_CONSOLE_DECK_H_
#define TORVEX_CONSOLE_DECK_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/byte_masks.h"
#include "console/file_access.h"
#include "console/pair_scan.h"
#include "console/place.h"
#include "console/tokens.h"

namespace torvex {

/// An open deck, read sequentially in large blocks.
///
/// Lines are handed out as views into the block buffer, valid until the
/// next call: a line is at most kMaxLineBytes bytes, ends with its newline
/// (and a carriage return before it) when it has one, and a longer
/// physical line arrives as consecutive pieces of kMaxLineBytes bytes. The
/// last line is delivered even without a final newline. NUL bytes are
/// ordinary bytes. Storage is fixed: nothing grows with the deck.
class Deck {
 public:
  Deck() = default;
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;
  ~Deck();

  /// Opens the named file for reading. Only a regular file is accepted:
  /// the command line reads a deck's first lines for its analysis type and
  /// rewinds, which a directory, a pipe or a terminal cannot do. The token
  /// fields start empty. On failure returns false and sets *reason to a
  /// short explanation.
  bool open(const std::string& name, std::string* reason);
  /// Opens standard input as the deck: a regular file or a pipe (anything
  /// but a folder), read once. A pipe can be rewound only while
  /// hold_start() has kept every byte read.
  bool open_standard_input(std::string* reason);
  /// Takes the open descriptor fd as the deck, as open_standard_input()
  /// takes standard input; the deck closes it.
  bool open_descriptor(int fd, std::string* reason);
  bool is_open() const { return fd_ >= 0; }

  /// While on, nothing read is let go, so that rewind() goes back to the
  /// first byte of a deck that cannot seek (a pipe): lines are handed out
  /// up to the end of the first block at most, then the deck seems to end
  /// and start_full() is true. For reading a deck's first lines.
  void hold_start(bool on) { holding_start_ = on; }
  bool start_full() const { return start_full_; }
  /// Whether the deck is a regular file, which rewinds at any time.
  bool can_seek() const { return seekable_; }
  /// Which file the open deck is.
  const FileIdentity& identity() const { return identity_; }

  /// The next line of the deck; false at its end (or on a read error).
  bool next_line(std::string_view* line) { return next_line_with(nullptr, line); }

  /// The next line that contains one of the sequences of *pairs, skipping
  /// every line that contains none; every line when pairs is null. A line
  /// handed out may also be a line whose sequence only straddles its end;
  /// the caller decides what the line holds.
  bool next_line_with(const PairSet* pairs, std::string_view* line);

  /// The next line, every line, and in *marked whether it may hold one of
  /// the sequences of *pairs (always true when pairs is null): for a
  /// reader that looks at every line but matches keywords only where
  /// the search found a place. The search runs ahead over the bytes at
  /// hand. A set of pairs that finds fewer places than the one before
  /// may be given at any time; one that finds more needs forget_marks().
  bool next_line_marked(const PairSet* pairs, std::string_view* line, bool* marked);
  /// next_line_marked(), inline, where the next line is whole in the
  /// bytes at hand (most lines are); false, with nothing changed, where
  /// it is not: next_line_marked() then reads it.
  bool next_line_at_hand(const PairSet* pairs, std::string_view* line, bool* marked) {
    if (fd_ < 0 || pos_ >= end_) return false;
    const std::size_t room = std::min(end_ - pos_, kMaxLineBytes);
    const char* newline = find_newline(buffer_ + pos_, room);
    if (newline == nullptr) return false;
    take_line_to(newline, line);
    *marked = pairs == nullptr || is_marked(*pairs, line->size());
    return true;
  }
  /// The places found ahead are searched for again.
  void forget_marks() { next_mark_ = searched_to_ = 0; }

  /// Positions the deck at its first byte again. A deck that cannot seek
  /// goes back to what hold_start() kept; had it let bytes go, reading
  /// fails (ESPIPE).
  void rewind();

  /// Whether next_line_with() also hands out, whatever the pairs, every
  /// line that holds the letters U and D side by side in any case, as
  /// every INCLUDE statement does within its first kMaxLineBytes bytes,
  /// for a reader that follows INCLUDE statements. Such a line may turn
  /// out not to be a statement; the caller decides.
  void find_include_statements(bool on) { find_includes_ = on; }
  /// Whether the line handed out last starts a physical line, rather than
  /// going on with a line longer than kMaxLineBytes.
  bool line_starts_physical_line() const { return is_line_start(line_start_); }

  /// Whether line_number() may be asked; off, counting costs nothing.
  /// Takes effect from the deck's first byte: set it before reading.
  void count_lines(bool on) { count_lines_ = on; }
  bool counts_lines() const { return count_lines_; }
  /// The physical line number, from 1, of the line handed out last (a
  /// piece of a longer line has the number of the line it was cut from).
  /// Needs count_lines(true). Counts only the bytes since the last call.
  std::int64_t line_number() {
    if (counted_ > line_start_) {
      // Counted into the line handed out last, whose only newline is its
      // last byte.
      return lines_before_ + 1 - (buffer_[counted_ - 1] == '\n' ? 1 : 0);
    }
    return count_to_line();
  }
  /// The place of the line handed out last, in the deck named by the user.
  Place place() { return {{}, line_number()}; }
  /// The file of place(), without its line: the deck named by the user.
  std::string_view file() const { return {}; }
  /// The file offset of the line handed out last.
  std::uint64_t line_offset() const { return buffer_offset_ + line_start_; }
  /// The physical line number of the line at a file offset, found by
  /// reading the file again up to it, whether lines are counted or not:
  /// for a rare finding. 0 when that read fails.
  LineNumber line_number_of(std::uint64_t offset) const;

  /// How many blocks have been read since the deck was opened: a new one
  /// is a new sample of the deck's bytes.
  std::uint64_t blocks_read() const { return blocks_read_; }
  /// Each block read from now on adds its bytes to *counter (null: none),
  /// for a progress line that another thread draws.
  void count_bytes_into(std::atomic<std::uint64_t>* counter) { bytes_counter_ = counter; }
  /// The bytes of the block at hand not yet handed out.
  std::string_view unread() const { return {buffer_ + pos_, end_ - pos_}; }

  /// Lets the pages of the bytes at hand leave memory while the deck
  /// waits (as an includer does for the file it includes): they come back
  /// from the system's cache when next looked at.
  void let_pages_go() const;

  /// True once reading the deck has failed; read_error() then tells why.
  bool failed() const { return read_error_ != 0; }
  int read_error() const { return read_error_; }

  /// The token fields T1 to T8, shared by every card reader.
  TokenFields& tokens() { return tokens_; }

 private:
  static constexpr std::size_t kBlockBytes = 1 << 20;

  static constexpr std::size_t kBufferBytes = kBlockBytes + kMaxLineBytes;
  // A regular file is seen in place rather than read: the system copies
  // nothing. Its views end on multiples of this size, the system's large
  // page, and make a block each.
  static constexpr std::size_t kViewBytes = 2 << 20;

  std::size_t piece_start(std::size_t at) const;
  // Hands out the line from pos_ to newline, which ends it in the bytes
  // at hand.
  void take_line_to(const char* newline, std::string_view* line) {
    const std::size_t stop = static_cast<std::size_t>(newline - buffer_) + 1;
    *line = std::string_view(buffer_ + pos_, stop - pos_);
    line_start_ = pos_;
    if (count_lines_ && !holding_start_ && counted_ == pos_) {
      // The line's only newline is its last byte (see next_line_with()).
      ++lines_before_;
      counted_ = stop;
    }
    pos_ = stop;
  }
  // Whether the line handed out last, of size bytes, may hold one of the
  // sequences of pairs: the search runs ahead from it where the place it
  // found last is behind the line, or the search stopped within it.
  bool is_marked(const PairSet& pairs, std::size_t size) {
    const std::uint64_t start = buffer_offset_ + line_start_;
    const std::uint64_t stop = start + size;
    if (next_mark_ < start || stop > searched_to_) search_ahead(pairs);
    return next_mark_ < stop;
  }
  void search_ahead(const PairSet& pairs);
  // line_number(), where the newlines before the line are still to count.
  std::int64_t count_to_line();
  bool refill(std::size_t keep_from);
  bool map_next(std::uint64_t from, std::uint64_t next);
  void drop_view();
  bool view_lost();
  // Whether buffer_[at] is the first byte of a physical line.
  bool is_line_start(std::size_t at) const {
    return at == 0 ? first_is_line_start_ : buffer_[at - 1] == '\n';
  }

  int fd_ = -1;
  FileIdentity identity_;
  bool seekable_ = true;
  bool holding_start_ = false;
  bool start_full_ = false;
  bool end_of_deck_ = false;
  std::uint64_t blocks_read_ = 0;
  std::atomic<std::uint64_t>* bytes_counter_ = nullptr;
  int read_error_ = 0;
  // buffer_[pos_, end_) is unread; pos_ is always the start of a line.
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // Line counting: the newlines before buffer_[counted_], and the start of
  // the line handed out last.
  bool count_lines_ = false;
  std::int64_t lines_before_ = 0;
  std::size_t counted_ = 0;
  std::size_t line_start_ = 0;
  // The file offset of buffer_[0], and whether it starts a physical line.
  std::uint64_t buffer_offset_ = 0;
  bool first_is_line_start_ = true;
  // Whether lines that may be INCLUDE statements are handed out.
  bool find_includes_ = false;
  // next_line_marked(): the file offset of the next place found, and the
  // offset up to which the search has run.
  std::uint64_t next_mark_ = 0;
  std::uint64_t searched_to_ = 0;
  TokenFields tokens_;
  // The bytes at hand: storage_, or a view of the file in place.
  const char* buffer_ = storage_;
  // The view of a regular file: view_size_ bytes from a multiple of the
  // system's map alignment.
  const char* view_ = nullptr;
  std::size_t view_size_ = 0;
  bool map_ = true;
  // A block, plus room for the unfinished line carried over from the
  // block before.
  char storage_[kBufferBytes];
};

}  // namespace torvex

#endif  // TORVEX_CONSOLE_DECK_H_
