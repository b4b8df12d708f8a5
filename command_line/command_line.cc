#include "command_line/command_line.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "checker/check_run.h"
#include "command_line/analysis_type.h"
#include "command_line/deck_checks.h"
#include "command_line/finding_filter.h"
#include "command_line/options.h"
#include "command_line/ordered_output.h"
#include "command_line/progress_line.h"
#include "console/deck.h"
#include "console/file_access.h"
#include "console/including_deck.h"
#include "console/output.h"
#include "lsp/server.h"
#include "mass/mass_check.h"
#include "rules/rules.h"
#include "settings/deck_settings.h"
#include "suppressions/suppressions.h"
#include "writers/gcc_writer.h"
#include "writers/json_writer.h"
#include "writers/mass_writer.h"
#include "writers/sarif_writer.h"
#include "writers/text_writer.h"

#ifndef TORVEX_VERSION
#define TORVEX_VERSION "unknown"
#endif

namespace torvex {
namespace {

// Bytes that decks waiting for their turn may hold, per job: with the
// deck reader's block (1 MiB), the record of lines to report (2 MiB) and
// the output buffer, a job stays near 6 MiB, and under 8 MiB with a few
// included files open.
constexpr std::size_t kHeldBytesPerJob = 3u << 20;

// A deck's settings (its own after its configuration file), the decks of
// the command line, and the output of all.
struct Run {
  const Options& options;
  const std::vector<std::string>& decks;
  OrderedOutput& output;
  /// --format sarif: each deck's results, written as one log at the end.
  std::vector<std::string>* sarif_results;
  /// Each deck's model checks run on a thread of their own: --jobs leaves
  /// a processor for it.
  bool model_thread = false;
};

void say(Run& run, std::size_t index, const std::string& message) {
  run.output.write(index, true, "torvex: " + message + "\n");
}

// Standard error of one deck, for the text writer.
class DeckMessages : public MessageSink {
 public:
  DeckMessages(OrderedOutput& output, std::size_t index)
      : output_(output), index_(index) {}
  void message(std::string_view line) override { output_.write(index_, true, line); }

 private:
  OrderedOutput& output_;
  std::size_t index_;
};

// The deck reader of a job: the top file alone, or the deck as the solver
// reads it, INCLUDE statements followed.
struct Readers {
  explicit Readers(const Options& options)
      : follow_includes(options.follow_includes), search(options.include_search) {
    if (options.follow_includes) {
      including = std::make_unique<IncludingDeck>(options.include_search);
    } else {
      plain = std::make_unique<Deck>();
    }
  }
  Deck& top() { return including ? including->top() : *plain; }
  void count_bytes_into(std::atomic<std::uint64_t>* counter) {
    if (including) including->count_bytes_into(counter);
    if (plain) plain->count_bytes_into(counter);
  }
  // What the readers were made for: a deck with other settings needs its
  // own.
  bool serve(const Options& options) const {
    return follow_includes == options.follow_includes && search == options.include_search;
  }
  bool follow_includes;
  IncludeSearch search;
  std::unique_ptr<Deck> plain;
  std::unique_ptr<IncludingDeck> including;
};

bool read_whole(const Deck&) { return true; }
bool read_whole(const IncludingDeck& deck) { return deck.read_whole(); }
std::string failed_file(const Deck&, const std::string& name) { return name; }
std::string failed_file(const IncludingDeck& deck, const std::string& name) {
  return deck.failed_file().empty() ? name : deck.failed_file();
}

// Findings of the model checks that --mass leaves unsaid.
class NoFindings final : public model::FindingSink {
 public:
  void found(const ModelFinding&) override {}
};

// --mass: the deck read once by the model checks, which hand the entries
// that weigh to the mass properties; only those are written. A modal
// run's point mass (profile given) is judged against the rest.
template <class DeckType>
int weigh_open_deck(Run& run, std::size_t index, bool modal_run, DeckType& deck) {
  const std::string& name = run.decks[index];
  model::ModelCheck model(name);
  mass::MassCheck mass(modal_run, run.options.mass_ratio);
  mass.findings_to_sink(false);
  model.observe_values(&mass);
  model.values_only(true);
  model.place_each_entry(false);
  model.own_thread(run.model_thread);
  deck.count_lines(true);
  ModelFeed<DeckType> feed(deck, model);
  std::string_view line;
  auto include_failures = [&] {
    if constexpr (requires(FailedInclude * failed) { deck.take_failure(failed); }) {
      FailedInclude failed;
      while (deck.take_failure(&failed)) {
        say(run, index,
            (failed.at.file.empty() ? name : std::string(failed.at.file)) + ":" +
                std::to_string(failed.at.line) + ": cannot include '" +
                std::string(failed.name) + "': " + std::string(failed.reason));
      }
    }
  };
  while (deck.next_line(&line)) {
    include_failures();
    if (deck.line_starts_physical_line()) feed.read(line);
  }
  include_failures();
  feed.finish(!deck.failed());
  if (deck.failed()) {
    say(run, index,
        "cannot read '" + failed_file(deck, name) +
            "': " + std::strerror(deck.read_error()));
    return kStatusUnreadable;
  }
  model.end_first_reading(read_whole(deck), {});
  NoFindings none;
  model.finish(none, false);
  // The findings chosen: a mass finding has no line, so only a file's
  // suppressions name it.
  suppressions::DeckSuppressions suppressions(name);
  suppressions.read_only_where(
      [&model](std::string_view file) { return model.may_hold_marks(file); });
  std::vector<mass::MassFinding> findings;
  std::uint64_t failing = 0;
  for (const mass::MassFinding& f : mass.findings()) {
    const std::string_view code = mass_code(f);
    if (!run.options.select.empty() && !rules::matches(code, run.options.select))
      continue;
    if (rules::matches(code, run.options.ignore) || suppressions.suppresses(code, {}))
      continue;
    if (f.level >= run.options.fail_on) ++failing;
    findings.push_back(f);
  }
  OrderedOutput::Stream stream(run.output, index);
  {
    Output out(&stream);
    switch (run.options.format) {
      case Format::kText:
        if (run.decks.size() > 1) {
          out.put("==> ");
          out.put(name);
          out.put(" <==\n");
        }
        write_mass_text(out, mass.properties(), findings);
        break;
      case Format::kGcc:
        for (const mass::MassFinding& f : findings) {
          // The large-mass ratio stands at the point mass's CONM2.
          out.put(f.at.file.empty() ? std::string_view(name) : f.at.file);
          if (f.at.line > 0) {
            out.put(":");
            out.put(std::to_string(f.at.line));
          }
          out.put(f.level == Severity::kError ? ": error: " : ": warning: ");
          out.put(f.message);
          out.put(" [");
          out.put(mass_code(f));
          out.put("]\n");
        }
        break;
      case Format::kJson:
        out.put(mass_json_line(name, mass.properties(), findings));
        break;
      case Format::kSarif: {
        SarifWriter writer(name, false);
        for (const mass::MassFinding& f : findings) {
          ModelFinding finding;
          finding.level = f.level;
          finding.code = mass_code(f);
          finding.kind = f.kind;
          finding.message = f.message;
          writer.write(finding);
        }
        (*run.sarif_results)[index] = writer.results_json();
        break;
      }
    }
    out.flush();
    if (out.failed()) return kStatusUnreadable;
  }
  if (!read_whole(deck)) return kStatusUnreadable;
  return failing > 0 ? kStatusFindings : kStatusClean;
}

// Checks the open deck index in the chosen format; returns its status.
// Without a profile only the model checks run, and note says why.
template <class DeckType>
int check_open_deck(Run& run, std::size_t index, std::optional<Profile> profile,
                    DeckType& deck, const std::string& note = {}) {
  if (run.options.mass_only)
    return weigh_open_deck(run, index, profile.has_value(), deck);
  const std::string& name = run.decks[index];
  OrderedOutput::Stream stream(run.output, index);
  CheckState state;
  ReferenceCheck references(profile.value_or(Profile::kFrequencyResponse));
  model::ModelCheck model(name);
  model.own_thread(run.model_thread);
  // The modal-run checks read what the model checks hand them, for a deck
  // of a modal run.
  modal::ModalCheck modal(profile.value_or(Profile::kFrequencyResponse),
                          run.options.thresholds);
  if (profile) model.observe(&modal);
  // The mass properties, when asked for, from the same reading.
  mass::MassCheck mass(profile.has_value(), run.options.mass_ratio);
  if (run.options.with_mass) model.observe_values(&mass);
  // The deck's suppressions, read as findings point into its files: once
  // the model checks have read the deck, only the files they saw the
  // mark in.
  suppressions::DeckSuppressions suppressions(name);
  suppressions.read_only_where(
      [&model](std::string_view file) { return model.may_hold_marks(file); });
  std::uint64_t failing = 0;
  // The check through the filter of the findings chosen; then the
  // suppressions that suppressed nothing.
  auto checked = [&](auto& writer) {
    FindingFilter filter(writer, run.options, &suppressions);
    filter.hold_while([&model] { return model.reading_lines(); });
    run_deck_checks(run.options, profile, deck, filter, state, references, model, note);
    filter.release();
    if (!deck.failed() && state.record_error == 0) {
      std::vector<std::string> included;
      if constexpr (requires { deck.included_paths(); }) {
        included.assign(deck.included_paths().begin(), deck.included_paths().end());
      }
      write_unused_suppressions(filter, suppressions, included);
    }
    failing = filter.failing();
  };
  {
    Output out(&stream);
    switch (run.options.format) {
      case Format::kText: {
        if (run.decks.size() > 1) {
          out.put("==> ");
          out.put(name);
          out.put(" <==\n");
        }
        // What the dialogue writes after " File: NAME opened. \n".
        out.put("\n");
        DeckMessages messages(run.output, index);
        TextWriter writer(out, &messages, name);
        checked(writer);
        // Their findings are among the model's; the figures follow.
        if (mass.weighed()) write_mass_text(out, mass.properties(), {});
        break;
      }
      case Format::kGcc: {
        GccWriter writer(out, name);
        checked(writer);
        break;
      }
      case Format::kJson: {
        JsonWriter writer(out, name);
        checked(writer);
        if (!deck.failed() && state.record_error == 0) {
          writer.write_summary(
              state, read_whole(deck), profile.has_value(), modal.figures(),
              mass.weighed() ? mass_json(mass.properties()) : std::string());
        }
        break;
      }
      case Format::kSarif: {
        SarifWriter writer(name, name != "-");
        checked(writer);
        (*run.sarif_results)[index] = writer.results_json();
        break;
      }
    }
    out.flush();
    if (out.failed()) return kStatusUnreadable;
  }
  if (deck.failed()) {
    // A verdict of a deck read in part would be wrong: none was written.
    say(run, index,
        "cannot read '" + failed_file(deck, name) +
            "': " + std::strerror(deck.read_error()));
    return kStatusUnreadable;
  }
  if (state.record_error != 0) {
    say(run, index,
        "cannot keep the lines to report of '" + name +
            "': " + std::strerror(state.record_error));
    return kStatusUnreadable;
  }
  // An included file not read: the verdict may be wrong, and says so.
  if (!read_whole(deck)) return kStatusUnreadable;
  // The findings written decide, of --fail-on's severity or above.
  return failing > 0 ? kStatusFindings : kStatusClean;
}

// The profile of the deck's SOL statement. A deck that cannot seek keeps
// the bytes read for it, so that the check reads them again from memory.
bool told_profile(Deck& top, Profile* profile, std::string* reason) {
  top.hold_start(!top.can_seek());
  bool told = profile_of_deck(top, profile, reason);
  top.hold_start(false);
  return told;
}

// Opens deck index, tells its analysis type and checks it; returns its
// status.
int check_deck(Run& run, std::size_t index, Readers& readers) {
  const std::string& name = run.decks[index];
  std::string reason;
  // "-" is standard input: the deck's bytes are read once, as they come.
  bool opened = readers.including ? readers.including->open(name, &reason)
                : name == "-"     ? readers.plain->open_standard_input(&reason)
                                  : readers.plain->open(name, &reason);
  if (!opened) {
    say(run, index, "cannot open '" + name + "': " + reason);
    return kStatusUnreadable;
  }
  Profile profile = Profile::kFrequencyResponse;
  if (run.options.type) {
    profile = *run.options.type;
  } else if (Deck& top = readers.top(); !told_profile(top, &profile, &reason)) {
    if (top.failed()) {
      say(run, index, "cannot read '" + name + "': " + std::strerror(top.read_error()));
      return kStatusUnreadable;
    }
    if (!run.options.check_model) {
      say(run, index, name + ": " + reason);
      return kStatusUnchecked;
    }
    // A deck of another solution, or bulk data alone: the model checks.
    std::string note = reason.substr(0, reason.rfind("; give --type")) +
                       "; the modal report needs --type, so the model checks ran alone";
    if (readers.including)
      return check_open_deck(run, index, {}, *readers.including, note);
    return check_open_deck(run, index, {}, *readers.plain, note);
  }
  if (readers.including) return check_open_deck(run, index, profile, *readers.including);
  return check_open_deck(run, index, profile, *readers.plain);
}

// --show-settings: each deck's settings, no deck checked.
int show_settings(const Options& options, const settings::DeckSettings& settings) {
  for (std::size_t i = 0; i < options.decks.size(); ++i) {
    if (i > 0) std::fputs("\n", stdout);
    std::fputs(settings::describe_settings(options.decks[i], settings.of(i)).c_str(),
               stdout);
  }
  return std::fflush(stdout) == 0 ? kStatusClean : kStatusUnreadable;
}

}  // namespace

int combined_status(int so_far, int deck_status) {
  for (int status : {kStatusUnreadable, kStatusUnchecked, kStatusFindings}) {
    if (so_far == status || deck_status == status) return status;
  }
  return kStatusClean;
}

int run_command_line(int argc, char** argv) {
  Options options;
  switch (parse_options(argc, argv, &options)) {
    case Request::kHelp:
      std::fputs(kHelpText, stdout);
      return std::fflush(stdout) == 0 ? kStatusClean : kStatusUnreadable;
    case Request::kVersion:
      std::fputs("torvex " TORVEX_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? kStatusClean : kStatusUnreadable;
    case Request::kExplain:
      std::fputs(rules::explain_text(*rules::find(options.explain)).c_str(), stdout);
      return std::fflush(stdout) == 0 ? kStatusClean : kStatusUnreadable;
    case Request::kLsp:
      return lsp::run_server(argv[0]);
    case Request::kUsageError:
      return kStatusUnchecked;
    case Request::kCheck:
      break;
  }
  settings::DeckSettings settings;
  std::string problem;
  if (!settings.prepare(options, &problem)) {
    std::fprintf(stderr, "torvex: %s\n", problem.c_str());
    return kStatusUnchecked;
  }
  if (options.show_settings) return show_settings(options, settings);
#ifdef SIGPIPE
  // A closed output pipe is an error of write(), handled like any other.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  std::size_t decks = options.decks.size();
  std::size_t jobs = options.jobs;
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  // Each deck checked at once takes a second thread for its model checks
  // where the jobs asked for leave one.
  const std::size_t wanted = jobs;
  jobs = std::min(jobs, decks);
  const bool model_thread = wanted >= 2 * jobs;
  OrderedOutput output(1, 2, decks, jobs * kHeldBytesPerJob,
                       options.format == Format::kText && decks > 1);
  std::vector<std::string> sarif_results(options.format == Format::kSarif ? decks : 0);

  std::vector<int> statuses(decks, kStatusClean);
  std::atomic<std::size_t> next{0};
  // On a terminal, a progress line for long work.
  std::optional<ProgressLine> progress;
  if (!options.quiet && is_terminal(2)) {
    progress.emplace(2, options.decks);
    output.before_write([&progress] { progress->erase(); });
  }
  auto work = [&] {
    std::unique_ptr<Readers> readers;
    for (std::size_t i; (i = next++) < decks;) {
      const Options& deck_options = settings.of(i).options;
      if (!readers || !readers->serve(deck_options)) {
        readers = std::make_unique<Readers>(deck_options);
        if (progress) readers->count_bytes_into(progress->bytes());
      }
      Run run{deck_options, options.decks, output, &sarif_results, model_thread};
      if (progress) progress->started(i);
      // Once output has failed, what is left is not checked.
      if (output.error() == 0) statuses[i] = check_deck(run, i, *readers);
      if (progress) progress->finished();
      output.finish(i);
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t j = 1; j < jobs; ++j) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  progress.reset();

  if (int error = output.error()) {
    // A reader that went away (torvex -f gcc *.nas | head) is no news.
    if (error != EPIPE) {
      std::fprintf(stderr, "torvex: cannot write the report: %s\n", std::strerror(error));
    }
    return kStatusUnreadable;
  }
  if (options.format == Format::kSarif) {
    // One log for every deck, after the last.
    const std::string log = sarif_log(sarif_results);
    if (std::fwrite(log.data(), 1, log.size(), stdout) != log.size() ||
        std::fflush(stdout) != 0) {
      if (errno != EPIPE) {
        std::fprintf(stderr, "torvex: cannot write the report: %s\n",
                     std::strerror(errno));
      }
      return kStatusUnreadable;
    }
  }
  int status = kStatusClean;
  for (int deck_status : statuses) status = combined_status(status, deck_status);
  return status;
}

}  // namespace torvex
