// The files of the models the server checks: the texts open in the
// editor, which count in place of the files on disk, and the other files
// read from disk, kept in memory with their modification time so that a
// check after an edit reads again only the files that changed.
#ifndef TORVEX_LSP_MODEL_FILES_H_
#define TORVEX_LSP_MODEL_FILES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "console/file_source.h"
#include "lsp/held_text.h"

namespace torvex::lsp {

class ModelFiles final : public FileSource {
 public:
  ModelFiles() = default;
  ~ModelFiles() override = default;
  ModelFiles(const ModelFiles&) = delete;
  ModelFiles& operator=(const ModelFiles&) = delete;

  /// An open text, by its normal path (see normal_path()).
  void open_text(const std::string& path, std::string text);
  /// The text open at path, to read or edit, or null.
  HeldText* text(const std::string& path);
  /// The text has changed (after edits through text()).
  void text_changed(const std::string& path);
  void close_text(const std::string& path);
  bool is_open(const std::string& path) const { return texts_.count(path) != 0; }
  /// A number that changes whenever an open text changes (0: not open).
  std::uint64_t text_version(const std::string& path) const {
    auto found = texts_.find(path);
    return found == texts_.end() ? 0 : found->second.version;
  }

  /// The bytes of the file at path as the checks see it: the open text,
  /// else the file on disk (kept); false when it cannot be read.
  bool bytes(const std::string& path, std::string* out);

  /// The held bytes of the file at path (the open text, else the kept
  /// copy of the file on disk, read when it changed), valid until the next
  /// change; null when it cannot be read.
  std::optional<std::string_view> held(const std::string& path);

  /// FileSource: the memory file of the open text or of the kept bytes of
  /// the file on disk, read again when its time or size changed. On Linux
  /// the bytes are held once, in that memory file (see HeldText).
  int open(const std::string& name) override;

  /// Lets go of the kept copies of files on disk that no path of keep
  /// names (normal paths): the files of the models no longer checked, so
  /// that memory follows the models, not every file ever read.
  void keep_only(const std::set<std::string, std::less<>>& keep);

  /// How many times a file was read from disk: what the cache saves.
  std::uint64_t disk_reads() const { return disk_reads_; }

 private:
  struct Held {
    std::int64_t modified = 0;
    std::uint64_t size = 0;
    std::uint64_t version = 0;  // of an open text
    HeldText text;
  };
  // The kept copy of the file on disk, read when it changed; null when it
  // cannot be read.
  Held* from_disk(const std::string& path);

  std::map<std::string, Held, std::less<>> texts_;
  std::map<std::string, Held, std::less<>> disk_;
  std::uint64_t disk_reads_ = 0;
  std::uint64_t versions_ = 0;
};

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_MODEL_FILES_H_
