#include "model/line_avx512.h"

namespace torvex::model::avx512 {
namespace {

constexpr RepeatedByte repeat(char byte) {
  RepeatedByte repeated{};
  for (char& at : repeated.bytes) at = byte;
  return repeated;
}

constexpr RepeatedWord repeat_word(std::int64_t word) {
  RepeatedWord repeated{};
  for (std::int64_t& at : repeated.words) at = word;
  return repeated;
}

}  // namespace

// Defined apart from the readings that use them, so that the compiler
// cannot see their values there and reads them from memory.
const LineBytes kLineBytes = {
    repeat(' '), repeat(','), repeat('\t'), repeat('$'), repeat('.'), repeat('+'),
    repeat('-'), repeat('E'), repeat('D'),  repeat('0'), repeat(10),  repeat(1),
};

const FieldWords kFieldWords = {repeat_word(8), repeat_word(63), repeat_word(64)};

}  // namespace torvex::model::avx512
