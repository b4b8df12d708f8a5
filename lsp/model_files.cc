#include "lsp/model_files.h"

#include <cerrno>
#include <utility>

#include "console/file_access.h"
#include "lsp/text_edits.h"

namespace torvex::lsp {

ModelFiles::~ModelFiles() {
  for (auto* files : {&texts_, &disk_}) {
    for (auto& [path, held] : *files) {
      if (held.fd >= 0) close_file(held.fd);
    }
  }
}

void ModelFiles::open_text(const std::string& path, std::string text) {
  Held& held = texts_[path];
  if (held.fd >= 0) close_file(held.fd);
  held.fd = -1;
  held.version = ++versions_;
  held.text = std::move(text);
}

std::string* ModelFiles::text(const std::string& path) {
  auto found = texts_.find(path);
  return found == texts_.end() ? nullptr : &found->second.text;
}

void ModelFiles::text_changed(const std::string& path) {
  auto found = texts_.find(path);
  if (found == texts_.end()) return;
  found->second.version = ++versions_;
  if (found->second.fd < 0) return;
  close_file(found->second.fd);
  found->second.fd = -1;
}

void ModelFiles::close_text(const std::string& path) {
  auto found = texts_.find(path);
  if (found == texts_.end()) return;
  if (found->second.fd >= 0) close_file(found->second.fd);
  texts_.erase(found);
}

int ModelFiles::descriptor(Held& held) {
  if (held.fd < 0) held.fd = memory_file(held.text);
  return held.fd;
}

ModelFiles::Held* ModelFiles::from_disk(const std::string& path) {
  std::int64_t modified = 0;
  std::uint64_t size = 0;
  if (!file_stamp(path, &modified, &size)) {
    // A file that has vanished is forgotten.
    auto gone = disk_.find(path);
    if (gone != disk_.end()) {
      if (gone->second.fd >= 0) close_file(gone->second.fd);
      disk_.erase(gone);
    }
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
  std::string bytes;
  bool read = describe_file(fd, &kind, &identity) && kind == FileKind::kRegular;
  if (read) {
    bytes.reserve(static_cast<std::size_t>(size));
    char block[64 * 1024];
    for (std::int64_t got; (got = read_file(fd, block, sizeof block)) != 0;) {
      if (got < 0) {
        read = false;
        break;
      }
      bytes.append(block, static_cast<std::size_t>(got));
    }
  }
  close_file(fd);
  if (!read) return nullptr;
  ++disk_reads_;
  Held& held = disk_[path];
  if (held.fd >= 0) close_file(held.fd);
  held.fd = -1;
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
    if (it->second.fd >= 0) close_file(it->second.fd);
    it = disk_.erase(it);
  }
}

bool ModelFiles::bytes(const std::string& path, std::string* out) {
  if (std::string* open = text(path)) {
    *out = *open;
    return true;
  }
  Held* held = from_disk(path);
  if (held == nullptr) return false;
  *out = held->text;
  return true;
}

const std::string* ModelFiles::held(const std::string& path) {
  if (std::string* open = text(path)) return open;
  Held* kept = from_disk(path);
  return kept == nullptr ? nullptr : &kept->text;
}

int ModelFiles::open(const std::string& name) {
  const std::string path = normal_path(name);
  auto open_text = texts_.find(path);
  Held* held = open_text != texts_.end() ? &open_text->second : from_disk(path);
  if (held == nullptr) return -1;
  const int fd = descriptor(*held);
  if (fd < 0) return -1;
  // The copies share one position: each reader starts at the first byte.
  const int copy = duplicate_file(fd);
  if (copy >= 0) rewind_file(copy);
  return copy;
}

}  // namespace torvex::lsp
