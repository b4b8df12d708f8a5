#include "lsp/message_stream.h"

#include <charconv>
#include <cstdint>

#include "console/file_access.h"

namespace torvex::lsp {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

bool MessageReader::fill() {
  if (ended_) return false;
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kBlockBytes);
  const std::int64_t got = read_file(fd_, buffer_.data() + had, kBlockBytes);
  buffer_.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got <= 0) ended_ = true;
  return got > 0;
}

bool MessageReader::header_line(std::string* line, bool* too_long) {
  line->clear();
  *too_long = false;
  for (;;) {
    const std::size_t newline = buffer_.find('\n', pos_);
    if (newline != std::string::npos) {
      std::size_t end = newline;
      if (end > pos_ && buffer_[end - 1] == '\r') --end;
      if (!*too_long) line->assign(buffer_, pos_, end - pos_);
      pos_ = newline + 1;
      return true;
    }
    if (buffer_.size() - pos_ > kMaxHeaderLine) {
      // A line beyond any header's length: its bytes go, up to its end.
      *too_long = true;
      pos_ = buffer_.size();
    }
    if (!fill()) return false;
  }
}

// Where a header line holds Content-Length after other bytes (a body
// shorter than its length said, then the next header): its position, or
// npos.
std::size_t later_length_field(std::string_view line) {
  constexpr std::string_view kField = "content-length";
  for (std::size_t at = 1; at + kField.size() <= line.size(); ++at) {
    if (equal_ignoring_case(line.substr(at, kField.size()), kField)) return at;
  }
  return std::string_view::npos;
}

Read MessageReader::next(std::string* body, std::string* problem) {
  std::string line;
  bool too_long = false;
  if (!pending_line_.empty()) {
    line = std::move(pending_line_);
    pending_line_.clear();
  } else {
    // Blank lines between messages are passed over.
    do {
      if (!header_line(&line, &too_long)) return Read::kEnd;
    } while (line.empty() && !too_long);
  }
  bool has_length = false, bad = false;
  std::size_t length = 0;
  for (;;) {
    if (too_long) {
      bad = true;
      *problem = "a header line longer than " + std::to_string(kMaxHeaderLine) + " bytes";
    } else if (const std::size_t later = later_length_field(line);
               later != std::string::npos) {
      // The header starts again there: what came before is skipped.
      pending_line_ = line.substr(later);
      *problem = "bytes that are no header, before a Content-Length";
      return Read::kBadHeader;
    } else {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) {
        if (!bad) *problem = "a header line without a colon";
        bad = true;
      } else if (equal_ignoring_case(trimmed(std::string_view(line).substr(0, colon)),
                                     "content-length")) {
        std::string_view value = trimmed(std::string_view(line).substr(colon + 1));
        std::uint64_t number = 0;
        auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
            number > kMaxBody) {
          if (!bad)
            *problem = "a Content-Length that is not a length: '" +
                       std::string(value.substr(0, 40)) + "'";
          bad = true;
        } else {
          has_length = true;
          length = static_cast<std::size_t>(number);
        }
      }
    }
    if (!header_line(&line, &too_long)) return Read::kEnd;
    if (line.empty() && !too_long) break;
  }
  if (!bad && !has_length) {
    bad = true;
    *problem = "a header without Content-Length";
  }
  if (bad) return Read::kBadHeader;
  while (buffer_.size() - pos_ < length) {
    if (!fill()) return Read::kEnd;
  }
  body->assign(buffer_, pos_, length);
  pos_ += length;
  return Read::kMessage;
}

bool MessageWriter::write(std::string_view body) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return false;
  std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  message.append(body);
  if (write_all(fd_, message) != 0) failed_ = true;
  return !failed_;
}

}  // namespace torvex::lsp
