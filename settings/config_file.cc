#include "settings/config_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

// toml++ as a header-only library: nothing to link, on Windows too.
#include <toml++/toml.h>

#include "console/file_access.h"
#include "settings/paths.h"

namespace torvex::settings {
namespace {

enum class Shape {
  kNumber,   // a TOML integer or float
  kWord,     // a string
  kList,     // an array of strings, or one string
  kFolders,  // an array of folder names, or one
  kSymbols,  // a table of names to folders
};

struct KeyShape {
  const char* key;
  Shape shape;
};

constexpr KeyShape kKeys[] = {
    {"include-dirs", Shape::kFolders}, {"symbols", Shape::kSymbols},
    {"select", Shape::kList},          {"ignore", Shape::kList},
    {"fail-on", Shape::kWord},         {"modes-factor", Shape::kNumber},
    {"band-points", Shape::kNumber},   {"steps-per-period", Shape::kNumber},
    {"max-damping", Shape::kNumber},   {"mass-ratio", Shape::kNumber},
};

const KeyShape* find_key(std::string_view key) {
  for (const KeyShape& known : kKeys) {
    if (key == known.key) return &known;
  }
  return nullptr;
}

std::string at_line(const std::string& path, std::int64_t line) {
  return path + ":" + std::to_string(line) + ": ";
}

std::int64_t line_of(const toml::node& node) {
  return static_cast<std::int64_t>(node.source().begin.line);
}

// The text of a number as the command line would take it: integers as
// written, floats with every digit that tells them apart.
std::string number_text(const toml::node& node) {
  if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", node.as_floating_point()->get());
  return text;
}

// The strings of a list, or the single string it may be instead.
bool list_texts(const toml::node& node, std::vector<std::string>* texts) {
  if (const auto* one = node.as_string()) {
    texts->push_back(one->get());
    return true;
  }
  const auto* array = node.as_array();
  if (array == nullptr) return false;
  for (const toml::node& item : *array) {
    const auto* text = item.as_string();
    if (text == nullptr) return false;
    texts->push_back(text->get());
  }
  return true;
}

// Reads one key's value; false with *problem when its type is wrong.
bool read_setting(const ConfigFile& config, const KeyShape& shape, const toml::key& key,
                  const toml::node& node, FileSetting* setting, std::string* problem) {
  setting->key = shape.key;
  setting->line = static_cast<std::int64_t>(key.source().begin.line);
  const char* wanted = nullptr;
  switch (shape.shape) {
    case Shape::kNumber:
      if (node.is_integer() || node.is_floating_point()) {
        setting->texts.push_back(number_text(node));
      } else {
        wanted = "a number";
      }
      break;
    case Shape::kWord:
      if (const auto* word = node.as_string()) {
        setting->texts.push_back(word->get());
      } else {
        wanted = "a string";
      }
      break;
    case Shape::kList:
      if (!list_texts(node, &setting->texts)) wanted = "a string or an array of strings";
      break;
    case Shape::kFolders:
      if (list_texts(node, &setting->texts)) {
        for (std::string& folder : setting->texts) {
          folder = resolve_from(config.folder, folder);
        }
      } else {
        wanted = "a string or an array of strings";
      }
      break;
    case Shape::kSymbols:
      if (const auto* table = node.as_table()) {
        for (const auto& [name, folder] : *table) {
          const auto* text = folder.as_string();
          if (text == nullptr) {
            *problem = at_line(config.path, line_of(folder)) + "symbols." +
                       std::string(name.str()) + " takes a string (a folder)";
            return false;
          }
          setting->texts.push_back(std::string(name.str()) + "=" +
                                   resolve_from(config.folder, text->get()));
        }
      } else {
        wanted = "a table of symbol = \"folder\"";
      }
      break;
  }
  if (wanted != nullptr) {
    *problem = at_line(config.path, setting->line) + shape.key + " takes " + wanted;
    return false;
  }
  return true;
}

// The settings of one table (the file's top or an override), every key
// known; files is the one key an override adds.
bool read_table(const ConfigFile& config, const toml::table& table, bool in_override,
                std::vector<FileSetting>* settings, Override* override_of,
                std::string* problem) {
  for (const auto& [key, node] : table) {
    const std::int64_t line = static_cast<std::int64_t>(key.source().begin.line);
    if (in_override && key.str() == "files") {
      if (!list_texts(node, &override_of->files) || override_of->files.empty()) {
        *problem = at_line(config.path, line) + "files takes an array of file patterns";
        return false;
      }
      continue;
    }
    if (!in_override && key.str() == "overrides") continue;
    const KeyShape* shape = find_key(key.str());
    if (shape == nullptr) {
      *problem =
          at_line(config.path, line) + "unknown key '" + std::string(key.str()) + "'";
      if (in_override) *problem += " in [[overrides]]";
      return false;
    }
    FileSetting setting;
    if (!read_setting(config, *shape, key, node, &setting, problem)) return false;
    settings->push_back(std::move(setting));
  }
  return true;
}

// The whole file's bytes; false with errno set.
bool read_whole_file(const std::string& path, std::string* bytes) {
  int fd = open_file(path);
  if (fd < 0) return false;
  char block[65536];
  for (;;) {
    std::int64_t got = read_file(fd, block, sizeof block);
    if (got < 0) {
      int error = errno;
      close_file(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    bytes->append(block, static_cast<std::size_t>(got));
  }
  close_file(fd);
  return true;
}

}  // namespace

const std::vector<std::string>& config_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for (const KeyShape& key : kKeys) names.emplace_back(key.key);
    return names;
  }();
  return keys;
}

bool read_config_file(const std::string& path, ConfigFile* config, std::string* problem) {
  config->path = path;
  config->folder = absolute_folder_of(path);
  std::string bytes;
  if (!read_whole_file(path, &bytes)) {
    *problem = "cannot read the configuration file " + path + ": " + std::strerror(errno);
    return false;
  }
  toml::table top;
  try {
    top = toml::parse(bytes, path);
  } catch (const toml::parse_error& error) {
    *problem = at_line(path, static_cast<std::int64_t>(error.source().begin.line)) +
               std::string(error.description());
    return false;
  }
  if (!read_table(*config, top, false, &config->settings, nullptr, problem)) return false;
  const toml::node* overrides = top.get("overrides");
  if (overrides == nullptr) return true;
  const auto* tables = overrides->as_array();
  if (tables == nullptr || !tables->is_array_of_tables()) {
    *problem = at_line(path, line_of(*overrides)) +
               "overrides takes tables: [[overrides]] with files = [\"pattern\", ...]";
    return false;
  }
  for (const toml::node& node : *tables) {
    Override override_of;
    override_of.line = line_of(node);
    if (!read_table(*config, *node.as_table(), true, &override_of.settings, &override_of,
                    problem)) {
      return false;
    }
    if (override_of.files.empty()) {
      *problem = at_line(path, override_of.line) + "[[overrides]] without files";
      return false;
    }
    config->overrides.push_back(std::move(override_of));
  }
  return true;
}

std::string find_config_file(const std::string& folder) {
  std::string at = folder;
  for (;;) {
    FileKind kind;
    FileIdentity identity;
    std::string candidate = join_path(at, kConfigFileName);
    if (describe_path(candidate, &kind, &identity) && kind == FileKind::kRegular) {
      return candidate;
    }
    for (const char* marker : {".git", ".hg", ".svn"}) {
      if (describe_path(join_path(at, marker), &kind, &identity)) return {};
    }
    std::string parent = parent_folder(at);
    if (parent == at) return {};
    at = std::move(parent);
  }
}

}  // namespace torvex::settings
