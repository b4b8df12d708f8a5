// The file patterns of a configuration file's overrides, as in
// `files = ["legacy/**/*.bdf"]`.
#ifndef TORVEX_SETTINGS_FILE_PATTERN_H_
#define TORVEX_SETTINGS_FILE_PATTERN_H_

#include <string_view>

namespace torvex::settings {

/// Whether path, relative to the configuration file's folder with /
/// between its folders, matches pattern: * stands for any characters of a
/// name but /, ? for one of them, and a whole ** name for any number of
/// folders (none too). A pattern without / matches a file's name in any
/// folder ("*.bdf"). Letters match in their case only.
bool matches_file_pattern(std::string_view pattern, std::string_view path);

}  // namespace torvex::settings

#endif  // TORVEX_SETTINGS_FILE_PATTERN_H_
