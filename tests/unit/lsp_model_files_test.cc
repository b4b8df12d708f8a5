#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/file_access.h"
#include "console/including_deck.h"
#include "lsp/model_files.h"
#include "lsp/text_edits.h"

namespace torvex::lsp {
namespace {

// A folder of its own for the files of one test.
class Folder {
 public:
  Folder() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir ? dir : "/tmp") + "/torvex-lsp-XXXXXX";
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
    path_ = normal_path(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

// Every line the deck hands out, with its file (empty: the top deck) and
// line number.
std::vector<std::pair<std::string, std::string>> lines_of(IncludingDeck& deck,
                                                          const std::string& top) {
  std::string reason;
  EXPECT_TRUE(deck.open(top, &reason)) << reason;
  deck.count_lines(true);
  std::vector<std::pair<std::string, std::string>> lines;
  std::string_view line;
  while (deck.next_line(&line)) {
    const Place at = deck.place();
    lines.emplace_back(std::string(at.file) + ":" + std::to_string(at.line),
                       std::string(line));
  }
  return lines;
}

TEST(ModelFiles, OpenTextsAreReadInPlaceOfTheDisk) {
  Folder folder;
  const std::string top =
      folder.write("top.nas", "BEGIN BULK\nINCLUDE 'grids.bdf'\nINCLUDE 'new.bdf'\n");
  const std::string grids = folder.write("grids.bdf", "GRID    1\n");
  const std::string folder_path = top.substr(0, top.rfind('/') + 1);
  ModelFiles files;
  // The editor's text of grids.bdf, and of new.bdf, not yet saved.
  files.open_text(grids, "GRID    2\nGRID    3");
  files.open_text(folder_path + "new.bdf", "GRID    4\n");
  IncludingDeck deck{IncludeSearch{}};
  deck.read_from(&files);
  const auto lines = lines_of(deck, top);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {":1", "BEGIN BULK\n"},
      {":2", "INCLUDE 'grids.bdf'\n"},
      {folder_path + "grids.bdf:1", "GRID    2\n"},
      {folder_path + "grids.bdf:2", "GRID    3"},
      {":3", "INCLUDE 'new.bdf'\n"},
      {folder_path + "new.bdf:1", "GRID    4\n"},
  };
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(deck.read_whole());
  // The same deck read from the disk alone.
  IncludingDeck plain{IncludeSearch{}};
  const auto from_disk = lines_of(plain, top);
  ASSERT_EQ(from_disk.size(), 4u);
  EXPECT_EQ(from_disk[2].second, "GRID    1\n");
  EXPECT_FALSE(plain.read_whole());  // new.bdf is nowhere on the disk
}

TEST(ModelFiles, FilesOnDiskAreReadOnceUntilTheyChange) {
  Folder folder;
  const std::string deck = folder.write("mesh.bdf", "GRID    1\n");
  ModelFiles files;
  for (int i = 0; i < 3; ++i) {
    const int fd = files.open(deck);
    ASSERT_GE(fd, 0);
    char bytes[16] = {};
    // Each descriptor reads from the first byte.
    EXPECT_EQ(read_file(fd, bytes, sizeof bytes), 10);
    EXPECT_EQ(std::string(bytes, 10), "GRID    1\n");
    close_file(fd);
  }
  EXPECT_EQ(files.disk_reads(), 1u);
  folder.write("mesh.bdf", "GRID    1\nGRID    2\n");
  const int fd = files.open(deck);
  ASSERT_GE(fd, 0);
  close_file(fd);
  EXPECT_EQ(files.disk_reads(), 2u);
  EXPECT_EQ(*files.held(deck), "GRID    1\nGRID    2\n");
  // A file that vanishes is read from nowhere.
  std::filesystem::remove(deck);
  EXPECT_EQ(files.open(deck), -1);
  EXPECT_FALSE(files.held(deck));
}

// The copies of files no model holds are let go, the others kept; an open
// text stays whatever the models.
TEST(ModelFiles, CopiesOfFilesNoModelHoldsAreLetGo) {
  Folder folder;
  const std::string kept = folder.write("kept.bdf", "GRID    1\n");
  const std::string dropped = folder.write("dropped.bdf", "GRID    2\n");
  const std::string open = folder.write("open.bdf", "GRID    3\n");
  ModelFiles files;
  files.open_text(open, "GRID    4\n");
  ASSERT_TRUE(files.held(kept));
  ASSERT_TRUE(files.held(dropped));
  EXPECT_EQ(files.disk_reads(), 2u);
  files.keep_only({kept});
  ASSERT_TRUE(files.held(kept));
  EXPECT_EQ(files.disk_reads(), 2u);  // still held
  ASSERT_TRUE(files.held(dropped));
  EXPECT_EQ(files.disk_reads(), 3u);  // read again
  EXPECT_EQ(*files.held(open), "GRID    4\n");
}

}  // namespace
}  // namespace torvex::lsp
