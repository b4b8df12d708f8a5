// A private temporary folder for the files of one test (a deck and the
// files it includes), removed with them at the test's end.
#ifndef TORVEX_TESTS_SUPPORT_TEMP_FOLDER_H_
#define TORVEX_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace torvex::testing {

class TempFolder {
 public:
  TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir ? dir : "/tmp") + "/torvex-include-XXXXXX";
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    for (const std::string& file : files_) ::unlink(file.c_str());
    ::rmdir(path_.c_str());
  }
  /// Writes the file name in the folder; returns its path.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    files_.push_back(file);
    return file;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

}  // namespace torvex::testing

#endif  // TORVEX_TESTS_SUPPORT_TEMP_FOLDER_H_
