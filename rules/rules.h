// The catalogue of rules: every kind of finding the command line writes
// has a stable code (a letter for its family, three digits), a one-line
// summary and the text of --explain, all kept in rules/catalogue.def. The
// documentation pages, the SARIF rule metadata and --explain are made
// from that one table.
#ifndef TORVEX_RULES_RULES_H_
#define TORVEX_RULES_RULES_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checker/findings.h"

namespace torvex::rules {

/// One rule: what --explain prints and the pages show.
struct Rule {
  std::string_view code;     // E101
  std::string_view name;     // field-form
  std::string_view kind;     // the json "kind" of its findings
  Severity severity;         // its usual severity (some rules vary)
  std::string_view summary;  // one line, no final stop
  std::string_view finds;    // what it finds
  std::string_view why;      // why it matters to the run
  std::string_view example;  // a deck fragment, lines ended by \n
  std::string_view fix;      // how to fix it
};

/// Every rule, in the order of the catalogue (by family, then code).
std::span<const Rule> all();

/// The rule of code, or null when no rule has it.
const Rule* find(std::string_view code);

/// The first rule whose findings have kind, or null: for the findings
/// that carry a kind alone (the mass properties of --mass).
const Rule* find_by_kind(std::string_view kind);

/// True when text is a code or a prefix of at least one code (the family
/// letter, E1): what --select, --ignore and suppressions accept.
bool known_selector(std::string_view text);

/// Whether code is named by one of selectors (a code, or a prefix).
bool matches(std::string_view code, std::span<const std::string> selectors);

/// The text of torvex --explain CODE.
std::string explain_text(const Rule& rule);

/// The documentation page of a rule (Markdown), and the index of all.
std::string page_text(const Rule& rule);
std::string index_page_text();

/// "note", "warning" or "error".
const char* severity_name(Severity severity);

/// The codes as constants, so that a code that the catalogue lacks does
/// not compile: codes::E101 is "E101".
namespace codes {
#define RULE(code, name, kind, severity, summary, finds, why, example, fix) \
  inline constexpr std::string_view code = #code;
#include "rules/catalogue.def"
#undef RULE
}  // namespace codes

}  // namespace torvex::rules

#endif  // TORVEX_RULES_RULES_H_
