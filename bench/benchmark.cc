// torvex_benchmark: times whole runs of torvex on generated decks against
// two plain reads of the same deck (cat deck deck > /dev/null), measured
// side by side in the same run, with the peak resident memory of each run.
// The last rows run the command line on the largest decks: the text
// format without and with the reference checks (the model checks left
// out), the gcc and json formats, which count lines, the deck through a
// pipe (cat deck | torvex -), beside the floor of any reader of that pipe:
// cat deck into a pipe whose bytes are moved to /dev/null without a copy
// (splice); then the model checks (every option at its default) on each
// deck of the command line and each mesh.
// Columns: the best time of torvex, its throughput over the deck's size,
// its peak resident memory, the best time of the two plain reads, and the
// median ratio of torvex's time to the plain reads' time run just before,
// and the bytes torvex read (all files, from /proc) or saw in place (the
// files it maps, counted by a preloaded library) over the deck's size.
//
// Usage: torvex_benchmark TORVEX DIR [--sizes 128M,512M,1G] [--repeat N]
//                         [--only NAME] [--huge] [--elements] [--scattered]
//                         [--cache read-back|written]
// Decks are generated into DIR once and reused. --scattered adds a deck
// whose grid point IDs are scattered at random. --cache says how each
// deck is in the page cache when it is timed: read back from the disk
// (its pages dropped, then read once: the default), or as it was written
// (a fresh copy, as a deck checked right after it was exported).
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/deck_generator.h"

extern char** environ;

namespace {

using torvex::bench::DeckShape;

struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
  double bytes_read = 0;  // what the child read or mapped, all files
};

// The environment of a torvex run: the library that counts the bytes of
// the files it maps, and the file it writes their sum to.
const std::string kViewBytesFile =
    "/tmp/torvex-bench-view-bytes-" + std::to_string(getpid());

std::vector<char*> torvex_environment() {
  static std::vector<std::string> own = {std::string("LD_PRELOAD=") + TORVEX_VIEW_COUNTER,
                                         "TORVEX_BENCH_VIEW_BYTES=" + kViewBytesFile};
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
  }
  for (std::string& e : own) env.push_back(e.data());
  env.push_back(nullptr);
  return env;
}

// The bytes the torvex run that just ended mapped; the file is removed.
double bytes_mapped() {
  double bytes = 0;
  if (std::FILE* in = std::fopen(kViewBytesFile.c_str(), "r")) {
    if (std::fscanf(in, "%lf", &bytes) != 1) bytes = 0;
    std::fclose(in);
  }
  std::remove(kViewBytesFile.c_str());
  return bytes;
}

// The bytes a finished child read, from /proc while it is not yet reaped.
double bytes_read_by(pid_t pid) {
  std::FILE* io = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
  if (io == nullptr) return 0;
  char line[128];
  double bytes = 0;
  while (std::fgets(line, sizeof line, io)) {
    if (std::strncmp(line, "rchar:", 6) == 0) bytes = std::strtod(line + 6, nullptr);
  }
  std::fclose(io);
  return bytes;
}

// Runs argv with standard input from stdin_path and standard output to
// /dev/null; wall time and the child's maximum resident set. With
// count_views (a run not timed), the bytes read include those mapped.
Measure run(const std::vector<std::string>& args, const std::string& stdin_path,
            bool count_views = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  Measure m;
  std::vector<char*> env = count_views ? torvex_environment() : std::vector<char*>();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                  env.empty() ? environ : env.data()) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  struct rusage usage;
  siginfo_t finished;
  waitid(P_PID, static_cast<id_t>(pid), &finished, WEXITED | WNOWAIT);
  m.bytes_read = bytes_read_by(pid);
  wait4(pid, &status, 0, &usage);
  m.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (count_views) m.bytes_read += bytes_mapped();
  m.peak_kib = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  posix_spawn_file_actions_destroy(&actions);
  return m;
}

// cat deck into a pipe of 1 MiB, as torvex enlarges it, read by args
// (standard output to /dev/null), or moved to /dev/null by splice when
// args is empty; the wall time of the whole, and the reader's measures.
Measure run_through_pipe(const std::string& deck, const std::vector<std::string>& args,
                         bool count_views = false) {
  int ends[2];
  if (pipe(ends) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
  auto spawn = [count_views](const std::vector<std::string>& command, int in, int out) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    if (out >= 0) {
      posix_spawn_file_actions_adddup2(&actions, out, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid;
    std::vector<char*> env = count_views && command[0] != "/bin/cat"
                                 ? torvex_environment()
                                 : std::vector<char*>();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                    env.empty() ? environ : env.data()) != 0) {
      std::perror(argv[0]);
      std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  };
  auto start = std::chrono::steady_clock::now();
  pid_t writer = spawn({"/bin/cat", deck}, -1, ends[1]);
  close(ends[1]);
  Measure m;
  pid_t reader = -1;
  if (!args.empty()) {
    reader = spawn(args, ends[0], -1);
  } else {
    int null = open("/dev/null", O_WRONLY);
    while (splice(ends[0], nullptr, null, nullptr, 1 << 20, 0) > 0) {
    }
    close(null);
  }
  close(ends[0]);
  int status = 0;
  if (reader > 0) {
    siginfo_t finished;
    waitid(P_PID, static_cast<id_t>(reader), &finished, WEXITED | WNOWAIT);
    m.bytes_read = bytes_read_by(reader);
    struct rusage usage;
    wait4(reader, &status, 0, &usage);
    if (count_views) m.bytes_read += bytes_mapped();
    m.peak_kib = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  waitpid(writer, &status, 0);
  m.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return m;
}

std::uint64_t parse_size(const std::string& text) {
  double value = std::strtod(text.c_str(), nullptr);
  char unit = text.empty() ? ' ' : text.back();
  std::uint64_t scale = unit == 'G' ? 1ull << 30 : unit == 'M' ? 1ull << 20 : 1;
  return static_cast<std::uint64_t>(value * static_cast<double>(scale));
}

// Writes a fresh copy of a deck: its pages are in the cache as written.
bool copy_file(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  bool ok = in != nullptr && out != nullptr;
  std::vector<char> block(1 << 20);
  while (ok) {
    std::size_t got = std::fread(block.data(), 1, block.size(), in);
    if (got == 0) break;
    ok = std::fwrite(block.data(), 1, got, out) == got;
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  if (!ok) std::perror(to.c_str());
  return ok;
}

// Drops a deck's pages from the cache (once written to the disk), so that
// the next read brings them back from it.
void drop_pages(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

std::string ensure_deck(const std::string& dir, const DeckShape& shape) {
  std::string path = dir + "/" + torvex::bench::name_of(shape) + ".nas";
  struct stat status;
  if (stat(path.c_str(), &status) == 0) return path;
  std::fprintf(stderr, "generating %s\n", path.c_str());
  std::string partial = path + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out || !torvex::bench::write_deck(shape, out) || std::fclose(out) != 0 ||
      std::rename(partial.c_str(), path.c_str()) != 0) {
    std::perror(partial.c_str());
    std::exit(1);
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: torvex_benchmark TORVEX DIR [--sizes 128M,512M,1G] "
                 "[--repeat N] [--only NAME] [--rows LABEL] [--huge] [--elements] "
                 "[--scattered] [--cache read-back|written] [--options OPTION,...]\n");
    return 2;
  }
  std::string torvex = argv[1];
  std::string dir = argv[2];
  std::vector<std::uint64_t> sizes = {128ull << 20, 512ull << 20, 1ull << 30};
  int repeat = 5;
  std::string only;
  std::string rows_only;                  // a row's label: model, text, ...
  std::vector<std::string> more_options;  // added to every row's run
  bool huge = false;
  bool elements = false;
  bool scattered = false;
  bool written = false;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        sizes.push_back(parse_size(list.substr(at, comma - at)));
        at = comma + 1;
      }
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--rows" && i + 1 < argc) {
      rows_only = argv[++i];
    } else if (arg == "--options" && i + 1 < argc) {
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        more_options.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (arg == "--huge") {
      huge = true;
    } else if (arg == "--elements") {
      elements = true;
    } else if (arg == "--scattered") {
      scattered = true;
    } else if (arg == "--cache" && i + 1 < argc) {
      std::string cache = argv[++i];
      if (cache != "written" && cache != "read-back") {
        std::fprintf(stderr, "--cache takes read-back or written\n");
        return 2;
      }
      written = cache == "written";
    }
  }

  std::vector<DeckShape> shapes;
  for (std::uint64_t size : sizes) {
    shapes.push_back({false, size, false, false, 1});
  }
  std::uint64_t largest =
      sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
  shapes.push_back({true, largest, false, false, 2});
  shapes.push_back({false, largest, true, false, 3});
  shapes.push_back({true, largest, false, true, 4});
  if (huge) shapes.push_back({false, 9ull << 29, false, false, 5});  // 4.5 GiB
  // Meshes of each element family, at the largest size.
  if (elements) {
    for (const char* family : torvex::bench::kElementFamilies) {
      if (std::string(family) == "shells") continue;
      DeckShape shape{false, largest, false, false, 1};
      shape.elements = family;
      shapes.push_back(shape);
    }
  }

  std::printf("%-28s %10s %10s %11s %9s %10s %7s %13s %6s\n", "deck", "size MiB",
              "torvex s", "MiB/s", "peak MiB", "2x cat s", "ratio", "spread", "read");
  // The dialogue on every deck; then the command line.
  struct Row {
    DeckShape shape;
    std::string label;  // empty: the dialogue
    std::vector<std::string> options;
  };
  std::vector<Row> rows;
  for (const DeckShape& shape : shapes) rows.push_back({shape, "", {}});
  // The text format without and with the reference checks, on the
  // frequency-response, transient, CR LF and report-heavy decks.
  for (int i = 0; i < 4; ++i) {
    DeckShape shape = shapes[sizes.size() - 1 + static_cast<std::size_t>(i)];
    const char* type = shape.transient ? "transient" : "frf";
    rows.push_back({shape, "noref", {"--type", type, "--no-references", "--no-model"}});
    rows.push_back({shape, "text", {"--type", type, "--no-model"}});
  }
  for (const char* format : {"gcc", "json"}) {
    rows.push_back({DeckShape{false, largest, false, false, 1},
                    format,
                    {"--type", "frf", "--format", format, "--no-model"}});
  }
  // Through a pipe: the frequency-response and the report-heavy deck, and
  // the floor of any reader.
  rows.push_back({DeckShape{false, largest, false, false, 1},
                  "pipe",
                  {"--type", "frf", "--no-model"}});
  rows.push_back({DeckShape{true, largest, false, true, 4},
                  "pipe",
                  {"--type", "transient", "--no-model"}});
  rows.push_back({DeckShape{false, largest, false, false, 1}, "pipe floor", {}});
  // The model checks, with the reference checks: on the decks of the
  // command line, each mesh, and the deck of scattered IDs.
  if (scattered) {
    DeckShape shape{false, largest, false, false, 1};
    shape.scattered = true;
    shapes.push_back(shape);
  }
  for (std::size_t i = sizes.size() - 1; i < shapes.size(); ++i) {
    const DeckShape& shape = shapes[i];
    if (shape.bytes > largest) continue;  // the huge deck: the dialogue's alone
    rows.push_back({shape, "model", {"--type", shape.transient ? "transient" : "frf"}});
  }

  for (const Row& row : rows) {
    const DeckShape& shape = row.shape;
    std::string name = torvex::bench::name_of(shape);
    if (!only.empty() && name != only) continue;
    if (!rows_only.empty() && row.label != rows_only) continue;
    std::string deck = ensure_deck(dir, shape);
    std::string answers = dir + "/" + name + ".answers";
    if (std::FILE* f = std::fopen(answers.c_str(), "w")) {
      std::fprintf(f, "%d\n%s\n", shape.transient ? 2 : 1, deck.c_str());
      std::fclose(f);
    }
    const bool piped = row.label.rfind("pipe", 0) == 0;
    std::vector<std::string> command = {torvex};
    std::string input = answers;
    if (piped) {
      if (row.options.empty()) {
        command.clear();
      } else {
        command.insert(command.end(), row.options.begin(), row.options.end());
        command.push_back("-");
      }
      name += " " + row.label;
    } else if (!row.label.empty()) {
      command.insert(command.end(), row.options.begin(), row.options.end());
      command.insert(command.end(), more_options.begin(), more_options.end());
      command.push_back(deck);
      input = "/dev/null";
      name += " " + row.label;
    }
    // The deck in the page cache as it was written (a fresh copy), or
    // read back (its pages dropped, then read once).
    std::string copy;
    if (written) {
      copy = dir + "/written-" + torvex::bench::name_of(shape) + ".nas";
      if (!copy_file(deck, copy)) return 1;
      deck = copy;
      for (std::string& arg : command) {
        if (arg.size() > 4 && arg.ends_with(".nas") && arg != copy) arg = copy;
      }
      if (std::FILE* f = std::fopen(answers.c_str(), "w")) {
        std::fprintf(f, "%d\n%s\n", shape.transient ? 2 : 1, deck.c_str());
        std::fclose(f);
      }
    } else {
      drop_pages(deck);
      run({"/bin/cat", deck}, "/dev/null");
    }
    struct stat status;
    stat(deck.c_str(), &status);
    // Each run of torvex is paired with a run of cat just before it: the
    // ratio of a pair is taken under the same load of the machine, and
    // the median ratio is reported. Times are the best of the runs.
    Measure best_torvex, best_cat;
    best_torvex.seconds = best_cat.seconds = 1e30;
    std::vector<double> ratios;
    for (int r = 0; r < repeat; ++r) {
      Measure c = run({"/bin/cat", deck, deck}, "/dev/null");
      Measure t = piped ? run_through_pipe(deck, command) : run(command, input);
      if (t.status != 0 && !(!row.label.empty() && t.status == 3)) {
        std::fprintf(stderr, "torvex exited %d on %s\n", t.status, deck.c_str());
        return 1;
      }
      ratios.push_back(t.seconds / c.seconds);
      best_cat.seconds = std::min(best_cat.seconds, c.seconds);
      best_torvex.seconds = std::min(best_torvex.seconds, t.seconds);
      best_torvex.peak_kib = std::max(best_torvex.peak_kib, t.peak_kib);
      best_torvex.bytes_read = std::max(best_torvex.bytes_read, t.bytes_read);
    }
    // The bytes of the deck that torvex maps rather than reads, from a run
    // apart: the library that counts them is not in the timed runs.
    Measure counted =
        piped ? run_through_pipe(deck, command, true) : run(command, input, true);
    best_torvex.bytes_read = std::max(best_torvex.bytes_read, counted.bytes_read);
    std::sort(ratios.begin(), ratios.end());
    double mib = static_cast<double>(status.st_size) / (1 << 20);
    // The spread: the lowest and the highest ratio of the runs.
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.2f-%.2f", ratios.front(), ratios.back());
    std::printf("%-28s %10.0f %10.3f %11.0f %9.1f %10.3f %7.2f %13s %6.3f\n",
                name.c_str(), mib, best_torvex.seconds, mib / best_torvex.seconds,
                best_torvex.peak_kib / 1024.0, best_cat.seconds,
                ratios[ratios.size() / 2], spread,
                best_torvex.bytes_read / static_cast<double>(status.st_size));
    std::fflush(stdout);
    if (!copy.empty()) std::remove(copy.c_str());
  }
  return 0;
}
