// Findings as a SARIF 2.1.0 log, which code-review services show on the
// lines of a change: one run for the whole invocation, the catalogue's
// rules as the tool's rules, and a result per finding with its rule, level,
// message, file (relative to the working folder) and line. Each result's
// partial fingerprint hashes its rule, file, the text of its line and how
// often that text came before, so that lines moving above it keep it.
#ifndef TORVEX_WRITERS_SARIF_WRITER_H_
#define TORVEX_WRITERS_SARIF_WRITER_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checker/findings.h"
#include "writers/messages.h"

namespace torvex {

/// The results of one deck, kept until its check has ended.
class SarifWriter {
 public:
  static constexpr bool kNeedsLines = true;

  /// deck_name: the deck as the user named it; can_read_again: its files
  /// can be read for the fingerprints' line texts (not standard input).
  SarifWriter(std::string_view deck_name, bool can_read_again)
      : deck_name_(deck_name), can_read_again_(can_read_again) {}

  void write(const FirstLinkLine&) {}
  void write(const ModelFindingsEnd&) {}
  template <class Finding>
  void write(const Finding& f) {
    Result& r = results_.emplace_back();
    r.code = code_of(f);
    r.level = severity_of(f);
    Place at;
    if constexpr (requires { f.at; }) at = f.at;
    r.file.assign(at.file.empty() ? std::string_view(deck_name_) : at.file);
    r.line = at.line;
    append_message(&r.message, f);
  }

  /// The deck's results as JSON objects, apart by ",\n"; empty without
  /// any.
  std::string results_json();

 private:
  struct Result {
    std::string_view code;
    Severity level;
    std::string file;
    LineNumber line;
    std::string message;
  };
  std::string deck_name_;
  bool can_read_again_;
  std::vector<Result> results_;
};

/// The whole log: the tool, its rules and every deck's results (each
/// from results_json()), in the decks' order.
std::string sarif_log(std::span<const std::string> deck_results);

/// A file's path as a URI reference: relative to the working folder as
/// given, file:/// for an absolute one; / apart, bytes outside the URI
/// characters %-escaped.
std::string uri_of_path(std::string_view path, bool* relative);

}  // namespace torvex

#endif  // TORVEX_WRITERS_SARIF_WRITER_H_
