// The findings a deck's check writes: those --select and --ignore choose
// and no suppression in the deck names; what is left decides the exit
// status, by --fail-on.
#ifndef TORVEX_COMMAND_LINE_FINDING_FILTER_H_
#define TORVEX_COMMAND_LINE_FINDING_FILTER_H_

#include <cstdint>
#include <string_view>

#include "checker/findings.h"
#include "command_line/options.h"
#include "rules/rules.h"
#include "suppressions/suppressions.h"

namespace torvex {

/// A writer that hands the findings chosen to writer. Findings carry
/// their lines, which suppressions need; the text writer leaves them out.
template <class Writer>
class FindingFilter {
 public:
  static constexpr bool kNeedsLines = true;

  /// options: the deck's selection and fail-on; suppressions: null when
  /// the deck's comments are not read.
  FindingFilter(Writer& writer, const Options& options,
                suppressions::DeckSuppressions* suppressions)
      : writer_(writer), options_(options), suppressions_(suppressions) {}

  void write(const FirstLinkLine& f) { writer_.write(f); }
  void write(const ModelFindingsEnd& f) { writer_.write(f); }
  template <class Finding>
  void write(const Finding& f) {
    Place at;
    if constexpr (requires { f.at; }) at = f.at;
    if (!chosen(code_of(f), at)) return;
    if (severity_of(f) >= options_.fail_on) ++failing_;
    writer_.write(f);
  }

  /// Whether a finding of code at at is written.
  bool chosen(std::string_view code, const Place& at) {
    if (!options_.select.empty() && !rules::matches(code, options_.select)) return false;
    if (rules::matches(code, options_.ignore)) return false;
    return suppressions_ == nullptr || !suppressions_->suppresses(code, at);
  }

  /// Findings written of --fail-on's severity or above.
  std::uint64_t failing() const { return failing_; }

 private:
  Writer& writer_;
  const Options& options_;
  suppressions::DeckSuppressions* suppressions_;
  std::uint64_t failing_ = 0;
};

}  // namespace torvex

#endif  // TORVEX_COMMAND_LINE_FINDING_FILTER_H_
