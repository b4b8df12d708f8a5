/*
 * Tests a reader that opens a regular file by path and hands out its lines as views through
 * next_line, or through next_line_with and a PairSet that keeps only some lines. Lines are cut
 * after each newline, and also after 199 bytes when no newline comes sooner. Each reading is
 * checked against reference_lines from the test support code. The tests also cover rewind, line
 * numbers after count_lines, a file that shrinks while it is read (failed and read_error),
 * filtering at every scan level, token fields emptied when a deck is opened again, and the reasons
 * given when an open is refused.
 */
#include "console/deck.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/reference_check.h"
#include "tests/support/temp_deck.h"

namespace torvex {
namespace {

using testing::reference_lines;
using testing::TempDeck;

// Copies each view into an owned string until the deck returns false; a null pairs argument
// applies no filter.
std::vector<std::string> read_lines(Deck& deck, const PairSet* pairs = nullptr) {
  std::vector<std::string> lines;
  std::string_view line;
  while (deck.next_line_with(pairs, &line)) lines.emplace_back(line);
  return lines;
}

// EXPECT rather than ASSERT: a failed open prints its reason, but the deck is still returned and
// the test goes on.
std::unique_ptr<Deck> open_deck(const TempDeck& file) {
  auto deck = std::make_unique<Deck>();
  std::string reason;
  EXPECT_TRUE(deck->open(file.path(), &reason)) << reason;
  return deck;
}

// Traces of the 199-byte cut: 198 bytes plus the newline fit one line; with 199 bytes the cut
// falls just before the newline, so the newline comes out as a line of its own; 450 bytes plus a
// newline give 199 + 199 bytes, then 52 bytes with the newline.
TEST(Deck, CutsLinesAtNewlinesAnd199Bytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty deck", "", {}},
      {"no final newline", "A\nB", {"A\n", "B"}},
      {"CR LF kept", "A\r\nB\r\n", {"A\r\n", "B\r\n"}},
      {"blank lines", "\n\n", {"\n", "\n"}},
      {"198 bytes and newline",
       std::string(198, 'x') + "\n",
       {std::string(198, 'x') + "\n"}},
      {"199 bytes and newline",
       std::string(199, 'x') + "\n",
       {std::string(199, 'x'), "\n"}},
      {"200 bytes", std::string(200, 'x'), {std::string(199, 'x'), "x"}},
      {"450 bytes and newline",
       std::string(450, 'x') + "\n",
       {std::string(199, 'x'), std::string(199, 'x'), std::string(52, 'x') + "\n"}},
      {"NUL bytes are ordinary",
       std::string("A\0B\n\0\n", 6),
       {std::string("A\0B\n", 4), std::string("\0\n", 2)}},
  };
  for (const Case& c : cases) {
    TempDeck file(c.bytes);
    auto deck = open_deck(file);
    EXPECT_EQ(read_lines(*deck), c.lines) << c.what;
    // The reference is held to the same table, so the larger random tests that rely on it compare
    // against checked behaviour.
    EXPECT_EQ(reference_lines(c.bytes), c.lines) << c.what;
  }
}

// Decks of several blocks with lines of every length around the cut, so
// that lines and cuts straddle the block boundaries.
std::string random_deck(unsigned seed, std::size_t size) {
  // A fixed seed makes each deck the same on every run.
  std::mt19937 random(seed);
  // The lengths 197 to 200 sit around the cut, 398 is exactly two full pieces, and 5000 spans many
  // pieces.
  const std::size_t lengths[] = {0, 1, 2, 80, 197, 198, 199, 200, 398, 450, 5000};
  std::string bytes;
  while (bytes.size() < size) {
    std::size_t length = lengths[random() % std::size(lengths)];
    for (std::size_t i = 0; i < length; ++i) {
      // The index runs from 0 to 8 over the nine characters written in the literal, so the
      // explicit NUL is picked and the terminator is not.
      bytes.push_back("ABCDE \t\r\0"[random() % 9]);
    }
    // One line in eight on average (when the remainder is 0) ends with CR LF.
    bytes += random() % 8 ? "\n" : "\r\n";
  }
  // Only the final "\n" is dropped, so after a CR LF ending the deck ends with a bare CR.
  if (seed % 2) bytes.pop_back();  // no final newline
  return bytes;
}

TEST(Deck, DeliversEveryLineAcrossBlocksAndAfterRewind) {
  // A regular file is seen in place, in views that end on 2 MiB
  // boundaries; the larger deck crosses several of them.
  for (auto [seed, size] : {std::pair{7u, 3'500'000}, std::pair{8u, 9'000'000}}) {
    std::string bytes = random_deck(seed, static_cast<std::size_t>(size));
    TempDeck file(bytes);
    auto deck = open_deck(file);
    std::vector<std::string> expected = reference_lines(bytes);
    EXPECT_EQ(read_lines(*deck), expected) << size;
    // rewind must start again from the first byte, so the second reading must equal the first.
    deck->rewind();
    EXPECT_EQ(read_lines(*deck), expected) << size;
    EXPECT_FALSE(deck->failed()) << size;
    // Counted, each line (or piece of a longer line) has the number of
    // the physical line it starts or goes on.
    auto counted = open_deck(file);
    // Counting is switched on before any line is read.
    counted->count_lines(true);
    std::vector<std::int64_t> numbers, expected_numbers;
    std::int64_t physical = 1;
    for (const std::string& piece : expected) {
      expected_numbers.push_back(physical);
      // Only a piece that ends in a newline moves on to the next physical line. A 450-byte line
      // gives three pieces that all carry the same number, and the line after it gets that number
      // plus one.
      if (!piece.empty() && piece.back() == '\n') ++physical;
    }
    std::string_view line;
    while (counted->next_line(&line)) numbers.push_back(counted->line_number());
    EXPECT_EQ(numbers, expected_numbers) << size;
  }
}

TEST(Deck, AFileThatShrinksWhileItIsReadFailsTheReading) {
  std::string bytes;
  // About 8 MiB of identical lines, so the reading goes well past the 1 MiB the file is cut down
  // to.
  while (bytes.size() < 8u << 20)
    bytes += "GRID    1               0.0     0.0     0.0\n";
  TempDeck file(bytes);
  auto deck = open_deck(file);
  std::string_view line;
  ASSERT_TRUE(deck->next_line(&line));
  // Truncation happens after the first line is delivered, while the deck still has most of the
  // file left to read.
  ASSERT_EQ(::truncate(file.path().c_str(), 1 << 20), 0);
  std::size_t handed_out = line.size();
  while (deck->next_line(&line)) handed_out += line.size();
  // The file's bytes up to its new end at least, and never a reading
  // that seems complete.
  EXPECT_GE(handed_out, std::size_t{1} << 20);
  // A shortened reading must report failure rather than end as if the file were complete.
  EXPECT_TRUE(deck->failed());
  EXPECT_EQ(deck->read_error(), EIO);
}

TEST(Deck, FilteredLinesAreTheLinesThatHoldASequence) {
  PairSet pairs;
  // Two pairs, one of them a repeated byte, so the search must handle both kinds.
  pairs.add('B', 'C');
  pairs.add('E', 'E');
  for (unsigned seed : {1u, 2u, 3u}) {
    // The filter's search depends on the current scan level, so every level is tested.
    for (ScanLevel level : kScanLevels) {
      set_scan_level(level);
      std::string bytes = random_deck(seed, 2'300'000);
      TempDeck file(bytes);
      auto deck = open_deck(file);
      std::vector<std::string> delivered = read_lines(*deck, &pairs);
      // Every delivered line is the next line of the deck that holds a
      // sequence, or one that ends with the first byte of a sequence that
      // the next line completes.
      std::vector<std::string> all = reference_lines(bytes);
      // next walks the delivered lines in step with the reference lines. A match advances it, and
      // any reference line that holds a pair but is not the next delivered one fails the test.
      std::size_t next = 0;
      for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& line = all[i];
        bool holds =
            line.find("BC") != std::string::npos || line.find("EE") != std::string::npos;
        // Covers a pair split by the 199-byte cut: a piece ending in 'B' followed by a piece that
        // starts with 'C'.
        bool straddles = i + 1 < all.size() && !line.empty() && !all[i + 1].empty() &&
                         ((line.back() == 'B' && all[i + 1][0] == 'C') ||
                          (line.back() == 'E' && all[i + 1][0] == 'E'));
        if (next < delivered.size() && delivered[next] == line && (holds || straddles)) {
          ++next;
        } else {
          ASSERT_FALSE(holds) << "line " << i << " missed, seed " << seed;
        }
      }
      // Every delivered line must have been matched, so no extra or reordered lines slip through.
      EXPECT_EQ(next, delivered.size()) << "seed " << seed;
    }
  }
  // Restores the best level so later tests do not run at a lowered one.
  set_scan_level(best_scan_level());
}

TEST(Deck, ANewlyOpenedDeckStartsWithEmptyTokenFields) {
  TempDeck file("EIGRL 1 2 3\n");
  auto deck = open_deck(file);
  // Fills all eight fields before the deck is reopened.
  deck->tokens().tokenise("A B C D E F G H", 8);
  std::string reason;
  // Reopening the same deck must empty the fields tokenised for the previous file.
  ASSERT_TRUE(deck->open(file.path(), &reason));
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(deck->tokens()[n].empty()) << n;
}

// Covers a missing path, a directory, a device (/dev/null), an empty name and a name holding a NUL
// byte, each with its own reason text.
TEST(Deck, RefusesWhatIsNotARegularFile) {
  struct Case {
    std::string name;
    std::string reason;
  } cases[] = {
      {"/nonexistent/deck.nas", "No such file or directory"},
      {"/tmp", "Is a directory"},
      {"/dev/null", "not a regular file"},
      {"", "no file name was given"},
      {std::string("deck\0.nas", 9), "the name holds a NUL byte"},
  };
  for (const Case& c : cases) {
    Deck deck;
    std::string reason;
    EXPECT_FALSE(deck.open(c.name, &reason)) << c.name;
    EXPECT_EQ(reason, c.reason);
    std::string_view line;
    // After a refused open, reading yields no line.
    EXPECT_FALSE(deck.next_line(&line));
  }
}

}  // namespace
}  // namespace torvex
