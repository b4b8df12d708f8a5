// Texts as an editor sends them: positions in lines and UTF-16 code
// units, edits of a range, and file: URIs.
#ifndef TORVEX_LSP_TEXT_EDITS_H_
#define TORVEX_LSP_TEXT_EDITS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp/held_text.h"

namespace torvex::lsp {

/// A position as the protocol gives it: a line from 0, a character in
/// UTF-16 code units from 0.
struct Position {
  std::int64_t line = 0;
  std::int64_t character = 0;
};

/// The byte offset in text of a position. A character past its line's
/// end is the line's end (before its CR LF or LF); a line past the last
/// is the text's end; a position inside a character of four UTF-8 bytes
/// (two code units) is that character's start. Bytes that are not UTF-8
/// count one code unit each.
std::size_t offset_of(std::string_view text, Position at);

/// The position of a byte offset in text.
Position position_of(std::string_view text, std::size_t offset);

/// The number of UTF-16 code units of the UTF-8 bytes.
std::int64_t utf16_length(std::string_view bytes);

/// Replaces the range [start, end) of *text by replacement (an end
/// before the start is taken as the start).
void apply_edit(HeldText* text, Position start, Position end,
                std::string_view replacement);

/// The path of a file: URI (percent escapes decoded, "file:///C:/x" as
/// "C:/x" on Windows); empty for another scheme.
std::string path_of_uri(std::string_view uri);
/// The file: URI of an absolute path.
std::string uri_of_path(std::string_view path);

/// An absolute path with / between folders, "." and ".." taken out, the
/// way the server names files everywhere; relative paths are from the
/// working folder.
std::string normal_path(std::string_view path);

}  // namespace torvex::lsp

#endif  // TORVEX_LSP_TEXT_EDITS_H_
