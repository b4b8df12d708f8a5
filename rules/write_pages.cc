// Writes the documentation pages of the rules: FOLDER/CODE.md for each
// rule and FOLDER/README.md, the index, from rules/catalogue.def.
// Usage: torvex_rule_pages FOLDER   (scripts/rule-pages runs it on doc/rules)
#include <cstdio>
#include <string>

#include "rules/rules.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: torvex_rule_pages FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = write_file(folder + "/README.md", torvex::rules::index_page_text());
  for (const torvex::rules::Rule& rule : torvex::rules::all()) {
    ok = write_file(folder + "/" + std::string(rule.code) + ".md",
                    torvex::rules::page_text(rule)) &&
         ok;
  }
  if (!ok)
    std::fprintf(stderr, "torvex_rule_pages: cannot write the pages in %s\n", argv[1]);
  return ok ? 0 : 1;
}
