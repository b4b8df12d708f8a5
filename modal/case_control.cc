#include "modal/case_control.h"

#include <cctype>
#include <string>

#include "checker/bulk_fields.h"
#include "modal/evaluation.h"

namespace torvex::modal {
namespace {

constexpr std::string_view kCommandNames[] = {"METHOD", "FREQUENCY", "SDAMPING", "DLOAD",
                                              "SPC",    "TSTEP",     "MPC"};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// The first word, letters only, in capitals.
std::string word_of(std::string_view* text) {
  std::string word;
  while (!text->empty()) {
    char c = text->front();
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    word.push_back(c);
    text->remove_prefix(1);
  }
  return word;
}

// The solver takes a case control command by its first four letters at
// least (FREQ for FREQUENCY); SPC and MPC are written whole.
bool names(std::string_view word, std::string_view command) {
  if (command.size() <= 4) return word == command;
  return word.size() >= 4 && word.size() <= command.size() &&
         command.substr(0, word.size()) == word;
}

}  // namespace

CaseControl::Command CaseControl::command_of(std::string_view line) {
  std::string_view text = skip_blanks(line_content(line));
  const bool was_continued = continued_;
  std::string_view end = text;
  while (!end.empty() && is_blank(end.back())) end.remove_suffix(1);
  continued_ = !end.empty() && end.back() == ',';
  if (was_continued) return {};
  std::string word = word_of(&text);
  if (word.empty()) return {};
  text = skip_blanks(text);
  if (word == "SUBCASE") {
    const std::optional<std::int64_t> number = integer_field(text);
    if (!number) return {};
    return {Command::kSubcase, 0, *number};
  }
  if (word == "PARAM") {
    // PARAM,G,0.02 or PARAM G 0.02: damping for the whole run.
    if (!text.empty() && text.front() == ',') text.remove_prefix(1);
    text = skip_blanks(text);
    // The parameter's name: letters and digits (ALPHA1).
    std::string name;
    while (!text.empty() && std::isalnum(static_cast<unsigned char>(text.front()))) {
      name.push_back(
          static_cast<char>(std::toupper(static_cast<unsigned char>(text.front()))));
      text.remove_prefix(1);
    }
    text = skip_blanks(text);
    if (!text.empty() && text.front() == ',') text.remove_prefix(1);
    if (name == "KDAMP") return {Command::kParameter, 0, 1};
    // ALPHA1 and ALPHA2 (Rayleigh damping) take a real and an imaginary
    // part; either other than 0 damps.
    if (name != "G" && name != "ALPHA1" && name != "ALPHA2") return {};
    text = skip_blanks(text);
    std::size_t end = text.find_first_of(", \t");
    std::optional<double> value = number_of(text.substr(0, end));
    bool damps = value && *value != 0;
    if (name != "G" && end != std::string_view::npos) {
      std::string_view rest = skip_blanks(text.substr(end + 1));
      if (!rest.empty() && rest.front() == ',') rest = skip_blanks(rest.substr(1));
      std::optional<double> imaginary =
          number_of(rest.substr(0, rest.find_first_of(", \t")));
      damps |= imaginary && *imaginary != 0;
    }
    return {Command::kParameter, 0, damps ? 1 : 0};
  }
  int selection = -1;
  for (int i = 0; i < kSelections; ++i) {
    if (names(word, kCommandNames[i])) selection = i;
  }
  if (selection < 0) return {};
  // METHOD(STRUCTURE) = 10: the kind in brackets.
  if (!text.empty() && text.front() == '(') {
    const std::size_t close = text.find(')');
    if (close == std::string_view::npos) return {};
    text = skip_blanks(text.substr(close + 1));
  }
  if (text.empty() || text.front() != '=') return {};
  const std::optional<std::int64_t> id = integer_field(text.substr(1));
  if (!id) return {};
  return {Command::kSelect, selection, *id};
}

void CaseControl::apply(const Command& command, const Place& at) {
  Subcase& current = subcases_.empty() ? defaults_ : subcases_.back();
  switch (command.kind) {
    case Command::kSubcase: {
      Subcase& subcase = subcases_.emplace_back();
      subcase.number = command.value;
      subcase.at = at;
      return;
    }
    case Command::kSelect:
      current.selects[static_cast<std::size_t>(command.selection)] =
          Selected{command.value, at};
      return;
    case Command::kParameter:
      if (command.value != 0) current.damping_parameter = true;
      return;
    case Command::kNone:
      return;
  }
}

std::vector<Subcase> CaseControl::subcases() const {
  if (subcases_.empty()) return {defaults_};
  std::vector<Subcase> result = subcases_;
  for (Subcase& subcase : result) {
    for (std::size_t i = 0; i < subcase.selects.size(); ++i) {
      if (!subcase.selects[i]) subcase.selects[i] = defaults_.selects[i];
    }
    subcase.damping_parameter |= defaults_.damping_parameter;
  }
  return result;
}

}  // namespace torvex::modal
