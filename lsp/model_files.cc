#include "lsp/model_files.h"

#include <cerrno>
#include <utility>

#include "console/file_access.h"
#include "lsp/text_edits.h"

namespace torvex::lsp {

void ModelFiles::open_text(const std::string& path, std::string text) {
  Held& held = texts_[path];
  held.version = ++versions_;
  held.text.assign(text);
}

HeldText* ModelFiles::text(const std::string& path) {
  auto found = texts_.find(path);
  return found == texts_.end() ? nullptr : &found->second.text;
}

void ModelFiles::text_changed(const std::string& path) {
  auto found = texts_.find(path);
  if (found != texts_.end()) found->second.version = ++versions_;
}

void ModelFiles::close_text(const std::string& path) { texts_.erase(path); }

ModelFiles::Held* ModelFiles::from_disk(const std::string& path) {
  std::int64_t modified = 0;
  std::uint64_t size = 0;
  if (!file_stamp(path, &modified, &size)) {
    // A file that has vanished is forgotten.
    disk_.erase(path);
    return nullptr;
  }
  auto found = disk_.find(path);
  if (found != disk_.end() && found->second.modified == modified &&
      found->second.size == size) {
    return &found->second;
  }
  const int fd = open_file(path);
  if (fd < 0) return nullptr;
  FileKind kind;
  FileIdentity identity;
  HeldText bytes;
  bool read = describe_file(fd, &kind, &identity) && kind == FileKind::kRegular;
  if (read) {
    char block[64 * 1024];
    for (std::int64_t got; (got = read_file(fd, block, sizeof block)) != 0;) {
      if (got < 0) {
        read = false;
        break;
      }
      bytes.append(std::string_view(block, static_cast<std::size_t>(got)));
    }
  }
  close_file(fd);
  if (!read) return nullptr;
  ++disk_reads_;
  Held& held = disk_[path];
  held.modified = modified;
  held.size = size;
  held.text = std::move(bytes);
  return &held;
}

void ModelFiles::keep_only(const std::set<std::string, std::less<>>& keep) {
  for (auto it = disk_.begin(); it != disk_.end();) {
    if (keep.count(it->first) != 0) {
      ++it;
      continue;
    }
    it = disk_.erase(it);
  }
}

bool ModelFiles::bytes(const std::string& path, std::string* out) {
  const std::optional<std::string_view> bytes = held(path);
  if (!bytes) return false;
  out->assign(*bytes);
  return true;
}

std::optional<std::string_view> ModelFiles::held(const std::string& path) {
  if (HeldText* open = text(path)) return open->view();
  Held* kept = from_disk(path);
  if (kept == nullptr) return std::nullopt;
  return kept->text.view();
}

int ModelFiles::open(const std::string& name) {
  const std::string path = normal_path(name);
  auto open_text = texts_.find(path);
  Held* held = open_text != texts_.end() ? &open_text->second : from_disk(path);
  if (held == nullptr) return -1;
  const int fd = held->text.descriptor();
  if (fd < 0) return -1;
  // The copies share one position: each reader starts at the first byte.
  const int copy = duplicate_file(fd);
  if (copy >= 0) rewind_file(copy);
  return copy;
}

}  // namespace torvex::lsp
