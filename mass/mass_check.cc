#include "mass/mass_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/field_forms.h"
#include "rules/rules.h"

namespace torvex::mass {
namespace {

// A figure of a message: digits enough that a ratio just under a bound
// does not read as the bound.
std::string shown(double value, int digits = 6) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

}  // namespace

std::string_view StringFields::text(std::size_t number) const {
  return number >= 1 && number <= fields_.size() ? model::trimmed(fields_[number - 1])
                                                 : std::string_view();
}

std::optional<std::int64_t> StringFields::integer(std::size_t number) const {
  const std::string_view value = text(number);
  if (model::form_of(value) != model::Form::kInteger) return std::nullopt;
  return model::integer_value(value);
}

std::optional<double> StringFields::real(std::size_t number) const {
  const std::string_view value = text(number);
  switch (model::form_of(value)) {
    case model::Form::kReal:
      return model::real_value(value);
    case model::Form::kInteger:
      return static_cast<double>(model::integer_value(value));
    default:
      return std::nullopt;
  }
}

void ValueFields::clear() {
  for (std::size_t i = 0; i < count_; ++i) slots_[i] = Slot{};
  count_ = 0;
  words_.clear();
}

void ValueFields::set(int number, const model::FieldValue& value) {
  if (number < 1) return;
  const auto at = static_cast<std::size_t>(number);
  if (slots_.size() < at) slots_.resize(at);
  count_ = std::max(count_, at);
  Slot& slot = slots_[at - 1];
  slot.form = value.form;
  if (value.form == model::Form::kInteger) {
    slot.integer = value.integer;
  } else if (value.form == model::Form::kReal) {
    slot.real = model::real_value(value.text);
  } else if (value.form == model::Form::kWord) {
    words_.emplace_back(at, std::string(value.text));
  }
}

std::optional<std::int64_t> ValueFields::integer(std::size_t number) const {
  const Slot* s = slot(number);
  if (s == nullptr || s->form != model::Form::kInteger) return std::nullopt;
  return s->integer;
}

std::optional<double> ValueFields::real(std::size_t number) const {
  const Slot* s = slot(number);
  if (s == nullptr) return std::nullopt;
  if (s->form == model::Form::kReal) return s->real;
  if (s->form == model::Form::kInteger) return static_cast<double>(s->integer);
  return std::nullopt;
}

std::string_view ValueFields::text(std::size_t number) const {
  for (const auto& [at, word] : words_) {
    if (at == number) return word;
  }
  return {};
}

bool ValueFields::blank(std::size_t number) const {
  const Slot* s = slot(number);
  return s == nullptr || s->form == model::Form::kBlank;
}

std::vector<MassFinding> mass_findings(const MassProperties& p, bool judge_ratio,
                                       double warn_ratio, const Place& point_mass_at) {
  std::vector<MassFinding> findings;
  if (judge_ratio && p.has_point_mass && p.point_mass_linked && p.rest > 0) {
    // The masses as the solver weighs them (the ratio is the same).
    const double ratio = p.point_mass / p.rest;
    const std::string what =
        "the point mass (CONM2 " + std::to_string(p.point_mass_element) +
        " at grid point " + std::to_string(p.point_mass_grid) + ", mass " +
        shown(p.wtmass * p.point_mass) + ") is " + shown(ratio) +
        " times the mass of the rest of the model (" + shown(p.wtmass * p.rest) + ")";
    if (ratio < kErrorRatio) {
      findings.push_back({Severity::kError, "mass_ratio",
                          what + ": below " + shown(kErrorRatio) +
                              ", the large-mass method does not give the base motion (a "
                              "relative error of about " +
                              shown(1 / ratio, 2) + ")",
                          point_mass_at});
    } else if (ratio < warn_ratio) {
      findings.push_back({Severity::kWarning, "mass_ratio",
                          what + ": below " + shown(warn_ratio) +
                              ", the base motion is off by a relative error of about " +
                              shown(1 / ratio, 2),
                          point_mass_at});
    }
  }
  for (const Uncounted& u : p.uncounted) {
    std::string message = "mass properties: " + u.what + " (" + std::to_string(u.count) +
                          (u.count == 1 ? " entry" : " entries");
    for (std::size_t i = 0; i < u.examples.size(); ++i) {
      message += i == 0 ? ": " : ", ";
      message += u.examples[i];
    }
    if (u.more_examples) message += " and others";
    findings.push_back({Severity::kWarning, "mass_uncounted", message + ")", {}});
  }
  return findings;
}

std::span<const std::string_view> MassCheck::observed_entries() const {
  return MassModel::entries();
}

void MassCheck::begin(std::string_view name, model::PlaceSource& at) {
  entry_ = name;
  if (name == "CONM2") last_conm2_at_ = at.place();
  fields_.clear();
}

void MassCheck::field(int number, const model::FieldValue& value) {
  fields_.set(number, value);
}

void MassCheck::end() { model_.entry(entry_, fields_); }

std::uint64_t MassCheck::finish(model::FindingSink& sink) {
  properties_ = model_.compute();
  weighed_ = true;
  findings_ = mass_findings(properties_, judge_ratio_, warn_ratio_, last_conm2_at_);
  if (!findings_to_sink_) return 0;
  for (const MassFinding& f : findings_) {
    ModelFinding finding;
    finding.level = f.level;
    finding.kind = f.kind;
    // The rule of the mass properties' kind: one rule a kind.
    const rules::Rule* rule = rules::find_by_kind(f.kind);
    if (rule != nullptr) finding.code = rule->code;
    finding.message = f.message;
    finding.at = f.at;
    if (f.at.line > 0) finding.entry = "CONM2";
    sink.found(finding);
  }
  return errors_and_warnings();
}

std::uint64_t MassCheck::errors_and_warnings() const {
  std::uint64_t count = 0;
  for (const MassFinding& f : findings_) count += f.level != Severity::kNote;
  return count;
}

}  // namespace torvex::mass
