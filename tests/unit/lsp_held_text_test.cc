#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console/file_access.h"
#include "lsp/held_text.h"
#include "lsp/model_files.h"
#include "lsp/text_edits.h"

namespace torvex::lsp {
namespace {

// The bytes of the file behind a descriptor, read from its first byte.
std::string read_all(int fd) {
  const int copy = duplicate_file(fd);
  rewind_file(copy);
  std::string bytes;
  char block[4096];
  for (std::int64_t got; (got = read_file(copy, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(got));
  close_file(copy);
  return bytes;
}

// Edits that grow the text past its mapping, cut it and empty it: the
// text and the file the checks read stay the same bytes.
TEST(HeldText, TheFileTheChecksReadFollowsEveryEdit) {
  HeldText text;
  EXPECT_EQ(read_all(text.descriptor()), "");
  text.assign("GRID    1\n");
  EXPECT_EQ(read_all(text.descriptor()), "GRID    1\n");
  const std::string long_line(100000, 'x');
  text.replace(4, 4, long_line);
  EXPECT_EQ(text.size(), 10 + long_line.size());
  EXPECT_EQ(read_all(text.descriptor()), text.view());
  text.replace(0, text.size() - 6, "CORD");
  EXPECT_EQ(text.view(), "CORD    1\n");
  EXPECT_EQ(read_all(text.descriptor()), "CORD    1\n");
  text.replace(3, 1000, "");  // an end past the text is its end
  EXPECT_EQ(text.view(), "COR");
  EXPECT_EQ(read_all(text.descriptor()), "COR");
  text.assign("");
  EXPECT_EQ(read_all(text.descriptor()), "");
  HeldText moved = std::move(text);
  moved.append("GRID    2\n");
  EXPECT_EQ(read_all(moved.descriptor()), "GRID    2\n");
}

#ifdef __linux__
// Whether the byte at lies in a mapping of a memory file of the server's
// texts, as /proc/self/maps lists them.
bool in_memory_file(const char* at) {
  std::ifstream maps("/proc/self/maps");
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t first = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    fields >> std::hex >> first >> dash >> end;
    if (address >= first && address < end)
      return line.find("/memfd:torvex-text") != std::string::npos;
  }
  return false;
}

// An open text and the kept copy of a file on disk are held once: the
// bytes the server reads are the memory file the checks read, so a
// descriptor handed out before an edit reads the edit.
TEST(HeldText, AnOpenOrKeptFileIsHeldOnceInItsMemoryFile) {
  ModelFiles files;
  const std::string open = normal_path("/torvex-held-text-test/open.bdf");
  files.open_text(open, "GRID    1\nGRID    2\n");
  ASSERT_TRUE(files.text(open)->held_once());
  const int before = files.open(open);
  ASSERT_GE(before, 0);
  apply_edit(files.text(open), {1, 8}, {1, 9}, "7");
  files.text_changed(open);
  EXPECT_EQ(read_all(before), "GRID    1\nGRID    7\n");
  close_file(before);
  EXPECT_TRUE(in_memory_file(files.held(open)->data()));

  char name[] = "/tmp/torvex-held-text-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  close_file(fd);
  std::ofstream(name, std::ios::binary) << "GRID    3\n";
  const std::optional<std::string_view> kept = files.held(normal_path(name));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "GRID    3\n");
  EXPECT_TRUE(in_memory_file(kept->data()));
  std::remove(name);
}
#endif

}  // namespace
}  // namespace torvex::lsp
