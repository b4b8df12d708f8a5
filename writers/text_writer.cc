#include "writers/text_writer.h"

#include <string>

#include "writers/messages.h"

namespace torvex {

void TextWriter::write(const IncludeFailure& f) {
  if (errors_ == nullptr) return;
  std::string line = "torvex: ";
  line += f.at.file.empty() ? deck_name_ : f.at.file;
  if (f.at.line > 0) {
    line += ':';
    line += std::to_string(f.at.line);
  }
  line += ": ";
  append_message(&line, f);
  line += " [";
  line += f.code;
  line += "]\n";
  // What the report said so far comes first.
  out_.flush();
  errors_->message(line);
}

void TextWriter::write(const UnresolvedReference& f) {
  if (!references_started_) {
    references_started_ = true;
    out_.put("\n Unresolved references:\n");
  }
  std::string line = " ";
  line += f.at.file.empty() ? deck_name_ : f.at.file;
  line += ':';
  line += std::to_string(f.at.line);
  line += ": ";
  append_message(&line, f);
  line += " [";
  line += f.code;
  line += "]\n";
  out_.put(line);
}

void TextWriter::write(const ModelFinding& f) {
  if (f.kind == "undefined" || f.kind == "wrong_kind") {
    if (++undefined_ > kShownUndefined) return;
  }
  if (!model_started_) {
    model_started_ = true;
    out_.put("\n Model checks:\n");
  }
  std::string line = " ";
  line += f.at.file.empty() ? deck_name_ : f.at.file;
  if (f.at.line > 0) {
    line += ':';
    line += std::to_string(f.at.line);
  }
  line += f.level == Severity::kError     ? ": error: "
          : f.level == Severity::kWarning ? ": warning: "
                                          : ": note: ";
  append_message(&line, f);
  line += " [";
  line += f.code;
  line += "]\n";
  out_.put(line);
}

void TextWriter::write(const ModelFindingsEnd&) {
  if (undefined_ <= kShownUndefined) return;
  std::string line = " ... and ";
  line += std::to_string(undefined_ - kShownUndefined);
  line +=
      " more IDs looked up that no entry of the right kind defines (the gcc and json "
      "formats list every one)\n";
  out_.put(line);
}

}  // namespace torvex
