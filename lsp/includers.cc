#include "lsp/includers.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "console/file_access.h"
#include "lsp/text_edits.h"

namespace torvex::lsp {
namespace {

bool is_deck_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == "nas" || extension == "bdf" || extension == "dat" ||
         extension == "blk";
}

// The decks of folder, as normal paths.
void decks_in(const std::string& folder, std::vector<std::string>* decks) {
  std::error_code error;
  std::filesystem::directory_iterator entries(
      std::filesystem::path(std::u8string(folder.begin(), folder.end())), error);
  for (; !error && entries != std::filesystem::directory_iterator();
       entries.increment(error)) {
    const std::u8string name = entries->path().generic_u8string();
    std::string path(name.begin(), name.end());
    if (is_deck_name(path) && entries->is_regular_file(error))
      decks->push_back(normal_path(path));
  }
}

}  // namespace

std::vector<std::string> include_names(std::string_view text) {
  std::vector<std::string> names;
  std::string name;
  bool goes_on = false;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (goes_on) {
      if (continue_include_name(line, &name)) {
        goes_on = false;
        names.push_back(name);
      }
      continue;
    }
    // Most lines start with no I: they are no statement.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || (line[first] != 'I' && line[first] != 'i'))
      continue;
    switch (read_include_statement(line, &name)) {
      case Statement::kComplete:
        names.push_back(name);
        break;
      case Statement::kContinued:
        goes_on = true;
        break;
      case Statement::kNone:
        break;
    }
  }
  return names;
}

const std::vector<std::string>& Includers::included_by(const std::string& deck) {
  Statements& known = statements_[deck];
  std::int64_t modified = 0;
  std::uint64_t size = 0;
  // An open text is read again when it changed, a file on disk likewise.
  const std::uint64_t version = files_.text_version(deck);
  if (version != 0
          ? version == known.text_version
          : known.text_version == 0 && file_stamp(deck, &modified, &size) &&
                known.size == size && known.modified == modified && modified != 0) {
    return known.included;
  }
  if (version == 0) file_stamp(deck, &modified, &size);
  known.modified = modified;
  known.size = size;
  known.text_version = version;
  known.included.clear();
  std::string text;
  if (!files_.bytes(deck, &text)) return known.included;
  const IncludeSearch search = search_of_(deck);
  const std::string folder = folder_of(deck);
  for (const std::string& name : include_names(text)) {
    std::string failure;
    for (const std::string& candidate :
         include_candidates(name, folder, folder, search, &failure)) {
      const std::string path = normal_path(candidate);
      FileKind kind;
      FileIdentity identity;
      if (files_.is_open(path) || describe_path(path, &kind, &identity)) {
        known.included.push_back(path);
        break;
      }
    }
  }
  return known.included;
}

std::vector<std::string> Includers::top_decks(const std::string& file,
                                              const std::string& root) {
  // The decks that may include it: in its folder and those above.
  std::vector<std::string> decks;
  std::string folder = folder_of(file);
  const std::string root_folder = root.empty() || root.back() == '/' ? root : root + "/";
  for (;;) {
    decks_in(folder, &decks);
    if (root_folder.empty() || folder.size() <= root_folder.size() ||
        folder.compare(0, root_folder.size(), root_folder) != 0) {
      break;
    }
    // Up one folder: folder ends with '/'.
    const std::size_t slash = folder.rfind('/', folder.size() - 2);
    if (slash == std::string::npos) break;
    folder.erase(slash + 1);
  }
  std::sort(decks.begin(), decks.end());
  decks.erase(std::unique(decks.begin(), decks.end()), decks.end());
  // Who includes whom, among them: each deck's statements once.
  std::map<std::string, std::vector<std::string>> includers;
  for (const std::string& deck : decks) {
    for (const std::string& included : included_by(deck)) {
      if (included != deck) includers[included].push_back(deck);
    }
  }
  // Up the chain from file to the decks nothing includes.
  std::set<std::string> tops, seen{file};
  std::vector<std::string> todo{file};
  while (!todo.empty()) {
    const std::string at = todo.back();
    todo.pop_back();
    auto found = includers.find(at);
    if (found == includers.end()) {
      tops.insert(at);
      continue;
    }
    for (const std::string& deck : found->second) {
      if (seen.insert(deck).second) todo.push_back(deck);
    }
  }
  // A cycle with no deck outside it: the file is its own top.
  if (tops.empty()) tops.insert(file);
  return {tops.begin(), tops.end()};
}

}  // namespace torvex::lsp
