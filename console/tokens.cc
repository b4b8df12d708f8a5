#include "console/tokens.h"

#include <cstdint>

#include "console/byte_masks.h"
#include "console/numbers.h"

namespace torvex {

namespace {

// Hands the first k white-space separated tokens of line to take(n,
// token), n from 0; returns how many there were.
template <class Take>
int for_each_token(std::string_view line, int k, Take&& take) {
  const char* text = line.data();
  const std::size_t size = line.size();
  if (size >= 16 && size <= 64) {
    // Most cards fit in 64 bytes: one bit per byte, set for white space
    // and past the line's end, found sixteen bytes at a time (the last
    // sixteen overlap bytes already seen, which get the same bits). Each
    // token is then two bit searches, without a branch per byte.
    std::uint64_t white = 0;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16)
      white |= std::uint64_t{white_space_mask_16(text + i)} << i;
    if (i < size)
      white |= std::uint64_t{white_space_mask_16(text + size - 16)} << (size - 16);
    if (size < 64) white |= ~std::uint64_t{0} << size;
    std::size_t at = 0;
    int n = 0;
    for (; n < k && at < 64; ++n) {
      const std::uint64_t token_bytes = ~white & (~std::uint64_t{0} << at);
      if (token_bytes == 0) break;
      const auto start = static_cast<std::size_t>(__builtin_ctzll(token_bytes));
      const std::uint64_t after = white & (~std::uint64_t{0} << start);
      at = after == 0 ? 64 : static_cast<std::size_t>(__builtin_ctzll(after));
      take(n, std::string_view(text + start, at - start));
    }
    return n;
  }
  const char* at = text;
  const char* end = text + size;
  int n = 0;
  for (; n < k; ++n) {
    while (at < end && is_white_space(*at)) ++at;
    if (at == end) break;
    const char* start = at;
    while (at < end && !is_white_space(*at)) ++at;
    take(n, std::string_view(start, static_cast<std::size_t>(at - start)));
  }
  return n;
}

}  // namespace

int split_tokens(std::string_view line, int k, std::string_view* tokens) {
  return for_each_token(line, k,
                        [&](int n, std::string_view token) { tokens[n] = token; });
}

void TokenFields::tokenise(std::string_view line, int k) {
  for_each_token(line, k,
                 [&](int n, std::string_view token) { fields_[n].assign(token); });
}

}  // namespace torvex
