// The case control commands that select a set of the bulk data (MPC = 9,
// LOAD = 5), for the model checks of decks whose set IDs no profile's
// reference checks look up.
#ifndef TORVEX_MODEL_CASE_COMMANDS_H_
#define TORVEX_MODEL_CASE_COMMANDS_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace torvex::model {

struct CaseCommand {
  std::string_view name;  // METHOD; its first four letters at least name it
  /// The ID spaces of model/entries.def whose entries serve it (any entry
  /// that defines there: "" for none).
  std::array<std::string_view, 2> spaces;
  /// What serves it, in a message: "MPC or MPCADD entry".
  std::string_view wanted;
  /// Looked up in every deck, also where a profile's reference checks run
  /// (they look up the others).
  bool every_deck;
  /// The solutions whose runs read it, by number ("101 105 106"); empty:
  /// every solution, and decks that name none.
  std::string_view solutions;
  /// The run goes on without a set nothing serves (a warning, with this
  /// said after the message); empty: the solver stops (an error).
  std::string_view runs_without;
};

/// The commands, in the order of kCaseCommands' indexes.
extern const std::array<CaseCommand, 7> kCaseCommands;

/// The command a case control line's content gives, with its set ID in
/// *id: NAME = n or NAME(DESCRIBERS) = n, any case; -1 for any other line
/// (a set, an = ALL, another command).
int case_command(std::string_view content, std::int64_t* id);

/// The number of the solution a SOL statement's word names: "101" for
/// 101 or SESTATIC; the word itself, in capitals, when it is neither.
std::string_view solution_number(std::string_view word);

/// Whether a command is read by the run of solution (a number, or empty
/// when the deck names none).
bool read_by_solution(const CaseCommand& command, std::string_view solution);

}  // namespace torvex::model

#endif  // TORVEX_MODEL_CASE_COMMANDS_H_
