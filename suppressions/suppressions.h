// Suppressions in the deck: comments the solver skips and torvex reads.
//   GRID ... $ torvex: ignore E101,U001    the entry of this line
//   $ torvex: ignore D002                  (a line of its own) the next entry
//   $ torvex: ignore-file W002             every finding of this file
// A file is searched for "torvex:" in one pass over its bytes; only a file
// that holds it is read again line by line, to tell the entries its
// comments cover. Each file of a deck (the top deck and every included
// file) is read once, when a finding first points into it, or at the end.
#ifndef TORVEX_SUPPRESSIONS_SUPPRESSIONS_H_
#define TORVEX_SUPPRESSIONS_SUPPRESSIONS_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_source.h"
#include "console/place.h"

namespace torvex::suppressions {

/// One suppression comment and the lines its codes cover.
struct Suppression {
  LineNumber line = 0;  // where the comment stands
  bool whole_file = false;
  LineNumber first = 0, last = 0;  // the entry's lines (not for whole_file)
  std::vector<std::string> codes;  // as written, in capitals
  std::vector<bool> used;          // by code: it suppressed a finding
};

/// The suppressions of one file's bytes. top: the file is a top deck,
/// whose lines before BEGIN BULK (when it has one) are each an entry of
/// their own; the bulk data's entries go on over continuation lines.
std::vector<Suppression> parse(std::string_view bytes, bool top);

/// Whether bytes hold "torvex:" at all: the one pass over a clean file.
bool mentions(std::string_view bytes);

/// A suppression that suppressed nothing, for the note of rule N010.
struct Unused {
  Place at;
  std::string message;
};

/// The suppressions of the files of one deck.
class DeckSuppressions {
 public:
  /// top_name: the deck as the user named it; "-" (standard input) has
  /// none, as it cannot be read again.
  explicit DeckSuppressions(std::string top_name);
  /// The files that source holds are read from it (null: from the disk).
  void read_from(FileSource* source) { source_ = source; }
  /// A file is read only where may_hold(its name) says it may hold the
  /// mark (the reading of the deck saw it); unset: every file is.
  void read_only_where(std::function<bool(std::string_view)> may_hold) {
    may_hold_ = std::move(may_hold);
  }

  /// Whether a finding of code at at is suppressed; the suppression that
  /// does it counts as used. at.file empty is the top deck.
  bool suppresses(std::string_view code, const Place& at);

  /// Reads the files named that were not read yet (the included files),
  /// then lists the suppressions that suppressed nothing, file by file in
  /// the order read, each in line order. Places stay valid while this
  /// object lives.
  std::vector<Unused> unused(const std::vector<std::string>& included);

 private:
  std::vector<Suppression>& file(std::string_view name);
  std::string top_name_;
  bool can_read_;
  FileSource* source_ = nullptr;
  std::function<bool(std::string_view)> may_hold_;
  // By the file's name as a place names it ("" the top deck), in the
  // order read.
  std::map<std::string, std::vector<Suppression>, std::less<>> files_;
  std::vector<std::string> order_;
};

/// The bytes of the file named when it holds "torvex:" (else none, the
/// file read once block by block), or with whole every byte; false when it
/// cannot be read. A file that source holds is read from it.
bool read_whole_file(const std::string& name, std::string* bytes, bool whole = false,
                     FileSource* source = nullptr);

}  // namespace torvex::suppressions

#endif  // TORVEX_SUPPRESSIONS_SUPPRESSIONS_H_
