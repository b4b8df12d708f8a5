// The command line: options and decks.
#ifndef TORVEX_COMMAND_LINE_OPTIONS_H_
#define TORVEX_COMMAND_LINE_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/findings.h"
#include "checker/profiles.h"
#include "console/include_names.h"
#include "modal/modal_check.h"

namespace torvex {

enum class Format { kText, kGcc, kJson, kSarif };

struct Options {
  /// The profile for every deck; without it each deck's SOL decides.
  std::optional<Profile> type;
  Format format = Format::kText;
  /// Decks checked at once; 0 until chosen (then the processors' count).
  unsigned jobs = 0;
  std::vector<std::string> decks;
  /// INCLUDE statements followed (--no-include: the named file alone).
  bool follow_includes = true;
  /// --include-dir and --symbol.
  IncludeSearch include_search;
  /// Set IDs looked up checked against the bulk data (--no-references:
  /// the report alone).
  bool check_references = true;
  /// Every entry of the bulk data checked: fields, references, duplicates,
  /// sections (--no-model: left out).
  bool check_model = true;
  /// The rules of thumb of the modal-run checks (--modes-factor,
  /// --band-points, --steps-per-period, --max-damping).
  modal::Thresholds thresholds;
  /// Only the mass properties of each deck are written (--mass).
  bool mass_only = false;
  /// The mass properties follow the model findings (--with-mass).
  bool with_mass = false;
  /// The large-mass ratio below which a modal run's point mass is warned
  /// of (--mass-ratio).
  double mass_ratio = 1e6;
  /// --select and --ignore: codes or code prefixes as given, checked.
  std::vector<std::string> select, ignore;
  /// --fail-on: the least severity whose findings give exit status 3.
  Severity fail_on = Severity::kWarning;
  /// The configuration file for every deck (--config); without it each
  /// deck's own torvex.toml, if any.
  std::string config_file;
  /// The settings in force for each deck are written, no deck checked
  /// (--show-settings).
  bool show_settings = false;
  /// No progress line on a terminal (--quiet).
  bool quiet = false;
  /// The long names of the options the command line gave, which win over
  /// a configuration file's settings.
  std::vector<std::string> given;
  /// --lsp: the language server, on standard input and output.
  bool lsp = false;
  /// --explain: the rule whose text is asked for.
  std::string explain;
};

enum class Request { kCheck, kHelp, kVersion, kExplain, kLsp, kUsageError };

/// Reads the arguments with getopt_long: --type/-t, --format/-f,
/// --jobs/-j, --no-include, --include-dir/-I, --symbol, --no-references,
/// --no-model, --modes-factor, --band-points, --steps-per-period,
/// --max-damping, --mass, --with-mass, --mass-ratio, --select, --ignore,
/// --fail-on, --explain, --lsp, --help/-h,
/// --version/-V; "--" ends the options. On a usage
/// error writes one line that says what is wrong to standard error.
Request parse_options(int argc, char** argv, Options* options);

/// Applies a setting that takes a value, by its long option's name
/// (include-dir, symbol, modes-factor, band-points, steps-per-period,
/// max-damping, mass-ratio), with value as the command line would give it.
/// False, with *problem saying what the setting takes, when value is not
/// such; a name that is none of these is false too.
bool apply_setting(std::string_view name, const std::string& value, Options* options,
                   std::string* problem);

/// The text of --help.
extern const char kHelpText[];

}  // namespace torvex

#endif  // TORVEX_COMMAND_LINE_OPTIONS_H_
