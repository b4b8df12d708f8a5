// A hint to the processor to bring a cache line in before it is read.
#ifndef TORVEX_CONSOLE_FETCH_LINE_H_
#define TORVEX_CONSOLE_FETCH_LINE_H_

namespace torvex {

/// Asks for the cache line at address. GCC's dead-code pass drops
/// __builtin_prefetch from loops that only fetch ahead, so x86 gets the
/// instruction itself.
inline void fetch_line(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
  __builtin_prefetch(address);
#endif
}

}  // namespace torvex

#endif  // TORVEX_CONSOLE_FETCH_LINE_H_
