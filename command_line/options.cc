#include "command_line/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rules/rules.h"

namespace torvex {

const char kHelpText[] =
    "Usage: torvex                                  ask for the analysis type and one "
    "deck\n"
    "       torvex [OPTION]... DECK...              check each deck, no questions asked\n"
    "       torvex --explain CODE                   what a rule finds and how to fix it\n"
    "       torvex --lsp                            a language server for editors\n"
    "A DECK of - is standard input, read once (zcat wing.nas.gz | torvex -t frf -).\n"
    "\n"
    "Checks solver input decks before a modal frequency-response (SOL 111,\n"
    "SOL SEMFREQ) or modal transient (SOL 112, SOL SEMTRAN) run: the point-mass\n"
    "node, its rigid link and constraints, the loads, the eigenvalue count, the\n"
    "time step, and the required keywords. Then, unless --no-references, every\n"
    "set ID that case control (METHOD, FREQUENCY, TSTEP, DLOAD, SDAMPING, SPC)\n"
    "or a load or constraint entry looks up must name an entry of the bulk data.\n"
    "Then, unless --no-model, every bulk data entry is checked: each field's form,\n"
    "each ID it looks up (grid points, elements, properties, materials,\n"
    "coordinate systems, sets), each ID defined twice, and the deck's sections;\n"
    "and each subcase of a modal deck: its modes against the excitation, the\n"
    "rigid-body mode and set-up of the point mass, its damping, the frequency\n"
    "resolution, its load tables, its time step and duration, and degrees of\n"
    "freedom in two exclusive sets. A deck of another solution (SOL 101, 103,\n"
    "...) gets the entry checks alone. With --mass or --with-mass, the model's\n"
    "mass properties from the same reading, and a modal run's point mass\n"
    "against the rest of the model.\n"
    "\n"
    "Options:\n"
    "  -t, --type=TYPE      frf (or 1) or transient (or 2) for every deck; without it\n"
    "                       each deck's SOL statement, before CEND, decides\n"
    "  -f, --format=FORMAT  text: the report, as the dialogue writes it (default)\n"
    "                       gcc:  DECK:LINE: error: MESSAGE, errors and warnings\n"
    "                       json: one JSON object per finding and a summary per deck\n"
    "                       sarif: one SARIF 2.1.0 log for all the decks\n"
    "                       Each finding has its rule's code: [CODE] after the\n"
    "                       message (text, gcc), \"code\" (json), ruleId (sarif)\n"
    "  -j, --jobs=N         check N decks at once (default: the number of processors);\n"
    "                       the output is in the order of the decks all the same;\n"
    "                       with twice as many jobs as decks checked at once, each\n"
    "                       deck's model checks run on a thread of their own\n"
    "      --no-include     check each named file alone; INCLUDE statements are\n"
    "                       otherwise followed, each file read in their place\n"
    "  -I, --include-dir=DIR  look for included files in DIR too (repeatable)\n"
    "      --symbol=SYMBOL=DIR  an include name SYMBOL:rest means DIR/rest\n"
    "                       (repeatable)\n"
    "      --no-references  set IDs looked up by case control and the dynamic\n"
    "                       loads are not checked\n"
    "      --no-model       the bulk data entries and the modal subcases are not\n"
    "                       checked\n"
    "      --modes-factor=X  modes wanted up to X times the highest excitation\n"
    "                       frequency (default 2)\n"
    "      --band-points=N  excitation frequencies wanted in a resonance's\n"
    "                       half-power band (default 3)\n"
    "      --steps-per-period=N  time steps wanted per period of the highest\n"
    "                       mode (default 10)\n"
    "      --max-damping=Z  the most modal damping taken as plausible, a fraction\n"
    "                       of critical above 0 and at most 1 (default 0.2)\n"
    "      --mass           write only the mass properties of each deck: total\n"
    "                       mass, centre of gravity, inertia, mass by element\n"
    "                       family, the point mass apart, what was not counted\n"
    "      --with-mass      the report as usual, with the mass properties after\n"
    "                       the model findings (json: in the summary)\n"
    "      --mass-ratio=R   a modal run's point mass, linked by an RBE2, under R\n"
    "                       times the rest of the model is a warning (default\n"
    "                       1e6; from 1000, under which it is an error, to 1e15)\n"
    "      --config=FILE    the settings of FILE for every deck, in place of each\n"
    "                       deck's torvex.toml\n"
    "      --show-settings  write each deck's settings and where each came from\n"
    "                       (default, a file's line, the command line); check none\n"
    "      --quiet          no progress line on a terminal\n"
    "      --select=CODES   write only the findings of these rules: a comma list\n"
    "                       of codes or prefixes (M, E1, U001,R009)\n"
    "      --ignore=CODES   leave out the findings of these rules\n"
    "      --fail-on=SEVERITY  error, warning (default) or note: the least\n"
    "                       severity of a finding written that gives status 3\n"
    "      --explain=CODE   what the rule finds, why it matters to the run, an\n"
    "                       example and how to fix it\n"
    "      --lsp            serve an editor as a language server on standard input\n"
    "                       and output: findings as the deck is edited, go to\n"
    "                       definition, references, hover, outline; no deck given\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "  --                   end of the options: every later argument is a deck\n"
    "\n"
    "An include name is found as written when absolute; a relative one in the\n"
    "folder of the file that includes it, then the top deck's folder, then each\n"
    "--include-dir in order. / and \\ both separate folders; $NAME and ${NAME}\n"
    "take the environment variable's value.\n"
    "\n"
    "In a deck, \"$ torvex: ignore CODE[,CODE]\" at the end of an entry's line\n"
    "suppresses those codes for the entry (on a comment line of its own: for\n"
    "the next entry); \"$ torvex: ignore-file CODE\" for the file it stands in.\n"
    "One that suppressed nothing is a note (N010).\n"
    "\n"
    "Settings also come from torvex.toml, the first in the deck's folder or a\n"
    "folder above it, up to the root of a version-controlled tree (a folder\n"
    "with .git, .hg or .svn): include-dirs, symbols, select, ignore, fail-on,\n"
    "modes-factor, band-points, steps-per-period, max-damping, mass-ratio, and\n"
    "[[overrides]] with files = [\"PATTERN\", ...] for the decks they match.\n"
    "An option given on the command line wins over the file.\n"
    "\n"
    "On a terminal, a run longer than half a second shows one progress line on\n"
    "standard error, erased at the end; never in a pipe or a file.\n"
    "\n"
    "Exit status: 0 every deck checked, no finding written of --fail-on's\n"
    "severity or above (default: no error or warning); 3 a deck has one, a\n"
    "reference that does not hold included (with --mass: the large-mass ratio,\n"
    "or something not counted); 2 bad usage (a threshold out of its range too,\n"
    "a code no rule has, --with-mass with --no-model, a configuration file that\n"
    "cannot be read, is malformed, or has an unknown key or a bad value), or\n"
    "(with --no-model) a deck whose analysis type could not be told; 1 a deck\n"
    "(or a file it includes) could not be opened or read, output could not be\n"
    "written, or the temporary folder could not keep the lines to report.\n"
    "With several decks, the first of 1, 2, 3, 0 that applies. With --lsp: 0\n"
    "after a shutdown request, 1 when the server ends without one, 2 for --lsp\n"
    "with a deck or another option.\n";

namespace {

bool parse_type(std::string_view value, Options* options) {
  if (value == "frf" || value == "1") {
    options->type = Profile::kFrequencyResponse;
  } else if (value == "transient" || value == "2") {
    options->type = Profile::kModalTransient;
  } else {
    return false;
  }
  return true;
}

bool parse_format(std::string_view value, Options* options) {
  if (value == "text") {
    options->format = Format::kText;
  } else if (value == "gcc") {
    options->format = Format::kGcc;
  } else if (value == "json") {
    options->format = Format::kJson;
  } else if (value == "sarif") {
    options->format = Format::kSarif;
  } else {
    return false;
  }
  return true;
}

bool parse_jobs(std::string_view value, Options* options) {
  unsigned jobs = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  if (error != std::errc() || end != value.data() + value.size()) return false;
  if (jobs < 1 || jobs > 1024) return false;
  options->jobs = jobs;
  return true;
}

// Long options without a short form.
constexpr int kNoInclude = 256;
constexpr int kSymbol = 257;
constexpr int kNoReferences = 258;
constexpr int kNoModel = 259;
constexpr int kModesFactor = 260;
constexpr int kBandPoints = 261;
constexpr int kStepsPerPeriod = 262;
constexpr int kMaxDamping = 263;
constexpr int kMass = 264;
constexpr int kMassRatio = 265;
constexpr int kWithMass = 266;
constexpr int kSelect = 267;
constexpr int kIgnore = 268;
constexpr int kFailOn = 269;
constexpr int kExplain = 270;
constexpr int kConfig = 271;
constexpr int kShowSettings = 272;
constexpr int kQuiet = 273;
constexpr int kLsp = 274;

// A comma list of codes or code prefixes, each known to the catalogue;
// small letters are taken as capitals. False names the first unknown one
// in *bad.
bool parse_selectors(std::string_view value, std::vector<std::string>* out,
                     std::string* bad) {
  for (;;) {
    const std::size_t comma = value.find(',');
    std::string item(value.substr(0, comma));
    for (char& c : item)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!rules::known_selector(item)) {
      *bad = item;
      return false;
    }
    out->push_back(std::move(item));
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

bool parse_fail_on(std::string_view value, Options* options) {
  if (value == "error") {
    options->fail_on = Severity::kError;
  } else if (value == "warning") {
    options->fail_on = Severity::kWarning;
  } else if (value == "note") {
    options->fail_on = Severity::kNote;
  } else {
    return false;
  }
  return true;
}

// A threshold: a finite number above 0 (and at most most).
bool parse_threshold(const char* value, double most, double* out) {
  char* end = nullptr;
  const double number = std::strtod(value, &end);
  if (end == value || *end != '\0' || !(number > 0) || !(number <= most)) return false;
  *out = number;
  return true;
}

bool parse_symbol(std::string_view value, Options* options) {
  std::size_t equals = value.find('=');
  if (equals == 0 || equals == std::string_view::npos || equals + 1 == value.size()) {
    return false;
  }
  options->include_search.symbols.emplace_back(value.substr(0, equals),
                                               value.substr(equals + 1));
  return true;
}

// The long name of an option that getopt_long returned; null for none.
const char* name_of(int option, const struct option* options) {
  for (; options->name != nullptr; ++options) {
    if (options->val == option) return options->name;
  }
  return nullptr;
}

Request usage_error(const char* what, const char* value) {
  std::fprintf(stderr, "torvex: %s%s\nTry 'torvex --help' for more information.\n", what,
               value);
  return Request::kUsageError;
}

}  // namespace

bool apply_setting(std::string_view name, const std::string& value, Options* options,
                   std::string* problem) {
  const char* text = value.c_str();
  modal::Thresholds& thresholds = options->thresholds;
  if (name == "include-dir") {
    options->include_search.folders.push_back(value);
    return true;
  }
  if (name == "symbol") {
    if (parse_symbol(value, options)) return true;
    *problem = "symbol takes SYMBOL=DIR, not " + value;
  } else if (name == "modes-factor") {
    if (parse_threshold(text, 1e6, &thresholds.modes_factor)) return true;
    *problem = "modes-factor takes a number above 0, not " + value;
  } else if (name == "band-points") {
    if (parse_threshold(text, 1e6, &thresholds.band_points)) return true;
    *problem = "band-points takes a number above 0, not " + value;
  } else if (name == "steps-per-period") {
    if (parse_threshold(text, 1e6, &thresholds.steps_per_period)) return true;
    *problem = "steps-per-period takes a number above 0, not " + value;
  } else if (name == "max-damping") {
    if (parse_threshold(text, 1, &thresholds.max_damping)) return true;
    *problem = "max-damping takes a number above 0 and at most 1, not " + value;
  } else if (name == "mass-ratio") {
    // Below 1000 the ratio is an error whatever this says.
    double ratio = 0;
    if (parse_threshold(text, 1e15, &ratio) && ratio >= 1000) {
      options->mass_ratio = ratio;
      return true;
    }
    *problem = "mass-ratio takes a number from 1000 to 1e15, not " + value;
  } else if (name == "fail-on") {
    if (parse_fail_on(value, options)) return true;
    *problem = "fail-on takes error, warning or note, not " + value;
  } else if (name == "select" || name == "ignore") {
    std::string bad;
    if (parse_selectors(value, name == "select" ? &options->select : &options->ignore,
                        &bad)) {
      return true;
    }
    *problem = std::string(name) + ": no rule has the code " + bad;
  } else {
    *problem = std::string(name) + " is not a setting";
  }
  return false;
}

Request parse_options(int argc, char** argv, Options* options) {
  static const option kLongOptions[] = {
      {"type", required_argument, nullptr, 't'},
      {"format", required_argument, nullptr, 'f'},
      {"jobs", required_argument, nullptr, 'j'},
      {"no-include", no_argument, nullptr, kNoInclude},
      {"include-dir", required_argument, nullptr, 'I'},
      {"symbol", required_argument, nullptr, kSymbol},
      {"no-references", no_argument, nullptr, kNoReferences},
      {"no-model", no_argument, nullptr, kNoModel},
      {"modes-factor", required_argument, nullptr, kModesFactor},
      {"band-points", required_argument, nullptr, kBandPoints},
      {"steps-per-period", required_argument, nullptr, kStepsPerPeriod},
      {"max-damping", required_argument, nullptr, kMaxDamping},
      {"mass", no_argument, nullptr, kMass},
      {"mass-ratio", required_argument, nullptr, kMassRatio},
      {"with-mass", no_argument, nullptr, kWithMass},
      {"config", required_argument, nullptr, kConfig},
      {"show-settings", no_argument, nullptr, kShowSettings},
      {"quiet", no_argument, nullptr, kQuiet},
      {"select", required_argument, nullptr, kSelect},
      {"ignore", required_argument, nullptr, kIgnore},
      {"fail-on", required_argument, nullptr, kFailOn},
      {"explain", required_argument, nullptr, kExplain},
      {"lsp", no_argument, nullptr, kLsp},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  // Messages of our own (opterr 0, ':' first): getopt would name the
  // program by the path it was started with.
  opterr = 0;
  optind = 1;
  for (;;) {
    int option = getopt_long(argc, argv, ":t:f:j:I:hV", kLongOptions, nullptr);
    if (option == -1) break;
    if (const char* name = name_of(option, kLongOptions))
      options->given.emplace_back(name);
    switch (option) {
      case 't':
        if (!parse_type(optarg, options)) {
          return usage_error("--type takes frf, transient, 1 or 2, not ", optarg);
        }
        break;
      case 'f':
        if (!parse_format(optarg, options)) {
          return usage_error("--format takes text, gcc, json or sarif, not ", optarg);
        }
        break;
      case 'j':
        if (!parse_jobs(optarg, options)) {
          return usage_error("--jobs takes a whole number from 1 to 1024, not ", optarg);
        }
        break;
      case kNoInclude:
        options->follow_includes = false;
        break;
      case kNoReferences:
        options->check_references = false;
        break;
      case kNoModel:
        options->check_model = false;
        break;
      case kModesFactor:
      case kBandPoints:
      case kStepsPerPeriod:
      case kMaxDamping:
      case kMassRatio:
      case kSymbol:
      case 'I': {
        std::string problem;
        if (!apply_setting(name_of(option, kLongOptions), optarg, options, &problem)) {
          return usage_error("--", problem.c_str());
        }
        break;
      }
      case kConfig:
        options->config_file = optarg;
        break;
      case kShowSettings:
        options->show_settings = true;
        break;
      case kQuiet:
        options->quiet = true;
        break;
      case kLsp:
        options->lsp = true;
        break;
      case kMass:
        options->mass_only = true;
        break;
      case kWithMass:
        options->with_mass = true;
        break;
      case kSelect:
      case kIgnore: {
        std::string bad;
        if (!parse_selectors(
                optarg, option == kSelect ? &options->select : &options->ignore, &bad)) {
          if (bad.empty()) {
            return usage_error(option == kSelect
                                   ? "--select takes codes apart by commas, not "
                                   : "--ignore takes codes apart by commas, not ",
                               optarg);
          }
          return usage_error(option == kSelect ? "--select: no rule has the code "
                                               : "--ignore: no rule has the code ",
                             bad.c_str());
        }
        break;
      }
      case kFailOn:
        if (!parse_fail_on(optarg, options)) {
          return usage_error("--fail-on takes error, warning or note, not ", optarg);
        }
        break;
      case kExplain: {
        std::string code(optarg);
        for (char& c : code)
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (rules::find(code) == nullptr) {
          return usage_error("--explain: no rule has the code ", optarg);
        }
        options->explain = code;
        return Request::kExplain;
      }
      case 'h':
        return Request::kHelp;
      case 'V':
        return Request::kVersion;
      case ':':
        return usage_error("this option needs a value: ", argv[optind - 1]);
      default: {
        // An unknown short option is optopt; a long one is the argument.
        const char* word = optopt != 0 ? nullptr : argv[optind - 1];
        if (word != nullptr) return usage_error("unknown option ", word);
        char letter[3] = {'-', static_cast<char>(optopt), '\0'};
        return usage_error("unknown option ", letter);
      }
    }
  }
  if (options->with_mass && !options->check_model && !options->mass_only) {
    return usage_error("--with-mass needs the model checks, which --no-model leaves out",
                       "");
  }
  for (int i = optind; i < argc; ++i) options->decks.emplace_back(argv[i]);
  if (options->lsp) {
    // The editor sends the decks; every setting comes from each deck's
    // torvex.toml.
    if (!options->decks.empty() || options->given.size() > 1) {
      return usage_error("--lsp takes no deck and no other option", "");
    }
    return Request::kLsp;
  }
  if (options->decks.empty()) return usage_error("no deck given", "");
  return Request::kCheck;
}

}  // namespace torvex
