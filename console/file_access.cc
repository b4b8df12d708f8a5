#include "console/file_access.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace torvex {

#ifdef _WIN32

namespace {

// UTF-8 to the system's UTF-16; false for bytes that are not UTF-8.
bool wide_name(const std::string& name, std::wstring* wide) {
  if (name.empty()) {
    wide->clear();
    return true;
  }
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                 static_cast<int>(name.size()), nullptr, 0);
  if (size <= 0) return false;
  wide->resize(static_cast<std::size_t>(size));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                      static_cast<int>(name.size()), wide->data(), size);
  return true;
}

std::string utf8_name(const wchar_t* wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string name(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), size, nullptr, nullptr);
  return name;
}

bool describe_handle(HANDLE handle, FileKind* kind, FileIdentity* identity) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION information;
      if (!GetFileInformationByHandle(handle, &information)) {
        errno = EIO;
        return false;
      }
      *kind = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY
                  ? FileKind::kDirectory
                  : FileKind::kRegular;
      identity->volume = information.dwVolumeSerialNumber;
      identity->file =
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
      return true;
    }
    case FILE_TYPE_PIPE:
      *kind = FileKind::kPipe;
      return true;
    default:
      *kind = FileKind::kOther;
      return true;
  }
}

}  // namespace

int open_file(const std::string& name) {
  std::wstring wide;
  if (!wide_name(name, &wide)) {
    errno = EILSEQ;
    return -1;
  }
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EISDIR;
    return -1;
  }
  // Binary: a text-mode read would drop carriage returns and stop at a
  // Ctrl-Z byte.
  return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool describe_file(int fd, FileKind* kind, FileIdentity* identity) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  return describe_handle(handle, kind, identity);
}

bool describe_path(const std::string& name, FileKind* kind, FileIdentity* identity) {
  std::wstring wide;
  if (!wide_name(name, &wide)) {
    errno = EILSEQ;
    return false;
  }
  // Backup semantics open folders too, for their identity.
  HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                    error == ERROR_INVALID_NAME
                ? ENOENT
                : EACCES;
    return false;
  }
  bool described = describe_handle(handle, kind, identity);
  CloseHandle(handle);
  return described;
}

int duplicate_standard_input() {
  int fd = _dup(0);
  if (fd >= 0) _setmode(fd, _O_BINARY);
  return fd;
}

void wait_for_data(int) {}

void enlarge_pipe(int, std::size_t) {}

std::int64_t read_file(int fd, char* buffer, std::size_t size) {
  int got = _read(fd, buffer, static_cast<unsigned>(size));
  // A pipe whose writer has gone ends the deck.
  if (got < 0 && GetLastError() == ERROR_BROKEN_PIPE) return 0;
  return got;
}

std::int64_t read_file_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(handle, buffer, static_cast<DWORD>(size), &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return got;
}

bool rewind_file(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0; }

bool file_size(int fd, std::uint64_t* size) {
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0) return false;
  *size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

// Decks are read into the buffer on Windows.
const char* map_file(int, std::uint64_t, std::size_t) { return nullptr; }
bool view_intact(const char*) { return true; }
void release_view_pages(const char*, std::size_t) {}
void unmap_file(const char*, std::size_t) {}
std::size_t map_alignment() { return 1; }

void close_file(int fd) { _close(fd); }

bool is_terminal(int fd) { return _isatty(fd) != 0; }

int write_all(int fd, const char* data, std::size_t size) {
  // Standard output and standard error stay in text mode: each line end
  // is written as CR LF.
  while (size > 0) {
    unsigned part = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
    int written = _write(fd, data, part);
    if (written < 0) {
      // A reader that went away, as a POSIX system tells it.
      DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
          error == ERROR_PIPE_NOT_CONNECTED) {
        return EPIPE;
      }
      return errno != 0 ? errno : EIO;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

std::FILE* open_temporary_file() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      GetTempFileNameW(folder, L"tvx", 0, path) == 0) {
    errno = ENOENT;
    return nullptr;
  }
  // Deleted when closed, and kept from the disk while it fits in memory.
  int fd = _wopen(path, _O_RDWR | _O_BINARY | _O_TRUNC | _O_TEMPORARY | _O_SHORT_LIVED |
                            _O_NOINHERIT);
  if (fd < 0) {
    DeleteFileW(path);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "w+b");
  if (file == nullptr) _close(fd);
  return file;
}

int duplicate_file(int fd) { return _dup(fd); }

void binary_standard_streams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

bool file_stamp(const std::string& name, std::int64_t* modified, std::uint64_t* size) {
  std::wstring wide;
  if (!wide_name(name, &wide)) {
    errno = ENOENT;
    return false;
  }
  struct _stat64 status;
  if (_wstat64(wide.c_str(), &status) != 0) return false;
  *modified = static_cast<std::int64_t>(status.st_mtime) * 1000000000;
  *size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool environment_value(const std::string& name, std::string* value) {
  std::wstring wide;
  if (!wide_name(name, &wide)) return false;
  const wchar_t* found = _wgetenv(wide.c_str());
  if (found == nullptr) return false;
  *value = utf8_name(found);
  return true;
}

std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv) {
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_name(argv[i]));
  return arguments;
}

#else

namespace {

FileKind kind_of(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(status.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(status.st_mode)) return FileKind::kPipe;
  return FileKind::kOther;
}

void describe_status(const struct stat& status, FileKind* kind, FileIdentity* identity) {
  *kind = kind_of(status);
  identity->volume = static_cast<std::uint64_t>(status.st_dev);
  identity->file = static_cast<std::uint64_t>(status.st_ino);
}

}  // namespace

int open_file(const std::string& name) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool describe_file(int fd, FileKind* kind, FileIdentity* identity) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return false;
  describe_status(status, kind, identity);
  return true;
}

bool describe_path(const std::string& name, FileKind* kind, FileIdentity* identity) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0) return false;
  describe_status(status, kind, identity);
  return true;
}

int duplicate_standard_input() { return ::fcntl(0, F_DUPFD_CLOEXEC, 0); }

void wait_for_data(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

void enlarge_pipe([[maybe_unused]] int fd, [[maybe_unused]] std::size_t bytes) {
#if defined(F_SETPIPE_SZ)
  ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
#endif
}

std::int64_t read_file(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

std::int64_t read_file_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

bool rewind_file(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

bool file_size(int fd, std::uint64_t* size) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return false;
  *size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

namespace {

// The views this thread holds. A view's file may shrink while it is held:
// the system then stops a program that looks past the file's new end
// (SIGBUS). The handler below puts NUL bytes there instead and marks the
// view lost, so that its reader fails with a message. A deck and each of
// its included files hold one view each.
struct HeldView {
  char* start;
  std::size_t size;
  bool lost;
};
constexpr int kMaxHeldViews = 64;
thread_local HeldView held_views[kMaxHeldViews];
thread_local int held_count = 0;
struct sigaction bus_before;
std::uintptr_t page_bytes = 4096;

void on_bus_error(int, siginfo_t* info, void*) {
  char* at = static_cast<char*>(info->si_addr);
  for (int k = 0; k < held_count; ++k) {
    HeldView& view = held_views[k];
    if (at < view.start || at >= view.start + view.size) continue;
    const int saved_errno = errno;
    const std::uintptr_t page = page_bytes;
    char* from = view.start + (reinterpret_cast<std::uintptr_t>(at) -
                               reinterpret_cast<std::uintptr_t>(view.start)) /
                                  page * page;
    ::mmap(from, static_cast<std::size_t>(view.start + view.size - from), PROT_READ,
           MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    view.lost = true;
    errno = saved_errno;
    return;
  }
  // Not a view's: the fault happens again under the handling from before.
  ::sigaction(SIGBUS, &bus_before, nullptr);
}

void catch_bus_errors() {
  static const bool installed = [] {
    page_bytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &bus_before) == 0;
  }();
  (void)installed;
}

HeldView* held_view(const char* view) {
  for (int k = 0; k < held_count; ++k) {
    if (held_views[k].start == view) return &held_views[k];
  }
  return nullptr;
}

}  // namespace

const char* map_file(int fd, std::uint64_t offset, std::size_t size) {
  if (held_count == kMaxHeldViews) return nullptr;
  catch_bus_errors();
  void* view =
      ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) return nullptr;
  held_views[held_count] = {static_cast<char*>(view), size, false};
  // The handler sees the view only once it is complete.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ++held_count;
  return static_cast<const char*>(view);
}

bool view_intact(const char* view) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const HeldView* held = held_view(view);
  return held == nullptr || !held->lost;
}

void release_view_pages(const char* view, std::size_t size) {
  ::madvise(const_cast<char*>(view), size, MADV_DONTNEED);
}

void unmap_file(const char* view, std::size_t size) {
  if (HeldView* held = held_view(view)) {
    *held = held_views[held_count - 1];
    std::atomic_signal_fence(std::memory_order_seq_cst);
    --held_count;
  }
  ::munmap(const_cast<char*>(view), size);
}

std::size_t map_alignment() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

void close_file(int fd) { ::close(fd); }

bool is_terminal(int fd) { return ::isatty(fd) != 0; }

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

std::FILE* open_temporary_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/torvex-XXXXXX";
  int fd = ::mkstemp(path.data());
  if (fd < 0) return nullptr;
  // Gone from the folder as soon as it is open.
  ::unlink(path.c_str());
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) ::close(fd);
  return file;
}

int duplicate_file(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void binary_standard_streams() {}

bool file_stamp(const std::string& name, std::int64_t* modified, std::uint64_t* size) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0) return false;
  *modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
              status.st_mtim.tv_nsec;
  *size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool environment_value(const std::string& name, std::string* value) {
  const char* found = std::getenv(name.c_str());
  if (found == nullptr) return false;
  *value = found;
  return true;
}

std::vector<std::string> utf8_arguments(int, const wchar_t* const*) { return {}; }

#endif

int memory_file(std::string_view bytes) {
#ifdef __linux__
  int fd = ::memfd_create("torvex-text", MFD_CLOEXEC);
  if (fd >= 0) {
    std::size_t written = 0;
    while (written < bytes.size()) {
      ::ssize_t got = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fd);
        return -1;
      }
      written += static_cast<std::size_t>(got);
    }
    return fd;
  }
#endif
  std::FILE* file = open_temporary_file();
  if (file == nullptr) return -1;
  int copy = -1;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
      std::fflush(file) == 0) {
#ifdef _WIN32
    copy = duplicate_file(_fileno(file));
#else
    copy = duplicate_file(fileno(file));
#endif
  }
  std::fclose(file);
  return copy;
}

}  // namespace torvex
