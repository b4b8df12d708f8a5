#include "lsp/text_edits.h"

#include <filesystem>
#include <system_error>

namespace torvex::lsp {
namespace {

// The bytes of the UTF-8 character that starts with byte lead, or 1 for
// a byte that starts none.
std::size_t character_bytes(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Whether the n bytes at text[at] form one UTF-8 character.
bool whole_character(std::string_view text, std::size_t at, std::size_t n) {
  if (at + n > text.size()) return false;
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

std::size_t step(std::string_view text, std::size_t at, std::int64_t* units) {
  std::size_t n = character_bytes(static_cast<unsigned char>(text[at]));
  if (n > 1 && !whole_character(text, at, n)) n = 1;
  *units = n == 4 ? 2 : 1;
  return n;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::size_t offset_of(std::string_view text, Position at) {
  std::size_t offset = 0;
  for (std::int64_t line = 0; line < at.line; ++line) {
    const std::size_t newline = text.find('\n', offset);
    if (newline == std::string_view::npos) return text.size();
    offset = newline + 1;
  }
  std::size_t line_end = text.find('\n', offset);
  if (line_end == std::string_view::npos) line_end = text.size();
  if (line_end > offset && text[line_end - 1] == '\r') --line_end;
  std::int64_t units = 0;
  while (offset < line_end && units < at.character) {
    std::int64_t width = 0;
    const std::size_t n = step(text, offset, &width);
    if (units + width > at.character) break;
    units += width;
    offset += n;
  }
  return offset;
}

Position position_of(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  Position at;
  std::size_t line_start = 0;
  for (std::size_t newline; (newline = text.find('\n', line_start)) < offset;) {
    ++at.line;
    line_start = newline + 1;
  }
  at.character = utf16_length(text.substr(line_start, offset - line_start));
  return at;
}

std::int64_t utf16_length(std::string_view bytes) {
  std::int64_t units = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    std::int64_t width = 0;
    at += step(bytes, at, &width);
    units += width;
  }
  return units;
}

void apply_edit(HeldText* text, Position start, Position end,
                std::string_view replacement) {
  const std::size_t from = offset_of(text->view(), start);
  std::size_t to = offset_of(text->view(), end);
  if (to < from) to = from;
  text->replace(from, to, replacement);
}

std::string path_of_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return {};
  uri.remove_prefix(kScheme.size());
  // An authority (a host) before the path: only the local one is ours.
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return {};
  uri.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 &&
        hex_value(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
#ifdef _WIN32
  // /C:/folder is C:/folder.
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
#endif
  return path;
}

std::string uri_of_path(std::string_view path) {
  std::string uri = "file://";
  if (path.empty() || path[0] != '/') uri += '/';
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' ||
                       c == '_' || c == '~';
    if (plain) {
      uri += c;
    } else if (c == '\\') {
      uri += '/';
    } else if (c == ':' && uri.size() == 9) {
      uri += c;  // the drive of a Windows path
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

std::string normal_path(std::string_view path) {
  std::filesystem::path p{std::u8string(path.begin(), path.end())};
  if (!p.is_absolute()) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error) p = here / p;
  }
  const std::u8string text = p.lexically_normal().generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace torvex::lsp
