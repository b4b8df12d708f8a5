// A library the benchmark preloads into torvex: it counts the bytes of the
// files torvex sees in place (mmap) rather than reads, which /proc does
// not count as read, and writes their sum at exit to the file named by
// TORVEX_BENCH_VIEW_BYTES.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned long long view_bytes = 0;

struct Report {
  ~Report() {
    const char* path = std::getenv("TORVEX_BENCH_VIEW_BYTES");
    if (path == nullptr) return;
    if (std::FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%llu\n", view_bytes);
      std::fclose(out);
    }
  }
} report;

}  // namespace

extern "C" void* mmap(void* address, size_t size, int protection, int flags, int fd,
                      off_t offset) {
  using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
  static const auto next = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
  void* view = next(address, size, protection, flags, fd, offset);
  if (view != MAP_FAILED && fd >= 0 && (flags & MAP_ANONYMOUS) == 0) view_bytes += size;
  return view;
}
