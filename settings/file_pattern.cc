#include "settings/file_pattern.h"

namespace torvex::settings {
namespace {

// One name of a path against one name of a pattern: * and ? within it.
bool matches_name(std::string_view pattern, std::string_view name) {
  // The classic walk with one point to go back to: after a *, a mismatch
  // lets the * take one character more.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string_view first_name(std::string_view path) {
  return path.substr(0, path.find('/'));
}

std::string_view after_first_name(std::string_view path) {
  std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
}

// Pattern and path, both split at /, name by name; ** takes any number
// of the path's names.
bool matches_names(std::string_view pattern, std::string_view path) {
  if (pattern.empty()) return path.empty();
  std::string_view name = first_name(pattern);
  std::string_view rest = after_first_name(pattern);
  if (name == "**") {
    for (std::string_view tail = path;; tail = after_first_name(tail)) {
      if (matches_names(rest, tail)) return true;
      if (tail.empty()) return false;
    }
  }
  if (path.empty() || !matches_name(name, first_name(path))) return false;
  return matches_names(rest, after_first_name(path));
}

}  // namespace

bool matches_file_pattern(std::string_view pattern, std::string_view path) {
  if (pattern.find('/') == std::string_view::npos) {
    std::size_t slash = path.rfind('/');
    return matches_name(pattern,
                        slash == std::string_view::npos ? path : path.substr(slash + 1));
  }
  if (pattern.starts_with("./")) pattern.remove_prefix(2);
  return matches_names(pattern, path);
}

}  // namespace torvex::settings
