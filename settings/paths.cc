#include "settings/paths.h"

#include <filesystem>
#include <system_error>

namespace torvex::settings {
namespace {

namespace fs = std::filesystem;

// UTF-8 both ways, whatever the system's code page (Windows).
fs::path from_utf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string to_utf8(const fs::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

fs::path absolute_of(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return (error ? path : absolute).lexically_normal();
}

}  // namespace

std::string absolute_folder_of(const std::string& file) {
  if (file == "-") return absolute_path(".");
  return to_utf8(absolute_of(from_utf8(file)).parent_path());
}

std::string absolute_path(const std::string& file) {
  std::string text = to_utf8(absolute_of(from_utf8(file)));
  // "/work/." normalises to "/work/": a folder without its last slash.
  if (text.size() > 1 && text.back() == '/' && from_utf8(text).has_relative_path()) {
    text.pop_back();
  }
  return text;
}

std::string resolve_from(const std::string& folder, const std::string& name) {
  fs::path path = from_utf8(name);
  if (path.is_absolute()) return to_utf8(path.lexically_normal());
  return to_utf8((from_utf8(folder) / path).lexically_normal());
}

std::string join_path(const std::string& folder, const std::string& name) {
  return to_utf8(from_utf8(folder) / from_utf8(name));
}

std::string parent_folder(const std::string& folder) {
  fs::path path = from_utf8(folder);
  if (!path.has_relative_path()) return folder;
  return to_utf8(path.parent_path());
}

std::string relative_path(const std::string& path, const std::string& folder) {
  return to_utf8(from_utf8(path).lexically_relative(from_utf8(folder)));
}

}  // namespace torvex::settings
