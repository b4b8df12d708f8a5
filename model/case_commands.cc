#include "model/case_commands.h"

#include <cstddef>
#include <optional>

namespace torvex::model {

// Written from the reference text of each command (the entries its set
// ID must appear on) and of the solutions (which of them read it).
const std::array<CaseCommand, 7> kCaseCommands = {{
    // Decks that select an MPC set no entry defines have run to their
    // results: the run goes on without it.
    {"MPC",
     {"mpc", "mpcadd"},
     "MPC or MPCADD entry",
     true,
     "",
     "the run has no multipoint constraints of this set"},
    {"SPC", {"spc", "spcadd"}, "SPC, SPC1 or SPCADD entry", false, "", ""},
    {"LOAD",
     {"load", ""},
     "static load entry (FORCE, MOMENT, PLOAD4, GRAV, LOAD, ...)",
     false,
     "101 105 106",
     ""},
    {"METHOD", {"eigen", ""}, "EIGRL or EIGR entry", false, "103 105 110", ""},
    {"FREQUENCY",
     {"freq", ""},
     "FREQ, FREQ1, FREQ2, FREQ3, FREQ4 or FREQ5 entry",
     false,
     "108",
     ""},
    {"DLOAD",
     {"dynload", ""},
     "DLOAD, RLOAD1, RLOAD2, TLOAD1 or TLOAD2 entry",
     false,
     "108 109",
     ""},
    {"TSTEP", {"tstep", ""}, "TSTEP entry", false, "109", ""},
}};

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

bool same_letters(char a, char b) {
  auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  };
  return upper(a) == upper(b);
}

// Whether word names the command: its whole name, or its first four
// letters at least (SPC and MPC have three), in any case.
bool names(std::string_view word, std::string_view name) {
  if (word.size() > name.size() || (word.size() < 4 && word.size() != name.size())) {
    return false;
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (!same_letters(word[i], name[i])) return false;
  }
  return true;
}

// A set ID: an optional sign and digits, then nothing but blanks.
std::optional<std::int64_t> set_id(std::string_view text) {
  text = skip_blanks(text);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int case_command(std::string_view content, std::int64_t* id) {
  std::string_view text = skip_blanks(content);
  std::size_t size = 0;
  while (size < text.size() && ((text[size] >= 'A' && text[size] <= 'Z') ||
                                (text[size] >= 'a' && text[size] <= 'z'))) {
    ++size;
  }
  if (size == 0) return -1;
  std::string_view word = text.substr(0, size);
  text = skip_blanks(text.substr(size));
  if (!text.empty() && text.front() == '(') {
    std::size_t close = text.find(')');
    if (close == std::string_view::npos) return -1;
    text = skip_blanks(text.substr(close + 1));
  }
  if (text.empty() || text.front() != '=') return -1;
  std::optional<std::int64_t> value = set_id(text.substr(1));
  if (!value || *value <= 0) return -1;
  for (std::size_t i = 0; i < kCaseCommands.size(); ++i) {
    if (names(word, kCaseCommands[i].name)) {
      *id = *value;
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string_view solution_number(std::string_view word) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"SESTATIC", "101"}, {"SEMODES", "103"}, {"SEBUCKL", "105"}, {"NLSTATIC", "106"},
      {"SEDCEIG", "107"},  {"SEDFREQ", "108"}, {"SEDTRAN", "109"}, {"SEMCEIG", "110"},
      {"SEMFREQ", "111"},  {"SEMTRAN", "112"},
  };
  for (const auto& [name, number] : kNames) {
    if (word == name) return number;
  }
  return word;
}

bool read_by_solution(const CaseCommand& command, std::string_view solution) {
  if (command.solutions.empty()) return true;
  if (solution.empty()) return false;
  for (std::string_view list = command.solutions; !list.empty();) {
    std::size_t blank = list.find(' ');
    if (list.substr(0, blank) == solution) return true;
    if (blank == std::string_view::npos) break;
    list.remove_prefix(blank + 1);
  }
  return false;
}

}  // namespace torvex::model
