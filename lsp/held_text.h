// The bytes of one file the server holds (a text open in the editor, or
// the kept copy of a file on disk), held once: on Linux in a memory file
// that the checks read through a descriptor and the server reads and
// edits through a shared mapping of it; elsewhere (Windows: no memory
// files) in a string, from which a temporary file is made when a check
// first asks after a change, as memory_file() makes it.
#ifndef TORVEX_LSP_HELD_TEXT_H_
#define TORVEX_LSP_HELD_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace torvex::lsp {

class HeldText {
 public:
  HeldText() = default;
  ~HeldText();
  HeldText(HeldText&& other) noexcept;
  HeldText& operator=(HeldText&& other) noexcept;
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;

  /// The bytes, valid until the next change.
  std::string_view view() const;
  std::size_t size() const { return view().size(); }

  /// Replaces the bytes [from, to) (cut to the text) by replacement, which
  /// is no view of this text. Where the memory file cannot grow or be cut,
  /// the text goes on in a string.
  void replace(std::size_t from, std::size_t to, std::string_view replacement);
  void assign(std::string_view bytes) { replace(0, size(), bytes); }
  void append(std::string_view bytes) { replace(size(), size(), bytes); }

  /// A descriptor of a file holding the bytes, owned by this text (the
  /// caller duplicates it), or -1 when none can be made.
  int descriptor();

  /// Whether the bytes are held in a memory file alone (no second copy).
  bool held_once() const { return map_ != nullptr; }

 private:
  void release();
  // A memory file and its mapping, made on the first change (Linux);
  // false when there is none to be had, and the string serves.
  bool make_memory_file();
  bool grow_mapping(std::size_t size);

  // The memory file: its descriptor, mapping (mapped_ bytes, at least the
  // file's size_ bytes) when held_once().
  int fd_ = -1;
  char* map_ = nullptr;
  std::size_t mapped_ = 0;
  std::size_t size_ = 0;
  bool tried_memory_file_ = false;
  // Otherwise: the bytes, and a temporary file of them made when asked
  // (fd_, closed at each change).
  std::string text_;
};

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_HELD_TEXT_H_
