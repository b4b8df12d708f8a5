#include "suppressions/suppressions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "console/file_access.h"
#include "rules/rules.h"

namespace torvex::suppressions {
namespace {

constexpr std::string_view kMark = "torvex:";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  return text;
}

bool starts_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

enum class LineKind { kNothing, kComment, kEntry, kContinuation };

// How a line counts for the entries: blank lines and comments stand
// between the lines of an entry; in the bulk data a line that starts with
// +, *, a comma or a blank goes on with the entry above.
LineKind kind_of(std::string_view line, bool bulk) {
  std::string_view content = skip_blanks(line);
  if (content.empty()) return LineKind::kNothing;
  if (content.front() == '$') return LineKind::kComment;
  if (!bulk) return LineKind::kEntry;
  const char first = line.front();
  if (first == '+' || first == '*' || first == ',' || blank(first))
    return LineKind::kContinuation;
  return LineKind::kEntry;
}

// The suppression a comment holds, if it is one: "$ torvex: ignore CODES"
// or "$ torvex: ignore-file CODES" (small letters too).
bool read_comment(std::string_view comment, Suppression* out) {
  std::string_view text = skip_blanks(comment.substr(1));
  if (!starts_with_word(text, "TORVEX:")) return false;
  text = skip_blanks(text.substr(kMark.size()));
  if (starts_with_word(text, "IGNORE-FILE")) {
    out->whole_file = true;
    text.remove_prefix(11);
  } else if (starts_with_word(text, "IGNORE")) {
    text.remove_prefix(6);
  } else {
    return false;
  }
  if (!text.empty() && !blank(text.front())) return false;
  // Codes apart by commas or blanks, up to the line's end.
  std::string code;
  auto take = [&] {
    if (!code.empty()) out->codes.push_back(std::move(code));
    code.clear();
  };
  for (char c : text) {
    if (c == ',' || blank(c)) {
      take();
    } else {
      code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  take();
  out->used.assign(out->codes.size(), false);
  return !out->codes.empty();
}

}  // namespace

bool mentions(std::string_view bytes) {
  return bytes.find(kMark) != std::string_view::npos;
}

std::vector<Suppression> parse(std::string_view bytes, bool top) {
  // The lines, by physical line (a CR before the line end is no part).
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // Which lines are bulk data: a top deck's from its BEGIN BULK on (all
  // of it without one), an included file's all.
  std::size_t bulk_from = 0;
  if (top) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string_view text = skip_blanks(lines[i]);
      if (starts_with_word(text, "BEGIN") &&
          starts_with_word(skip_blanks(text.substr(5)), "BULK")) {
        bulk_from = i + 1;
        break;
      }
    }
  }
  std::vector<LineKind> kinds(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    kinds[i] = kind_of(lines[i], i >= bulk_from);
  // The last line of the entry that starts at line index start.
  auto entry_end = [&](std::size_t start) {
    std::size_t last = start;
    for (std::size_t i = start + 1; i < lines.size(); ++i) {
      if (kinds[i] == LineKind::kEntry) break;
      if (kinds[i] == LineKind::kContinuation) last = i;
    }
    return last;
  };

  std::vector<Suppression> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    const std::size_t mark = line.find(kMark);
    if (mark == std::string_view::npos) continue;
    const std::size_t dollar = line.rfind('$', mark);
    if (dollar == std::string_view::npos) continue;
    Suppression s;
    if (!read_comment(line.substr(dollar), &s)) continue;
    s.line = static_cast<LineNumber>(i + 1);
    if (!s.whole_file) {
      std::size_t start = lines.size();
      if (kinds[i] == LineKind::kComment) {
        // A comment of its own: the next entry.
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
          if (kinds[j] == LineKind::kEntry) {
            start = j;
            break;
          }
        }
      } else {
        // At the end of a line: the entry the line belongs to.
        start = i;
        while (start > 0 && kinds[start] != LineKind::kEntry) --start;
        if (kinds[start] != LineKind::kEntry) start = i;
      }
      if (start < lines.size()) {
        s.first = static_cast<LineNumber>(start + 1);
        s.last = static_cast<LineNumber>(entry_end(start) + 1);
        if (kinds[start] != LineKind::kEntry) s.last = s.first;
      }
    }
    found.push_back(std::move(s));
  }
  return found;
}

bool read_whole_file(const std::string& name, std::string* bytes, bool whole,
                     FileSource* source) {
  bytes->clear();
  const int from_source = source != nullptr ? source->open(name) : -1;
  const int fd = from_source >= 0 ? from_source : open_file(name);
  if (fd < 0) return false;
  constexpr std::size_t kBlock = 1 << 20;
  std::unique_ptr<char[]> block(new char[kBlock]);
  // The one pass for the mark, block by block: the bytes before each
  // block that could start it come along.
  const std::size_t carry = kMark.size() - 1;
  std::size_t held = 0;
  bool found = whole;
  while (!found) {
    const std::int64_t got = read_file(fd, block.get() + held, kBlock - held);
    if (got <= 0) break;
    const std::size_t size = held + static_cast<std::size_t>(got);
    if (mentions({block.get(), size})) {
      found = true;
      break;
    }
    held = std::min(size, carry);
    std::memmove(block.get(), block.get() + size - held, held);
  }
  // A file that holds it is read again, whole.
  bool read = true;
  if (found) {
    read = whole || rewind_file(fd);
    for (std::int64_t got; read && (got = read_file(fd, block.get(), kBlock)) != 0;) {
      if (got < 0) {
        read = false;
        break;
      }
      bytes->append(block.get(), static_cast<std::size_t>(got));
    }
  }
  close_file(fd);
  return read;
}

DeckSuppressions::DeckSuppressions(std::string top_name)
    : top_name_(std::move(top_name)), can_read_(top_name_ != "-") {}

std::vector<Suppression>& DeckSuppressions::file(std::string_view name) {
  auto found = files_.find(name);
  if (found != files_.end()) return found->second;
  std::vector<Suppression>& list = files_[std::string(name)];
  order_.emplace_back(name);
  std::string bytes;
  if (can_read_ && (!may_hold_ || may_hold_(name)) &&
      read_whole_file(name.empty() ? top_name_ : std::string(name), &bytes, false,
                      source_) &&
      !bytes.empty()) {
    list = parse(bytes, name.empty());
  }
  return list;
}

bool DeckSuppressions::suppresses(std::string_view code, const Place& at) {
  if (!can_read_) return false;
  for (Suppression& s : file(at.file)) {
    if (!s.whole_file && (at.line < s.first || at.line > s.last || at.line == 0))
      continue;
    for (std::size_t i = 0; i < s.codes.size(); ++i) {
      if (!code.starts_with(s.codes[i])) continue;
      s.used[i] = true;
      return true;
    }
  }
  return false;
}

std::vector<Unused> DeckSuppressions::unused(const std::vector<std::string>& included) {
  std::vector<Unused> notes;
  if (!can_read_) return notes;
  file({});
  for (const std::string& name : included) file(name);
  for (const std::string& name : order_) {
    const auto found = files_.find(name);
    for (const Suppression& s : found->second) {
      for (std::size_t i = 0; i < s.codes.size(); ++i) {
        if (s.used[i]) continue;
        Unused& note = notes.emplace_back();
        note.at = Place{found->first, s.line};
        const std::string& code = s.codes[i];
        if (!rules::known_selector(code)) {
          note.message = "the suppression names " + code + ", which is no rule's code";
        } else if (!s.whole_file && s.first == 0) {
          note.message = "the suppression of " + code + " stands before no entry";
        } else {
          note.message = "the suppression of " + code + " suppressed nothing";
        }
      }
    }
  }
  return notes;
}

}  // namespace torvex::suppressions
