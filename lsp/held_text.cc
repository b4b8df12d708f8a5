#include "lsp/held_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/file_access.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace torvex::lsp {

HeldText::~HeldText() { release(); }

HeldText::HeldText(HeldText&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      map_(std::exchange(other.map_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      size_(std::exchange(other.size_, 0)),
      tried_memory_file_(other.tried_memory_file_),
      text_(std::move(other.text_)) {}

HeldText& HeldText::operator=(HeldText&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    map_ = std::exchange(other.map_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    size_ = std::exchange(other.size_, 0);
    tried_memory_file_ = other.tried_memory_file_;
    text_ = std::move(other.text_);
  }
  return *this;
}

void HeldText::release() {
#ifdef __linux__
  if (map_ != nullptr) ::munmap(map_, mapped_);
#endif
  map_ = nullptr;
  mapped_ = size_ = 0;
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
}

std::string_view HeldText::view() const {
  return map_ != nullptr ? std::string_view(map_, size_) : std::string_view(text_);
}

bool HeldText::make_memory_file() {
#ifdef __linux__
  const int fd = ::memfd_create("torvex-text", MFD_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  if (grow_mapping(1)) return true;
  close_file(fd_);
  fd_ = -1;
#endif
  return false;
}

bool HeldText::grow_mapping(std::size_t size) {
#ifdef __linux__
  if (map_ != nullptr && size <= mapped_) return true;
  // Twice as large each time: a text typed into grows by small steps.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t length = std::max(size, 2 * mapped_);
  length = (length + page - 1) / page * page;
  // The mapping may reach past the file's end; those bytes are never
  // touched before the file is made long enough.
  void* at = map_ == nullptr
                 ? ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0)
                 : ::mremap(map_, mapped_, length, MREMAP_MAYMOVE);
  if (at == MAP_FAILED) return false;
  map_ = static_cast<char*>(at);
  mapped_ = length;
  return true;
#else
  (void)size;
  return false;
#endif
}

void HeldText::replace(std::size_t from, std::size_t to, std::string_view replacement) {
  const std::size_t size = this->size();
  from = std::min(from, size);
  to = std::clamp(to, from, size);
  if (!tried_memory_file_) {
    tried_memory_file_ = true;
    if (text_.empty()) make_memory_file();
  }
#ifdef __linux__
  if (map_ != nullptr) {
    const std::size_t new_size = size - (to - from) + replacement.size();
    bool done = true;
    if (new_size > size)
      done =
          grow_mapping(new_size) && ::ftruncate(fd_, static_cast<off_t>(new_size)) == 0;
    if (done) {
      std::memmove(map_ + from + replacement.size(), map_ + to, size - to);
      if (!replacement.empty())
        std::memcpy(map_ + from, replacement.data(), replacement.size());
      if (new_size < size) done = ::ftruncate(fd_, static_cast<off_t>(new_size)) == 0;
      if (done) {
        size_ = new_size;
        return;
      }
      // The file could not be cut to the text's size: the text goes on in
      // a string.
      std::string bytes(map_, new_size);
      release();
      text_ = std::move(bytes);
      return;
    }
    // No memory for the longer text in the file: the text goes on in a
    // string.
    std::string bytes(view());
    release();
    text_ = std::move(bytes);
  }
#endif
  // A temporary file made from the bytes before is stale.
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  text_.replace(from, to - from, replacement);
}

int HeldText::descriptor() {
  if (map_ == nullptr && fd_ < 0) fd_ = memory_file(text_);
  return fd_;
}

}  // namespace torvex::lsp
