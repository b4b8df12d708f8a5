// Names of files and folders for the configuration: UTF-8 text with /
// between folders, on Windows too.
#ifndef TORVEX_SETTINGS_PATHS_H_
#define TORVEX_SETTINGS_PATHS_H_

#include <string>

namespace torvex::settings {

/// The absolute folder holding the file named (for - , standard input:
/// the working folder).
std::string absolute_folder_of(const std::string& file);
/// The absolute form of the file named.
std::string absolute_path(const std::string& file);
/// name as it stands when absolute; otherwise name within folder.
std::string resolve_from(const std::string& folder, const std::string& name);
/// folder/name.
std::string join_path(const std::string& folder, const std::string& name);
/// The folder above folder; folder itself at the root.
std::string parent_folder(const std::string& folder);
/// path (absolute) as seen from folder (absolute), e.g. "legacy/a.bdf";
/// starts with ../ when path is not within folder.
std::string relative_path(const std::string& path, const std::string& folder);

}  // namespace torvex::settings

#endif  // TORVEX_SETTINGS_PATHS_H_
