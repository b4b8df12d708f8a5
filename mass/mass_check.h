// The mass properties as a check of the deck: the model checks' reading
// hands the entries that weigh to a MassModel; at the end the model is
// weighed, and the large-mass ratio and what could not be counted become
// findings.
#ifndef TORVEX_MASS_MASS_CHECK_H_
#define TORVEX_MASS_MASS_CHECK_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mass/mass_model.h"
#include "model/entry_observer.h"
#include "model/model_check.h"

namespace torvex::mass {

/// The fields of an entry as the model checks hand them over (strings,
/// field 1 first).
class StringFields final : public EntryFields {
 public:
  explicit StringFields(std::span<const std::string> fields) : fields_(fields) {}
  std::size_t count() const override { return fields_.size(); }
  std::optional<std::int64_t> integer(std::size_t number) const override;
  std::optional<double> real(std::size_t number) const override;
  std::string_view text(std::size_t number) const override;
  bool blank(std::size_t number) const override { return text(number).empty(); }

 private:
  std::span<const std::string> fields_;
};

/// The fields of an entry as the model checks scan them, kept as values
/// until the entry is complete: no string but for word fields.
class ValueFields final : public EntryFields {
 public:
  /// A new entry: every field blank.
  void clear();
  void set(int number, const model::FieldValue& value);

  std::size_t count() const override { return count_; }
  std::optional<std::int64_t> integer(std::size_t number) const override;
  std::optional<double> real(std::size_t number) const override;
  std::string_view text(std::size_t number) const override;
  bool blank(std::size_t number) const override;

 private:
  struct Slot {
    model::Form form = model::Form::kBlank;
    std::int64_t integer = 0;
    double real = 0;
  };
  const Slot* slot(std::size_t number) const {
    return number >= 1 && number <= count_ ? &slots_[number - 1] : nullptr;
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::vector<std::pair<std::size_t, std::string>> words_;
};

/// The large-mass ratio's bounds: below warn a warning, below kErrorRatio
/// an error.
constexpr double kDefaultWarnRatio = 1e6;
constexpr double kErrorRatio = 1e3;

/// A finding of the mass properties: its severity, kind and sentence.
struct MassFinding {
  Severity level;
  std::string kind;  // mass_ratio, mass_uncounted
  std::string message;
  Place at;  // the point mass's CONM2 for mass_ratio; no line otherwise
};

/// The findings that the mass properties bring: the large-mass ratio
/// (when judge_ratio, for a modal run, and the deck has a point mass that
/// an RBE2 links to the structure) and each thing not counted.
/// point_mass_at is the place of the point mass's CONM2 entry.
std::vector<MassFinding> mass_findings(const MassProperties& properties, bool judge_ratio,
                                       double warn_ratio,
                                       const Place& point_mass_at = {});

class MassCheck final : public model::ValueObserver {
 public:
  /// judge_ratio: the deck is a modal run, whose point mass is judged
  /// against the rest; warn_ratio the ratio below which it is warned of.
  MassCheck(bool judge_ratio, double warn_ratio)
      : judge_ratio_(judge_ratio), warn_ratio_(warn_ratio) {}

  std::span<const std::string_view> observed_entries() const override;
  void begin(std::string_view name, model::PlaceSource& at) override;
  void field(int number, const model::FieldValue& value) override;
  void end() override;
  /// Weighs the model. With findings_to_sink the findings go to the sink
  /// as model findings; otherwise they are only kept, for findings().
  std::uint64_t finish(model::FindingSink& sink) override;

  void findings_to_sink(bool on) { findings_to_sink_ = on; }
  /// Whether finish() has run: the deck was read to its end.
  bool weighed() const { return weighed_; }
  const MassProperties& properties() const { return properties_; }
  const std::vector<MassFinding>& findings() const { return findings_; }
  /// Errors and warnings among the findings.
  std::uint64_t errors_and_warnings() const;

 private:
  bool judge_ratio_;
  double warn_ratio_;
  bool findings_to_sink_ = true;
  bool weighed_ = false;
  MassModel model_;
  std::string_view entry_;  // the entry at hand, as the table names it
  // The first line of the last CONM2: the point mass is the deck's last.
  Place last_conm2_at_;
  ValueFields fields_;
  MassProperties properties_;
  std::vector<MassFinding> findings_;
};

}  // namespace torvex::mass

#endif  // TORVEX_MASS_MASS_CHECK_H_
