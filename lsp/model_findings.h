// One check of a model for the editor: the top deck and its included
// files read as the command line reads them, every finding kept with its
// file and line.
#ifndef TORVEX_LSP_MODEL_FINDINGS_H_
#define TORVEX_LSP_MODEL_FINDINGS_H_

#include <string>
#include <vector>

#include "checker/findings.h"
#include "command_line/options.h"
#include "console/file_source.h"
#include "console/place.h"

namespace torvex::lsp {

/// A finding of the check, in the file it points into (a normal path).
struct Finding {
  std::string file;
  LineNumber line = 0;  // from 1; 0 for none
  Severity severity = Severity::kError;
  std::string code;
  std::string message;
};

struct ModelFindings {
  /// The files of the model: the top deck first, then each file included,
  /// once each, as normal paths.
  std::vector<std::string> files;
  std::vector<Finding> findings;
  /// Why the model could not be checked (not opened, not read whole):
  /// empty when it was.
  std::string problem;
};

/// Checks the model whose top deck is top (a normal path) with options
/// (a deck's settings), files read through source.
ModelFindings check_model(const std::string& top, const Options& options,
                          FileSource* source);

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_MODEL_FINDINGS_H_
