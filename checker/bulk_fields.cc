#include "checker/bulk_fields.h"

#include <algorithm>

namespace torvex {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The next item of free-field text: up to a comma, or up to blanks
// within what lies between commas (the solver reads `FORCE 101,1` as
// FORCE, 101 and 1). *rest moves past it; *item is empty for a blank
// item between two commas. False at the end of the text.
bool next_free_item(std::string_view* rest, bool* after_comma, std::string_view* item) {
  std::string_view text = *rest;
  std::size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  if (at == text.size()) {
    // Blanks to the end: one blank item after a comma, else nothing.
    *item = {};
    *rest = {};
    bool more = *after_comma;
    *after_comma = false;
    return more;
  }
  if (text[at] == ',') {
    // A comma: a blank item, unless a value came just before it.
    *rest = text.substr(at + 1);
    if (*after_comma) {
      *item = {};
      return true;
    }
    *after_comma = true;
    return next_free_item(rest, after_comma, item);
  }
  std::size_t end = at;
  while (end < text.size() && text[end] != ',' && !is_blank(text[end])) ++end;
  *item = text.substr(at, end - at);
  *rest = text.substr(end);
  *after_comma = false;
  return true;
}

void read_free_field(std::string_view content, BulkLine* out) {
  std::string_view rest = content;
  bool after_comma = true;  // the line starts as if after a comma
  std::string_view first;
  next_free_item(&rest, &after_comma, &first);
  bool continuation = content.front() == '+' || content.front() == '*' ||
                      content.front() == ',' || first.empty() || first.front() == '+' ||
                      first.front() == '*';
  std::string_view name = first;
  bool large = continuation ? first.starts_with('*') : name.ends_with('*');
  if (!continuation && large) name = trimmed(name.substr(0, name.size() - 1));
  if (!continuation && !large) {
    // Blanks allowed before the * of a large-field name.
    std::string_view peek = rest;
    bool peek_comma = after_comma;
    std::string_view star;
    if (next_free_item(&peek, &peek_comma, &star) && star == "*") {
      large = true;
      rest = peek;
      after_comma = peek_comma;
    }
  }
  out->kind = continuation ? BulkLine::Kind::kContinuation : BulkLine::Kind::kEntry;
  out->name = continuation ? std::string_view() : name;
  out->capacity = large ? 4 : 8;
  int count = 0;
  std::string_view item;
  // The name's own comma, if it had one, counts as the one before field 1.
  while (count < out->capacity && next_free_item(&rest, &after_comma, &item)) {
    out->fields[count++] = item;
  }
  out->count = count;
}

// Columns 1 to 80 of a fixed-field line whose tabs advance to the next
// multiple of 8 columns.
std::string_view expand_tabs(std::string_view content,
                             std::array<char, kColumnBytes>& columns) {
  std::size_t column = 0;
  for (char c : content) {
    if (column == columns.size()) break;
    if (c == '\t') {
      std::size_t stop = std::min(columns.size(), (column / 8 + 1) * 8);
      std::fill(columns.begin() + static_cast<std::ptrdiff_t>(column),
                columns.begin() + static_cast<std::ptrdiff_t>(stop), ' ');
      column = stop;
    } else {
      columns[column++] = c;
    }
  }
  return {columns.data(), column};
}

void read_fixed_field(std::string_view content, BulkLine* out) {
  std::string_view name_field = trimmed(content.substr(0, 8));
  bool continuation =
      content.front() == '+' || content.front() == '*' || name_field.empty();
  bool large = continuation ? content.front() == '*' : name_field.ends_with('*');
  if (continuation) {
    out->kind = BulkLine::Kind::kContinuation;
    out->name = {};
  } else {
    out->kind = BulkLine::Kind::kEntry;
    out->name = large ? trimmed(name_field.substr(0, name_field.size() - 1)) : name_field;
  }
  out->capacity = large ? 4 : 8;
  std::size_t width = large ? 16 : 8;
  std::string_view data = content.substr(std::min<std::size_t>(content.size(), 8));
  data = data.substr(0, std::min<std::size_t>(data.size(), 64));
  int count = 0;
  for (std::size_t at = 0; at < data.size() && count < out->capacity; at += width) {
    out->fields[count++] = data.substr(at, width);
  }
  out->count = count;
  out->marked = content.size() > 72 && !trimmed(content.substr(72, 8)).empty();
}

}  // namespace

void read_bulk_line(std::string_view line, std::array<char, kColumnBytes>& columns,
                    BulkLine* out) {
  std::string_view content = line_content(line);
  out->fields = {};
  out->count = 0;
  out->marked = false;
  if (trimmed(content).empty()) {
    out->kind = BulkLine::Kind::kNothing;
    out->name = {};
    return;
  }
  if (content.find(',') != std::string_view::npos) {
    read_free_field(content, out);
    return;
  }
  if (content.find('\t') != std::string_view::npos)
    content = expand_tabs(content, columns);
  read_fixed_field(content, out);
}

std::string_view line_content(std::string_view line) {
  std::size_t end = line.find('$');
  if (end != std::string_view::npos) line = line.substr(0, end);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

std::optional<std::int64_t> integer_field(std::string_view field) {
  field = trimmed(field);
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty() || field.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace torvex
