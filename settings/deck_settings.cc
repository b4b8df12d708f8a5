#include "settings/deck_settings.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "rules/rules.h"
#include "settings/file_pattern.h"
#include "settings/paths.h"

namespace torvex::settings {
namespace {

// A key of the configuration file, the command-line option that sets the
// same, how to put it back to its default, and its value as TOML.
struct Key {
  const char* key;
  const char* option;
  void (*reset)(Options*);
  std::string (*show)(const Options&);
};

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string strings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(texts[i]);
  }
  return out + "]";
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A key of a table bare when TOML lets it be, quoted otherwise.
std::string table_key(std::string_view name) {
  bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
  });
  return bare ? std::string(name) : quoted(name);
}

const Key kKeys[] = {
    {"include-dirs", "include-dir", [](Options* o) { o->include_search.folders.clear(); },
     [](const Options& o) { return strings(o.include_search.folders); }},
    {"symbols", "symbol", [](Options* o) { o->include_search.symbols.clear(); },
     [](const Options& o) {
       if (o.include_search.symbols.empty()) return std::string("{}");
       std::string out = "{ ";
       for (std::size_t i = 0; i < o.include_search.symbols.size(); ++i) {
         const auto& [name, folder] = o.include_search.symbols[i];
         if (i > 0) out += ", ";
         out += table_key(name) + " = " + quoted(folder);
       }
       return out + " }";
     }},
    {"select", "select", [](Options* o) { o->select.clear(); },
     [](const Options& o) { return strings(o.select); }},
    {"ignore", "ignore", [](Options* o) { o->ignore.clear(); },
     [](const Options& o) { return strings(o.ignore); }},
    {"fail-on", "fail-on", [](Options* o) { o->fail_on = Options().fail_on; },
     [](const Options& o) { return quoted(rules::severity_name(o.fail_on)); }},
    {"modes-factor", "modes-factor",
     [](Options* o) { o->thresholds.modes_factor = modal::Thresholds().modes_factor; },
     [](const Options& o) { return number(o.thresholds.modes_factor); }},
    {"band-points", "band-points",
     [](Options* o) { o->thresholds.band_points = modal::Thresholds().band_points; },
     [](const Options& o) { return number(o.thresholds.band_points); }},
    {"steps-per-period", "steps-per-period",
     [](Options* o) {
       o->thresholds.steps_per_period = modal::Thresholds().steps_per_period;
     },
     [](const Options& o) { return number(o.thresholds.steps_per_period); }},
    {"max-damping", "max-damping",
     [](Options* o) { o->thresholds.max_damping = modal::Thresholds().max_damping; },
     [](const Options& o) { return number(o.thresholds.max_damping); }},
    {"mass-ratio", "mass-ratio", [](Options* o) { o->mass_ratio = Options().mass_ratio; },
     [](const Options& o) { return number(o.mass_ratio); }},
};

const Key& key_named(std::string_view name) {
  for (const Key& key : kKeys) {
    if (name == key.key) return key;
  }
  // The file's reader knows the same keys (config_keys()).
  return kKeys[0];
}

bool given(const Options& options, const char* option) {
  return std::find(options.given.begin(), options.given.end(), option) !=
         options.given.end();
}

// Sets one key from the file, in place of what was there.
bool apply_file_setting(const ConfigFile& config, const FileSetting& setting,
                        const std::string& where, Settings* settings,
                        std::string* problem) {
  const Key& key = key_named(setting.key);
  if (given(settings->options, key.option)) return true;
  key.reset(&settings->options);
  for (const std::string& text : setting.texts) {
    std::string what;
    if (!apply_setting(key.option, text, &settings->options, &what)) {
      *problem = config.path + ":" + std::to_string(setting.line) + ": " + what;
      return false;
    }
  }
  settings->sources[key.key] = where;
  return true;
}

}  // namespace

bool DeckSettings::load(const std::string& path, const ConfigFile** config,
                        std::string* problem) {
  auto& file = files_[path];
  if (!file) {
    auto read = std::make_unique<ConfigFile>();
    bool valid = read_config_file(path, read.get(), problem);
    // Every value is checked now, also of overrides no deck matches.
    auto check = [&](const std::vector<FileSetting>& settings) {
      for (const FileSetting& setting : settings) {
        Settings scratch;
        if (!apply_file_setting(*read, setting, {}, &scratch, problem)) return false;
      }
      return true;
    };
    valid = valid && check(read->settings);
    for (std::size_t i = 0; valid && i < read->overrides.size(); ++i) {
      valid = check(read->overrides[i].settings);
    }
    if (!valid) {
      files_.erase(path);
      return false;
    }
    file = std::move(read);
  }
  *config = file.get();
  return true;
}

bool DeckSettings::prepare(const Options& command_line, std::string* problem) {
  decks_.clear();
  for (const std::string& deck : command_line.decks) {
    std::string path = command_line.config_file;
    const std::string folder = absolute_folder_of(deck);
    if (path.empty()) {
      auto found = found_in_folder_.find(folder);
      if (found == found_in_folder_.end()) {
        found = found_in_folder_.emplace(folder, find_config_file(folder)).first;
      }
      path = found->second;
    }
    const ConfigFile* config = nullptr;
    if (!path.empty() && !load(path, &config, problem)) return false;

    // Which overrides hold for the deck, in the file's order.
    std::vector<const Override*> matched;
    std::string made_key = path;
    if (config != nullptr && deck != "-") {
      const std::string relative = relative_path(absolute_path(deck), config->folder);
      for (std::size_t i = 0; i < config->overrides.size(); ++i) {
        const Override& override_of = config->overrides[i];
        bool hit = std::any_of(override_of.files.begin(), override_of.files.end(),
                               [&](const std::string& pattern) {
                                 return matches_file_pattern(pattern, relative);
                               });
        if (hit) {
          matched.push_back(&override_of);
          made_key += "|" + std::to_string(i);
        }
      }
    }
    auto& made = made_[made_key];
    if (!made) {
      auto settings = std::make_shared<Settings>();
      settings->options = command_line;
      settings->options.decks.clear();
      settings->config_file = path;
      for (const Key& key : kKeys) {
        if (given(command_line, key.option)) {
          settings->sources[key.key] = "command line";
        } else {
          key.reset(&settings->options);
          settings->sources[key.key] = "default";
        }
      }
      if (config != nullptr) {
        for (const FileSetting& setting : config->settings) {
          std::string where = config->path + ":" + std::to_string(setting.line);
          if (!apply_file_setting(*config, setting, where, settings.get(), problem)) {
            return false;
          }
        }
        for (const Override* override_of : matched) {
          for (const FileSetting& setting : override_of->settings) {
            std::string where =
                config->path + ":" + std::to_string(setting.line) + " [[overrides]]";
            if (!apply_file_setting(*config, setting, where, settings.get(), problem)) {
              return false;
            }
          }
        }
      }
      made = std::move(settings);
    }
    decks_.push_back(made);
  }
  return true;
}

std::string describe_settings(const std::string& deck, const Settings& settings) {
  std::string out = "# settings of " + deck + "\n";
  out += settings.config_file.empty()
             ? std::string("# no configuration file\n")
             : "# configuration file: " + settings.config_file + "\n";
  for (const Key& key : kKeys) {
    out += std::string(key.key) + " = " + key.show(settings.options) + "  # " +
           settings.sources.at(key.key) + "\n";
  }
  return out;
}

}  // namespace torvex::settings
