// The steps of checking one deck that the command line and the language
// server share: the check run (or, for a deck of another solution, the
// model checks alone), and the notes of the deck's suppressions that
// suppressed nothing.
#ifndef TORVEX_COMMAND_LINE_DECK_CHECKS_H_
#define TORVEX_COMMAND_LINE_DECK_CHECKS_H_

#include <optional>
#include <string>
#include <vector>

#include "checker/check_run.h"
#include "checker/findings.h"
#include "command_line/options.h"
#include "model/model_check.h"
#include "rules/rules.h"
#include "suppressions/suppressions.h"

namespace torvex {

/// The checks of a deck into writer: with a profile, the report with the
/// reference checks and the model checks unless options leave them out;
/// without one, a note saying why (note) and the model checks alone.
template <class Writer, class DeckType>
void run_deck_checks(const Options& options, const std::optional<Profile>& profile,
                     DeckType& deck, Writer& writer, CheckState& state,
                     ReferenceCheck& references, model::ModelCheck& model,
                     const std::string& note) {
  if (!profile) {
    ModelFinding finding;
    finding.level = Severity::kNote;
    finding.code = rules::codes::N006;
    finding.kind = "no_report";
    finding.message = note;
    writer.write(finding);
    model.look_up_set_ids(true);
    model_run(deck, writer, model);
    return;
  }
  check_run(*profile, deck, writer, state,
            options.check_references ? &references : nullptr,
            options.check_model ? &model : nullptr);
}

/// A note (N010) into writer for each suppression of the deck that
/// suppressed nothing; included names the files the deck included.
template <class Writer>
void write_unused_suppressions(Writer& writer,
                               suppressions::DeckSuppressions& suppressions,
                               const std::vector<std::string>& included) {
  for (const suppressions::Unused& unused : suppressions.unused(included)) {
    ModelFinding finding;
    finding.level = Severity::kNote;
    finding.code = rules::codes::N010;
    finding.kind = rules::find(finding.code)->kind;
    finding.at = unused.at;
    finding.message = unused.message;
    writer.write(finding);
  }
}

}  // namespace torvex

#endif  // TORVEX_COMMAND_LINE_DECK_CHECKS_H_
