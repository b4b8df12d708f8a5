// The deck reader's access to files, standard input and standard output:
// everything that differs between POSIX systems and Windows is here.
#ifndef TORVEX_CONSOLE_FILE_ACCESS_H_
#define TORVEX_CONSOLE_FILE_ACCESS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

enum class FileKind { kRegular, kDirectory, kPipe, kOther };

/// Which file it is: two names or descriptors of one file have the same.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// Opens the file named (UTF-8) to read its bytes as they are, without
/// waiting for the writer of a FIFO. Returns a descriptor, or -1 with
/// errno set; a folder gives EISDIR.
int open_file(const std::string& name);
/// The kind and identity of an open file; false with errno set.
bool describe_file(int fd, FileKind* kind, FileIdentity* identity);
/// The kind and identity of the file named, without opening it; false
/// with errno set (ENOENT when there is none).
bool describe_path(const std::string& name, FileKind* kind, FileIdentity* identity);
/// A descriptor of standard input of its own, reading bytes as they are.
int duplicate_standard_input();
/// Reads from fd wait for data again (open_file() does not wait).
void wait_for_data(int fd);
/// Lets a pipe hold bytes bytes at once, where the system allows it.
void enlarge_pipe(int fd, std::size_t bytes);
/// Reads up to size bytes: their number, 0 at the end, -1 with errno set.
std::int64_t read_file(int fd, char* buffer, std::size_t size);
/// The same at a file offset, leaving the file's position as it is.
std::int64_t read_file_at(int fd, char* buffer, std::size_t size, std::uint64_t offset);
/// Back to the file's first byte; false with errno set.
bool rewind_file(int fd);
/// The size of an open regular file now; false with errno set.
bool file_size(int fd, std::uint64_t* size);
/// The bytes of an open regular file from offset, a multiple of
/// map_alignment(), seen in place rather than copied; null when the
/// system cannot (the caller reads them instead). Release with
/// unmap_file() in the same thread. Should the file shrink meanwhile,
/// the bytes past its new end read as NUL bytes and view_intact() turns
/// false: the view must then not be trusted.
const char* map_file(int fd, std::uint64_t offset, std::size_t size);
bool view_intact(const char* view);
/// Lets the pages of a view leave memory; they come back from the
/// system's cache of the file when next looked at.
void release_view_pages(const char* view, std::size_t size);
void unmap_file(const char* view, std::size_t size);
std::size_t map_alignment();
void close_file(int fd);
/// Whether fd is a terminal (a console on Windows).
bool is_terminal(int fd);
/// Writes all size bytes: 0, or the errno value of a failed write. Line
/// ends are the system's: Windows console programs write CR LF.
int write_all(int fd, const char* data, std::size_t size);
inline int write_all(int fd, std::string_view bytes) {
  return write_all(fd, bytes.data(), bytes.size());
}
/// A new private file for reading and writing, in TMPDIR (else /tmp; on
/// Windows the user's temporary folder), gone once closed; null with
/// errno set.
std::FILE* open_temporary_file();

/// Standard input and standard output pass bytes as they are (Windows:
/// binary mode, no CR LF for LF); nothing to do elsewhere.
void binary_standard_streams();
/// A second descriptor of the open file fd, which shares its bytes; -1
/// with errno set.
int duplicate_file(int fd);
/// A new private file holding bytes, for reading from its first byte,
/// kept in memory where the system can (a memory file on Linux, else a
/// temporary file): a text that the deck reader reads in place of a file
/// on disk. -1 with errno set.
int memory_file(std::string_view bytes);
/// When the file named was last modified (nanoseconds, or seconds where
/// the system tells no finer) and its size; false with errno set.
bool file_stamp(const std::string& name, std::int64_t* modified, std::uint64_t* size);

/// The value of the environment variable name, as UTF-8; false when it
/// is not set.
bool environment_value(const std::string& name, std::string* value);

/// Windows only: the program's arguments as UTF-8, and the console's code
/// pages set to UTF-8, so that names with any letters pass unchanged.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);

}  // namespace torvex

#endif  // TORVEX_CONSOLE_FILE_ACCESS_H_
