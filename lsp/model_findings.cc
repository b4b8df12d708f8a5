#include "lsp/model_findings.h"

#include <cstring>
#include <optional>
#include <set>

#include "checker/check_run.h"
#include "command_line/analysis_type.h"
#include "command_line/deck_checks.h"
#include "command_line/finding_filter.h"
#include "console/including_deck.h"
#include "lsp/text_edits.h"
#include "modal/modal_check.h"
#include "rules/rules.h"
#include "suppressions/suppressions.h"
#include "writers/messages.h"

namespace torvex::lsp {
namespace {

// The writer of the check, behind a FindingFilter (which asks for the
// lines): each finding kept whole, with its file.
class Collector {
 public:
  Collector(const std::string& top, std::vector<Finding>* findings)
      : top_(top), findings_(findings) {}

  void write(const FirstLinkLine&) {}
  void write(const ModelFindingsEnd&) {}
  template <class F>
  void write(const F& f) {
    Finding finding;
    Place at;
    if constexpr (requires { f.at; }) at = f.at;
    finding.file = at.file.empty() ? top_ : normal_path(at.file);
    finding.line = at.line;
    finding.severity = severity_of(f);
    finding.code = std::string(code_of(f));
    append_message(&finding.message, f);
    findings_->push_back(std::move(finding));
  }

 private:
  const std::string& top_;
  std::vector<Finding>* findings_;
};

}  // namespace

ModelFindings check_model(const std::string& top, const Options& options,
                          FileSource* source) {
  ModelFindings result;
  result.files.push_back(top);
  IncludingDeck deck(options.include_search);
  deck.read_from(source);
  std::string reason;
  if (!deck.open(top, &reason)) {
    result.problem = "cannot open '" + top + "': " + reason;
    return result;
  }
  std::optional<Profile> profile = options.type;
  std::string note;
  if (!profile) {
    Profile told;
    if (profile_of_deck(deck.top(), &told, &reason)) {
      profile = told;
    } else if (deck.top().failed()) {
      result.problem =
          "cannot read '" + top + "': " + std::strerror(deck.top().read_error());
      return result;
    } else {
      note = reason.substr(0, reason.rfind("; give --type")) +
             "; the modal report needs --type, so the model checks ran alone";
    }
  }
  Collector collector(top, &result.findings);
  suppressions::DeckSuppressions suppressions(top);
  suppressions.read_from(source);
  FindingFilter<Collector> filter(collector, options, &suppressions);
  CheckState state;
  ReferenceCheck references(profile.value_or(Profile::kFrequencyResponse));
  model::ModelCheck model(top);
  modal::ModalCheck modal(profile.value_or(Profile::kFrequencyResponse),
                          options.thresholds);
  if (profile) model.observe(&modal);
  run_deck_checks(options, profile, deck, filter, state, references, model, note);
  std::set<std::string> seen{top};
  for (const std::string& path : deck.included_paths()) {
    std::string normal = normal_path(path);
    if (seen.insert(normal).second) result.files.push_back(std::move(normal));
  }
  if (deck.failed()) {
    result.problem = "cannot read '" +
                     (deck.failed_file().empty() ? top : deck.failed_file()) +
                     "': " + std::strerror(deck.read_error());
    return result;
  }
  if (state.record_error != 0) {
    result.problem = "cannot keep the lines to report of '" + top +
                     "': " + std::strerror(state.record_error);
    return result;
  }
  std::vector<std::string> included(deck.included_paths().begin(),
                                    deck.included_paths().end());
  write_unused_suppressions(filter, suppressions, included);
  return result;
}

}  // namespace torvex::lsp
