// Where the deck reader takes a file's bytes from when not from the disk:
// an editor's texts, not yet saved, read in place of the files they show.
#ifndef TORVEX_CONSOLE_FILE_SOURCE_H_
#define TORVEX_CONSOLE_FILE_SOURCE_H_

#include <string>

namespace torvex {

/// The bytes of some files, by the names the reader opens them by.
class FileSource {
 public:
  virtual ~FileSource() = default;
  /// A descriptor of a regular file (or memory file) holding the bytes
  /// to read for the file named, which the caller closes; -1 when the
  /// file is to be read from the disk as usual.
  virtual int open(const std::string& name) = 0;
};

}  // namespace torvex

#endif  // TORVEX_CONSOLE_FILE_SOURCE_H_
