// The settings each deck is checked with: what its configuration file
// and the overrides that match it set, under what the command line gave.
#ifndef TORVEX_SETTINGS_DECK_SETTINGS_H_
#define TORVEX_SETTINGS_DECK_SETTINGS_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_line/options.h"
#include "settings/config_file.h"

namespace torvex::settings {

/// The settings of one deck, and where each came from: "default",
/// "command line", "PATH:LINE" (the file's key) or "PATH:LINE [[overrides]]".
struct Settings {
  Options options;                             // its decks list empty
  std::string config_file;                     // empty for none
  std::map<std::string, std::string> sources;  // key: where it came from
};

class DeckSettings {
 public:
  /// Finds and reads the configuration file of every deck of
  /// command_line (the one --config names, or each deck's torvex.toml) and
  /// works out each deck's settings. False, with *problem saying which
  /// file, line and key, when a file cannot be read or is malformed, or a
  /// value is not what its key takes.
  bool prepare(const Options& command_line, std::string* problem);

  /// The settings of deck i of the command line. Decks with the same
  /// settings share them.
  const Settings& of(std::size_t deck) const { return *decks_[deck]; }

 private:
  bool load(const std::string& path, const ConfigFile** config, std::string* problem);

  std::map<std::string, std::string> found_in_folder_;  // folder: its file
  std::map<std::string, std::unique_ptr<ConfigFile>> files_;
  // File and the overrides that matched (as text): the settings.
  std::map<std::string, std::shared_ptr<const Settings>> made_;
  std::vector<std::shared_ptr<const Settings>> decks_;
};

/// The settings of a deck as torvex --show-settings writes them: a
/// comment naming the deck and the configuration file, then each key as
/// the file would set it and, after #, where its value came from.
std::string describe_settings(const std::string& deck, const Settings& settings);

}  // namespace torvex::settings

#endif  // TORVEX_SETTINGS_DECK_SETTINGS_H_
