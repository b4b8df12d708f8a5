#include "rules/rules.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace torvex::rules {
namespace {

constexpr Rule kRules[] = {
#define RULE(code, name, kind, severity, summary, finds, why, example, fix) \
  {#code, #name, kind, Severity::severity, summary, finds, why, example, fix},
#include "rules/catalogue.def"
#undef RULE
};

// Every code is a capital letter and three digits, and no code comes
// twice: checked as the program is built.
constexpr bool codes_well_formed() {
  for (const Rule& rule : kRules) {
    if (rule.code.size() != 4 || rule.code[0] < 'A' || rule.code[0] > 'Z') return false;
    for (std::size_t i = 1; i < 4; ++i) {
      if (rule.code[i] < '0' || rule.code[i] > '9') return false;
    }
  }
  for (std::size_t i = 0; i < std::size(kRules); ++i) {
    for (std::size_t j = i + 1; j < std::size(kRules); ++j) {
      if (kRules[i].code == kRules[j].code) return false;
    }
  }
  return true;
}
static_assert(codes_well_formed(),
              "a rule's code is not LETTER DIGIT DIGIT DIGIT, or twice");

// Appends text wrapped at width columns, each line indented by two.
void append_wrapped(std::string* out, std::string_view text, std::size_t width = 76) {
  std::size_t column = 0;
  while (!text.empty()) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (column > 0 && column + 1 + word.size() > width) {
      *out += '\n';
      column = 0;
    }
    if (column == 0) {
      *out += "  ";
      column = 2;
    } else {
      *out += ' ';
      ++column;
    }
    *out += word;
    column += word.size();
  }
  *out += '\n';
}

}  // namespace

const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      break;
  }
  return "error";
}

std::span<const Rule> all() { return kRules; }

const Rule* find(std::string_view code) {
  // By letter and number: each finding made looks its rule up.
  static const std::array<std::int16_t, 26 * 1000> kIndex = [] {
    std::array<std::int16_t, 26 * 1000> index;
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
      const std::string_view c = kRules[i].code;
      index[static_cast<std::size_t>(c[0] - 'A') * 1000 +
            static_cast<std::size_t>((c[1] - '0') * 100 + (c[2] - '0') * 10 +
                                     (c[3] - '0'))] = static_cast<std::int16_t>(i);
    }
    return index;
  }();
  if (code.size() != 4 || code[0] < 'A' || code[0] > 'Z') return nullptr;
  std::size_t number = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    if (code[i] < '0' || code[i] > '9') return nullptr;
    number = number * 10 + static_cast<std::size_t>(code[i] - '0');
  }
  const std::int16_t at = kIndex[static_cast<std::size_t>(code[0] - 'A') * 1000 + number];
  return at < 0 ? nullptr : &kRules[static_cast<std::size_t>(at)];
}

const Rule* find_by_kind(std::string_view kind) {
  for (const Rule& rule : kRules) {
    if (rule.kind == kind) return &rule;
  }
  return nullptr;
}

bool known_selector(std::string_view text) {
  if (text.empty()) return false;
  for (const Rule& rule : kRules) {
    if (rule.code.starts_with(text)) return true;
  }
  return false;
}

bool matches(std::string_view code, std::span<const std::string> selectors) {
  for (const std::string& selector : selectors) {
    if (code.starts_with(selector)) return true;
  }
  return false;
}

std::string explain_text(const Rule& rule) {
  std::string text(rule.code);
  text += ' ';
  text += rule.name;
  text += " (";
  text += severity_name(rule.severity);
  text += "): ";
  text += rule.summary;
  text += "\n\nWhat it finds:\n";
  append_wrapped(&text, rule.finds);
  text += "\nWhy it matters:\n";
  append_wrapped(&text, rule.why);
  text += "\nExample:\n";
  for (std::string_view lines = rule.example; !lines.empty();) {
    std::size_t end = lines.find('\n');
    text += "    ";
    text += lines.substr(0, end);
    text += '\n';
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
  }
  text += "\nHow to fix it:\n";
  append_wrapped(&text, rule.fix);
  text += "\nSuppress it on an entry with $ torvex: ignore ";
  text += rule.code;
  text += ", or everywhere with --ignore ";
  text += rule.code;
  text += ".\n";
  return text;
}

std::string page_text(const Rule& rule) {
  std::string text = "# ";
  text += rule.code;
  text += " ";
  text += rule.name;
  text += "\n\n";
  std::string summary(rule.summary);
  if (!summary.empty()) summary[0] = static_cast<char>(std::toupper(summary[0]));
  text += summary;
  text += ".\n\nSeverity: ";
  text += severity_name(rule.severity);
  text += ". JSON kind: `";
  text += rule.kind;
  text += "`.\n\n## What it finds\n\n";
  text += rule.finds;
  text += "\n\n## Why it matters\n\n";
  text += rule.why;
  text += "\n\n## Example\n\n```\n";
  text += rule.example;
  text += "```\n\n## How to fix it\n\n";
  text += rule.fix;
  text += "\n\nSuppress it on an entry with `$ torvex: ignore ";
  text += rule.code;
  text += "`, or everywhere with `--ignore ";
  text += rule.code;
  text +=
      "`.\n\nThis page is made from rules/catalogue.def by scripts/rule-pages; "
      "`torvex --explain ";
  text += rule.code;
  text += "` prints the same text.\n";
  return text;
}

std::string index_page_text() {
  std::string text =
      "# The rules of torvex\n\n"
      "Every kind of finding has a code: a letter for its family and three digits.\n"
      "`torvex --explain CODE` prints a rule's page. Families: R the modal report,\n"
      "I included files, S set IDs looked up by case control and the dynamic loads,\n"
      "E entries and their fields, U IDs looked up, D IDs defined twice, C the deck's\n"
      "sections, N notes on what was not checked, M the modal-run checks, W the mass\n"
      "properties.\n\n"
      "| Code | Name | Severity | Finds |\n"
      "| --- | --- | --- | --- |\n";
  for (const Rule& rule : kRules) {
    text += "| [";
    text += rule.code;
    text += "](";
    text += rule.code;
    text += ".md) | ";
    text += rule.name;
    text += " | ";
    text += severity_name(rule.severity);
    text += " | ";
    text += rule.summary;
    text += " |\n";
  }
  text += "\nThis page is made from rules/catalogue.def by scripts/rule-pages.\n";
  return text;
}

}  // namespace torvex::rules
