// The top decks of an included file: the decks, in its folder and the
// folders above it up to the workspace's root, whose INCLUDE statements
// name it, directly or through other included files.
#ifndef TORVEX_LSP_INCLUDERS_H_
#define TORVEX_LSP_INCLUDERS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/include_names.h"
#include "lsp/model_files.h"

namespace torvex::lsp {

class Includers {
 public:
  /// search_of gives the include search of a deck (its settings).
  Includers(ModelFiles& files, std::function<IncludeSearch(const std::string&)> search_of)
      : files_(files), search_of_(std::move(search_of)) {}

  /// The decks (*.nas, *.bdf, *.dat, *.blk, in any case) that include file
  /// and that no such deck includes in turn, in the order of their paths;
  /// file itself when none does. root: the folder searched up to (empty:
  /// file's folder alone). Paths are normal paths.
  std::vector<std::string> top_decks(const std::string& file, const std::string& root);

 private:
  struct Statements {
    std::int64_t modified = 0;
    std::uint64_t size = 0;
    std::uint64_t text_version = 0;     // of the open text read, 0 for none
    std::vector<std::string> included;  // normal paths of the files named
  };
  // The files deck includes, read again when it changed.
  const std::vector<std::string>& included_by(const std::string& deck);

  ModelFiles& files_;
  std::function<IncludeSearch(const std::string&)> search_of_;
  std::map<std::string, Statements> statements_;
};

/// The names of the INCLUDE statements of a text, as written.
std::vector<std::string> include_names(std::string_view text);

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_INCLUDERS_H_
