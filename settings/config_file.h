// The configuration file torvex.toml: settings kept with the decks rather
// than on every command line, with overrides for file patterns.
#ifndef TORVEX_SETTINGS_CONFIG_FILE_H_
#define TORVEX_SETTINGS_CONFIG_FILE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvex::settings {

/// The file name looked for in a deck's folder and the folders above it.
inline constexpr char kConfigFileName[] = "torvex.toml";

/// One setting as a file gives it: the key, the texts of its value as the
/// command line would take them (one for a number or a word, one per item
/// of a list, NAME=DIR per symbol; folders made absolute from the file's
/// folder), and the line of the key.
struct FileSetting {
  std::string key;
  std::vector<std::string> texts;
  std::int64_t line = 0;
};

/// An [[overrides]] table: its settings hold for the decks that one of
/// its patterns matches, relative to the file's folder.
struct Override {
  std::vector<std::string> files;
  std::int64_t line = 0;
  std::vector<FileSetting> settings;
};

struct ConfigFile {
  std::string path;    // as found or given
  std::string folder;  // the file's folder, absolute
  std::vector<FileSetting> settings;
  std::vector<Override> overrides;
};

/// The keys a configuration file may set (and each override but files):
/// include-dirs, symbols, select, ignore, fail-on, modes-factor,
/// band-points, steps-per-period, max-damping, mass-ratio.
const std::vector<std::string>& config_keys();

/// Reads the configuration file at path. False, with *problem saying
/// "PATH:LINE: what", when it cannot be read, is not TOML, sets a key that
/// does not exist or gives a key a value of the wrong type. The values
/// themselves are checked where they are applied.
bool read_config_file(const std::string& path, ConfigFile* config, std::string* problem);

/// The configuration file that governs a deck in folder (absolute): the
/// first torvex.toml in folder or a folder above it, the search stopping
/// at the root of a version-controlled tree (a folder holding .git, .hg or
/// .svn); empty when there is none.
std::string find_config_file(const std::string& folder);

}  // namespace torvex::settings

#endif  // TORVEX_SETTINGS_CONFIG_FILE_H_
