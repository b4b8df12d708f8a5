// The language server's transport: JSON-RPC messages, each a header of
// "Content-Length: N" (and other fields, ignored) ended by an empty line,
// then N bytes of JSON, over standard input and standard output.
#ifndef TORVEX_LSP_MESSAGE_STREAM_H_
#define TORVEX_LSP_MESSAGE_STREAM_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace torvex::lsp {

/// What MessageReader::next() found.
enum class Read {
  kMessage,    // a body, whole
  kBadHeader,  // a header without a usable Content-Length: skipped
  kEnd,        // the input ended (or could not be read)
};

/// Reads messages from a descriptor in large blocks.
class MessageReader {
 public:
  /// The largest body taken; a larger one is a bad header, its bytes
  /// skipped, so that a wrong length cannot take all memory.
  static constexpr std::size_t kMaxBody = std::size_t{1} << 30;
  /// The longest header line taken.
  static constexpr std::size_t kMaxHeaderLine = 8192;

  explicit MessageReader(int fd) : fd_(fd) {}
  /// The next message's body in *body; for kBadHeader *problem says what
  /// was wrong with the header.
  Read next(std::string* body, std::string* problem);

 private:
  // The next header line without its CR LF (or LF); false at the end.
  bool header_line(std::string* line, bool* too_long);
  bool fill();
  int fd_;
  std::string buffer_;
  std::size_t pos_ = 0;
  // A header line found inside a line of other bytes, read next.
  std::string pending_line_;
  bool ended_ = false;
};

/// Writes messages to a descriptor, one whole message at a time.
class MessageWriter {
 public:
  explicit MessageWriter(int fd) : fd_(fd) {}
  /// Writes body with its header; false once writing has failed.
  bool write(std::string_view body);

 private:
  int fd_;
  std::mutex mutex_;
  bool failed_ = false;
};

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_MESSAGE_STREAM_H_
