// The lines whose reports wait for the end of the reading, kept small: a
// constraint line keeps only its node and components.
#ifndef TORVEX_CHECKER_REPORT_QUEUE_H_
#define TORVEX_CHECKER_REPORT_QUEUE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "checker/report_record.h"
#include "console/numbers.h"
#include "console/place.h"
#include "console/tokens.h"

namespace torvex {

/// A ReportRecord that keeps a line whose only report is the constraint
/// report, and which holds the four tokens that report reads (T3 the node,
/// T4 the components), as the two numbers alone: in a deck of constraints
/// that is most of the record. The reports then read no token field
/// before the lines after it, which may: so, before the next line kept
/// whole, the record gets the lines whose tokens the fields would hold by
/// then (kTokensOnly), the last of those lines and the last before it
/// with a fifth token.
class ReportQueue {
 public:
  explicit ReportQueue(std::size_t memory_bytes) : record_(memory_bytes) {}

  /// Adds the reports of line (flags of ReportRecord::Reports), or a
  /// failure; see ReportRecord::add.
  bool add(std::uint32_t reports, const Place& at, std::string_view line,
           std::string_view reason = {}) {
    if (reports == ReportRecord::kConstraint) {
      std::string_view tokens[5];
      const int found = split_tokens(line, 5, tokens);
      if (found >= 4) {
        keep_tokens_of(line, found == 5);
        const std::int32_t values[2] = {integer_of(tokens[2]), integer_of(tokens[3])};
        return record_.add(
            ReportRecord::kConstraintValues, at,
            std::string_view(reinterpret_cast<const char*>(values), sizeof values));
      }
    }
    // A failure reads no token field.
    if (carried_ && !(reports & ReportRecord::kFailedInclude) && !add_carried_tokens()) {
      return false;
    }
    return record_.add(reports, at, line, reason);
  }

  /// The two numbers of a kConstraintValues entry: node, components.
  static void values_of(const ReportRecord::Entry& entry, std::int32_t* node,
                        std::int32_t* components) {
    std::int32_t values[2];
    std::memcpy(values, entry.line.data(), sizeof values);
    *node = values[0];
    *components = values[1];
  }

  bool start_reading() { return record_.start_reading(); }
  bool next(ReportRecord::Entry* entry) { return record_.next(entry); }
  int error() const { return record_.error(); }

 private:
  struct KeptLine {
    std::array<char, kMaxLineBytes> bytes;
    std::size_t size = 0;
    std::string_view text() const { return {bytes.data(), size}; }
  };

  // The constraint report tokenises five fields: a line with four tokens
  // leaves T5 as the lines before it left it.
  void keep_tokens_of(std::string_view line, bool has_fifth) {
    if (carried_ && last_has_fifth_ && !has_fifth) {
      std::swap(fifth_, last_);
      fifth_carried_ = true;
    } else if (has_fifth) {
      fifth_carried_ = false;
    }
    std::memcpy(last_.bytes.data(), line.data(), line.size());
    last_.size = line.size();
    last_has_fifth_ = has_fifth;
    carried_ = true;
  }

  bool add_carried_tokens() {
    carried_ = false;
    if (fifth_carried_ &&
        !record_.add(ReportRecord::kTokensOnly, Place{}, fifth_.text())) {
      return false;
    }
    fifth_carried_ = false;
    return record_.add(ReportRecord::kTokensOnly, Place{}, last_.text());
  }

  ReportRecord record_;
  // Since the last line kept whole: whether constraint lines were kept as
  // numbers, the last of them, and the last before it with a fifth token
  // when the last has none.
  bool carried_ = false;
  KeptLine last_;
  bool last_has_fifth_ = false;
  KeptLine fifth_;
  bool fifth_carried_ = false;
};

}  // namespace torvex

#endif  // TORVEX_CHECKER_REPORT_QUEUE_H_
