// The findings a deck's check writes: those --select and --ignore choose
// and no suppression in the deck names; what is left decides the exit
// status, by --fail-on.
#ifndef TORVEX_COMMAND_LINE_FINDING_FILTER_H_
#define TORVEX_COMMAND_LINE_FINDING_FILTER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

  /// While waiting() is true, the findings written as the deck is read
  /// (point-mass nodes, include failures) are held, copied, until the
  /// next finding after it or release(): the suppressions are then known
  /// without reading the deck's files again.
  void hold_while(std::function<bool()> waiting) { waiting_ = std::move(waiting); }

  void write(const FirstLinkLine& f) {
    release_when_ready();
    writer_.write(f);
  }
  void write(const ModelFindingsEnd& f) {
    release_when_ready();
    writer_.write(f);
  }
  void write(const PointMassNode& f) {
    if (holding()) {
      held_.push_back({f.at, std::string(f.node_text), {}, f.node, true});
      return;
    }
    write_chosen(f);
  }
  void write(const IncludeFailure& f) {
    if (holding()) {
      held_.push_back({f.at, std::string(f.name), std::string(f.reason), 0, false});
      return;
    }
    write_chosen(f);
  }
  template <class Finding>
  void write(const Finding& f) {
    release_when_ready();
    write_chosen(f);
  }

  /// Writes the findings held, in the order they came: at the end of the
  /// deck's check, whether or not its reading ended.
  void release() {
    if (held_.empty()) return;
    std::vector<Held> held;
    held.swap(held_);
    for (const Held& h : held) {
      if (h.point_mass) {
        write_chosen(PointMassNode{h.at, h.text, h.node});
      } else {
        write_chosen(IncludeFailure{h.at, h.text, h.reason});
      }
    }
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
  struct Held {
    Place at;
    std::string text, reason;
    std::int32_t node;
    bool point_mass;
  };

  bool holding() {
    if (waiting_ && waiting_()) return true;
    release();
    return false;
  }
  // The findings held are written before any other, once nothing waits.
  void release_when_ready() {
    if (!held_.empty() && !(waiting_ && waiting_())) release();
  }
  template <class Finding>
  void write_chosen(const Finding& f) {
    Place at;
    if constexpr (requires { f.at; }) at = f.at;
    if (!chosen(code_of(f), at)) return;
    if (severity_of(f) >= options_.fail_on) ++failing_;
    writer_.write(f);
  }

  Writer& writer_;
  const Options& options_;
  suppressions::DeckSuppressions* suppressions_;
  std::uint64_t failing_ = 0;
  std::function<bool()> waiting_;
  std::vector<Held> held_;
};

}  // namespace torvex

#endif  // TORVEX_COMMAND_LINE_FINDING_FILTER_H_
