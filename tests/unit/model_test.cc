// The model checks: the forms of field values, the table of entries, and
// the fast reading of plain small-field lines against the plain reading
// of every line, on generated decks built to be hard.
#include "model/model_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "checker/check_run.h"
#include "console/deck.h"
#include "console/file_source.h"
#include "console/including_deck.h"
#include "console/pair_scan.h"
#include "model/entry_table.h"
#include "model/field_forms.h"
#include "model/id_bits.h"
#include "model/id_set.h"
#include "model/line_columns.h"
#include "model/quick_fields.h"
#include "suppressions/suppressions.h"
#include "tests/support/temp_deck.h"
#include "tests/support/temp_folder.h"

namespace torvex::model {
namespace {

TEST(IdSets, HoldWhatAPlainSetHolds) {
  // IDs in runs, clustered and scattered over the whole range of IDs, so
  // that batches are sorted on one to four bytes and grow; some added
  // twice, some defined outside before they are added.
  std::mt19937 random(7);
  for (int shape = 0; shape < 3; ++shape) {
    IdSet outside, kept, duplicates, defined;
    defined.track_duplicates(&duplicates);
    kept.keep_only_outside({&outside, nullptr, nullptr});
    std::set<std::uint32_t> plain_outside, plain_kept, plain_defined, plain_twice;
    std::uint32_t next = 1;
    for (int i = 0; i < 300000; ++i) {
      std::uint32_t id = 0;
      switch (shape) {
        case 0:
          id = next++;
          break;
        case 1:
          id = 1 + static_cast<std::uint32_t>(random() % 300000);
          break;
        default:
          id = 1 + static_cast<std::uint32_t>(random() % 99999999);
          break;
      }
      if (i % 3 == 0) {
        outside.add(id);
        plain_outside.insert(id);
      }
      // An ID that outside held when its batch merged is not kept; the
      // others are: what the set holds is compared without outside's IDs.
      kept.add(id);
      plain_kept.insert(id);
      if (!plain_defined.insert(id).second) plain_twice.insert(id);
      defined.add(id);
    }
    std::vector<std::uint32_t> held, wanted;
    std::size_t pruned = 0;
    kept.for_each([&](std::uint32_t id) {
      EXPECT_TRUE(plain_kept.contains(id)) << id;
      if (!plain_outside.contains(id)) held.push_back(id);
      return true;
    });
    for (std::uint32_t id : plain_kept) {
      if (!plain_outside.contains(id)) wanted.push_back(id);
    }
    pruned = plain_kept.size() - kept.size();
    EXPECT_EQ(held, wanted) << "shape " << shape;
    EXPECT_GT(pruned, 0u) << "shape " << shape;
    EXPECT_EQ(defined.size(), plain_defined.size()) << "shape " << shape;
    std::vector<std::uint32_t> twice;
    duplicates.for_each([&](std::uint32_t id) {
      twice.push_back(id);
      return true;
    });
    EXPECT_EQ(twice, std::vector<std::uint32_t>(plain_twice.begin(), plain_twice.end()))
        << "shape " << shape;
    for (std::uint32_t id : plain_defined) ASSERT_TRUE(defined.contains(id));
  }
}

TEST(IdBits, SeenOnlyWhatWasMarkedWhereTheBudgetMadeRoom) {
  // IDs in a few blocks of 65,536 and past the range the bits cover, each
  // several times: with room for three blocks, an ID is seen exactly when
  // it was marked before in one of the first three blocks marked.
  std::mt19937 random(11);
  std::size_t budget = 3;
  IdBits bits(&budget);
  std::set<std::uint32_t> marked;
  std::vector<std::uint32_t> made;
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t block = static_cast<std::uint32_t>(random() % 6) * 37;
    std::uint32_t id = block << 16 | static_cast<std::uint32_t>(random() % 5000);
    if (i % 10 == 0) id = IdBits::kRange + static_cast<std::uint32_t>(random() % 1000);
    const std::uint32_t of = id >> 16;
    if (id < IdBits::kRange && made.size() < 3 &&
        std::find(made.begin(), made.end(), of) == made.end()) {
      made.push_back(of);
    }
    const bool room = std::find(made.begin(), made.end(), of) != made.end();
    const bool before = marked.contains(id);
    if (i % 3 == 0) {
      bits.mark(id);
    } else {
      ASSERT_EQ(bits.seen(id), before && room) << id;
    }
    if (room) marked.insert(id);
  }
  EXPECT_EQ(budget, 0u);
  bits.clear();
  EXPECT_EQ(budget, 3u);
  EXPECT_FALSE(bits.seen(*marked.begin()));
}

// scan_field() in one pass gives what form_of() and integer_value() give
// for the field without its blanks, on the forms of integers and near
// misses, and on random bytes.
TEST(FieldForms, ScanningAnyFieldAgreesWithItsFormAndValue) {
  std::vector<std::string> values = {"",
                                     "0",
                                     "7",
                                     "-7",
                                     "+12",
                                     "-",
                                     "+",
                                     "1-",
                                     "1.",
                                     "E3",
                                     "1 2",
                                     "+-1",
                                     "00000001",
                                     "99999999999999999",
                                     "-99999999999999999",
                                     "999999999999999999",
                                     "9999999999999999999",
                                     "-9223372036854775809",
                                     "12a"};
  std::mt19937 random(3);
  for (int n = 0; n < 20000; ++n) {
    std::string value(random() % 21, ' ');
    for (char& c : value) c = "0123456789+-. a"[random() % (random() % 4 ? 10 : 15)];
    values.push_back(value);
  }
  for (const std::string& value : values) {
    const FieldValue scanned = scan_field(value);
    const std::string_view text = trimmed(value);
    ASSERT_EQ(scanned.form, form_of(text)) << "\"" << value << "\"";
    if (scanned.form == Form::kInteger) {
      EXPECT_EQ(scanned.integer, integer_value(text)) << "\"" << value << "\"";
    }
  }
}

TEST(FieldForms, TheSolversFormsOfNumbers) {
  const struct {
    const char* text;
    Form form;
  } cases[] = {
      {"", Form::kBlank},           {"12", Form::kInteger},
      {"+12", Form::kInteger},      {"-7", Form::kInteger},
      {"1.", Form::kReal},          {".5", Form::kReal},
      {"-.5", Form::kReal},         {"1.0E+3", Form::kReal},
      {"1.0+3", Form::kReal},       {"1.0-3", Form::kReal},
      {"1.0D3", Form::kReal},       {"1.e-2", Form::kReal},
      {"-1.-3", Form::kReal},       {"1.E3", Form::kReal},
      {"0.", Form::kReal},          {"1.0.0", Form::kMalformed},
      {"1.0EE3", Form::kMalformed}, {"1E3", Form::kReal},
      {"2e+11", Form::kReal},       {"1+3", Form::kMalformed},
      {"E3", Form::kWord},          {".", Form::kMalformed},
      {"-", Form::kMalformed},      {"1.0E", Form::kMalformed},
      {"1.0+", Form::kMalformed},   {"12a", Form::kMalformed},
      {"1 2", Form::kBlanksInside}, {"THRU", Form::kWord},
      {"endt", Form::kWord},        {"+", Form::kMalformed},
  };
  for (const auto& c : cases) EXPECT_EQ(form_of(c.text), c.form) << c.text;
}

TEST(FieldForms, ScanningAFieldAgreesWithItsForm) {
  // Blanks around the value go; the integer's value comes with it.
  for (const char* text : {"  12    ", "12", "-0000042", " 1.0+3  ", "  THRU", "1 2",
                           "        ", "+7      ", "99999999", "123456789012345678901"}) {
    FieldValue scanned = scan_field(text);
    EXPECT_EQ(scanned.text, trimmed(text)) << text;
    EXPECT_EQ(scanned.form, form_of(trimmed(text))) << text;
    if (scanned.form == Form::kInteger) {
      EXPECT_EQ(scanned.integer, integer_value(trimmed(text))) << text;
    }
  }
  EXPECT_EQ(scan_field(" -0000042 ").integer, -42);
  EXPECT_DOUBLE_EQ(real_value("1.0+3"), 1000.0);
  EXPECT_DOUBLE_EQ(real_value("-1.-3"), -0.001);
  EXPECT_DOUBLE_EQ(real_value("2.5D2"), 250.0);
}

// The conversion in a buffer on the stack against C's, each form spelled
// out for strtod: signs, the solver's exponents, limits of a double, a
// field too long for the buffer.
TEST(FieldForms, RealValuesAsStrtodReadsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"+1.5", "1.5"},
      {"-.25", "-.25"},
      {"7.", "7."},
      {"1.-3", "1.E-3"},
      {"+1.+3", "1.E+3"},
      {"2.5d-2", "2.5E-2"},
      {"1E400", "1E400"},
      {"-1.E400", "-1.E400"},
      {"1.-400", "1.E-400"},
      {"1.-320", "1.E-320"},
      {"0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827"},
      {"123456789012345678901234567890123456.", "123456789012345678901234567890123456."},
  };
  for (const auto& [solver, c] : cases) {
    EXPECT_EQ(real_value(solver), std::strtod(c, nullptr)) << solver;
  }
}

// The exact reading of the common forms against C's on random texts of
// every shape: digits around a point, exponents with a letter or a sign
// alone, lengths past the fast reading's 15 digits and powers of ten.
TEST(FieldForms, RealValuesOfEveryShapeAsStrtodReadsThem) {
  std::mt19937 random(20261213);
  auto digits = [&](int most) {
    std::string text;
    const int count = static_cast<int>(random() % static_cast<unsigned>(most + 1));
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int n = 0; n < 200000; ++n) {
    std::string solver, c;
    const unsigned sign = random() % 3;
    if (sign == 1) solver += '-';
    if (sign == 2) solver += '+';
    std::string whole = digits(12), fraction = digits(12);
    if (whole.empty() && fraction.empty()) whole = "0";
    solver += whole + "." + fraction;
    c = solver;
    const unsigned exponent = random() % 4;
    if (exponent != 0) {
      std::string power = std::to_string(random() % 40);
      const char* signs[] = {"+", "-"};
      const char* exponent_sign = signs[random() % 2];
      const char* letters[] = {"", "E", "D", "e"};
      solver += std::string(letters[exponent]) + exponent_sign + power;
      c += std::string("E") + exponent_sign + power;
    }
    ASSERT_EQ(real_value(solver), std::strtod(c.c_str(), nullptr)) << solver;
  }
}

TEST(FieldForms, ComponentNumbers) {
  EXPECT_TRUE(is_components("123456", false));
  EXPECT_TRUE(is_components("61", false));
  EXPECT_FALSE(is_components("1123", false));
  EXPECT_FALSE(is_components("127", false));
  EXPECT_FALSE(is_components("0", false));
  EXPECT_TRUE(is_components("0", true));
  EXPECT_FALSE(is_components("+1", true));
}

TEST(EntryTable, EveryRowReadsAndNamesWhatExists) {
  const EntryTable& table = EntryTable::get();
  for (const std::string& problem : table.problems()) ADD_FAILURE() << problem;
  // A few rows as the reference text has them.
  const EntrySpec& grid = table.entry(table.find("GRID"));
  ASSERT_TRUE(grid.checked);
  EXPECT_EQ(grid.field(1)->kind, FieldKind::kDefine);
  EXPECT_EQ(table.space(grid.field(1)->space_or_group).name, "grid");
  EXPECT_EQ(grid.field(3)->kind, FieldKind::kReal);
  const EntrySpec& spc1 = table.entry(table.find("SPC1"));
  EXPECT_EQ(spc1.field(3)->kind, FieldKind::kLookUp);
  EXPECT_EQ(spc1.field(40)->kind, FieldKind::kLookUp);  // the list goes on
  EXPECT_TRUE(spc1.field(40)->thru_allowed);
  // Entries the table does not read are known all the same.
  EXPECT_GE(table.find("PLPLANE"), 0);
  EXPECT_FALSE(table.entry(table.find("PLPLANE")).checked);
  EXPECT_EQ(table.find("CQAUD4"), -1);
  EXPECT_EQ(table.closest("CQAUD4"), "CQUAD4");
  EXPECT_EQ(table.closest("GIRD"), "GRID");
}

// Collects the model's findings, as lines, in the order written.
struct Collector {
  std::vector<std::string> lines;
  template <class Finding>
  void write(const Finding&) {}
  void write(const ModelFinding& f) {
    lines.push_back(std::string(f.at.file) + ":" + std::to_string(f.at.line) + ": " +
                    std::string(f.kind) + ": " + std::string(f.message));
  }
};

// Records what the model checks hand an observer, one line each:
// "LINE NAME field|field|..." for an entry, "LINE control|case TEXT" for
// a control line.
class Recorder final : public EntryObserver {
 public:
  explicit Recorder(std::vector<std::string_view> names = {"SPC1", "RBE2", "FORCE",
                                                           "MAT1", "TABDMP1", "PARAM"})
      : names_(std::move(names)) {}
  std::span<const std::string_view> observed_entries() const override { return names_; }
  void control_line(std::string_view line, bool case_control, PlaceSource& at) override {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.remove_suffix(1);
    seen.push_back(std::to_string(at.place().line) +
                   (case_control ? " case " : " control ") + std::string(line));
  }
  void entry(std::string_view name, std::span<const FieldValue> fields,
             const Place& at) override {
    std::string text = std::to_string(at.line) + ' ' + std::string(name) + ' ';
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) text += '|';
      text += fields[i].text;
      // Each field's form and integer are those its text scans to.
      const FieldValue scanned = scan_field(fields[i].text);
      EXPECT_EQ(fields[i].form, scanned.form) << fields[i].text;
      if (scanned.form == Form::kInteger) {
        EXPECT_EQ(fields[i].integer, scanned.integer);
      }
    }
    seen.push_back(text);
  }
  std::uint64_t finish(FindingSink&) override {
    ++finished;
    return 0;
  }
  std::vector<std::string> seen;
  int finished = 0;

 private:
  std::vector<std::string_view> names_;
};

TEST(ModelObserver, GetsControlLinesAndTheNamedEntriesOnce) {
  // Small, free and large field, a short free-field line continued past a
  // line of blanks (the fields it leaves out blank, though the entry before
  // filled them), an
  // entry not named between, PARAM (which the table only knows), and a
  // finding that has the deck read twice: each entry is handed over once.
  const std::string bytes =
      "SOL 111\n"
      "CEND\n"
      "SDAMPING = 4\n"
      "BEGIN BULK\n"
      "MAT1    7       2.1+5           .3      7.8-9                   .02\n"
      "TABDMP1,4,CRIT\n"
      "        \n"
      ",0.,.02,1000.,.02,ENDT\n"
      "GRID    1               0.      0.      0.\n"
      "FORCE*  6               1                               1.\n"
      "*       0.              0.              1.\n"
      "param,g,0.02\n"
      "RBE2    9       1       3       99\n"
      "ENDDATA\n";
  testing::TempDeck file(bytes);
  // Read from the columns and by the plain reading alike.
  for (bool columns : {true, false}) {
    Deck deck;
    std::string reason;
    ASSERT_TRUE(deck.open(file.path(), &reason)) << reason;
    ModelCheck model(file.path());
    model.read_columns(columns);
    Recorder recorder;
    model.observe(&recorder);
    Collector collector;
    model_run(deck, collector, model);
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{
                  "1 control SOL 111", "2 control CEND", "3 case SDAMPING = 4",
                  "4 case BEGIN BULK", "5 MAT1 7|2.1+5||.3|7.8-9|||.02",
                  "6 TABDMP1 4|CRIT|||||||0.|.02|1000.|.02|ENDT",
                  "10 FORCE 6|1||1.|0.|0.|1.", "12 PARAM g|0.02", "13 RBE2 9|1|3|99"}))
        << (columns ? "columns" : "plain");
    EXPECT_EQ(recorder.finished, 1);
    // RBE2 9 names grid point 99, which nothing defines: read twice.
    ASSERT_EQ(collector.lines.size(), 1u);
  }
}

// A bulk data deck of every field form: small, large and free field,
// tabs, comments, continuations, lower case, CR LF, blank and malformed
// values, IDs at 1 and 99,999,999, duplicates and IDs defined nowhere.
std::string hard_deck(unsigned seed, std::size_t lines) {
  std::mt19937 random(seed);
  auto pick = [&](std::initializer_list<const char*> items) {
    return std::string(items.begin()[random() % items.size()]);
  };
  // Now and then a value of random number bytes, of any length.
  auto noise = [&] {
    std::string value(1 + random() % 8, ' ');
    for (char& c : value) c = "0123456789.+-EDe"[random() % 16];
    return value;
  };
  // A third of the lines hold only well-formed values (IDs, reals,
  // blanks), which the reading of a whole line at once takes.
  bool clean = false;
  auto id = [&] {
    if (clean) return pick({"1", "2", "3", "17", "99999999", "", "123"});
    if (random() % 6 == 0) return noise();
    return pick(
        {"1", "2", "3", "17", "99999999", "0", "-1", "4.", "x", "", "1E3", "1.5-3"});
  };
  auto real = [&] {
    if (clean) return pick({"0.", "1.5", "-.5", "1.0+3", "2.D-1", "", "-2.E-4"});
    if (random() % 4 == 0) return noise();
    return pick({"0.",     "1.5",    "-.5",    "1.0+3",  "2.D-1", "7",      "1.0.0",
                 "",       "1.5E+3", "1E3",    "-2.E-4", "1.0E",  "1.0E3-", "1.-3",
                 "1.0-3-", "1+3",    "1.0ED3", ".E3",    "1.0e3", "+.5D2"});
  };
  auto fixed = [&](std::vector<std::string> fields, bool large) {
    std::string line;
    const std::size_t width = large ? 16 : 8;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string field = fields[i];
      if (i == 0 && large) field += "*";
      std::size_t w = i == 0 ? 8 : width;
      if (random() % 3 == 0 && field.size() < w)
        field = std::string(w - field.size(), ' ') + field;
      field.resize(std::max(field.size(), w), ' ');
      line += field.substr(0, w);
    }
    while (!line.empty() && line.back() == ' ' && random() % 2) line.pop_back();
    return line;
  };
  std::string deck = "GRID    1               0.      0.      0.\n";
  for (std::size_t n = 0; n < lines; ++n) {
    std::string line;
    clean = random() % 3 == 0;
    std::string name =
        pick({"GRID", "CQUAD4", "CTRIA3", "CROD", "PSHELL", "MAT1", "SPC1", "CELAS2",
              "RBE2", "RBAR", "CBAR", "FORCE", "grid", "cquad4", "XYZ",
              // Next to the small letters, and past ASCII.
              "`rid", "gri{",
              "gr\xC3\xA9"
              "d"});
    std::vector<std::string> fields{name};
    for (int i = 0; i < 8; ++i) fields.push_back(i % 3 == 2 ? real() : id());
    if (name == "SPC1" && random() % 2) fields[4] = "THRU";
    // A rigid bar: component numbers, well formed or not, in fields that
    // the reading of a whole line checks.
    if (name == "RBAR") {
      auto components = [&] {
        return pick({"123", "123456", "", "4", "7", "112", "0", "-1"});
      };
      fields = {name,         id(),         id(),         id(),  components(),
                components(), components(), components(), real()};
    }
    switch (random() % 9) {
      case 0: {  // free field
        line = name;
        for (std::size_t i = 1; i < fields.size(); ++i) line += "," + fields[i];
        switch (random() % 6) {
          case 1:  // a continuation marker, and an item past it
            line += pick({",+C1", ",+C1,9", ","});
            break;
          case 2:  // continuations with a marker, blanks, or commas alone
            line += "\n" + pick({"+", "", "+C1"});
            for (int i = 0; i < 8; ++i)
              line += "," + (random() % 2 ? id() : std::string());
            if (random() % 3 == 0) line += "\n,,,,,,,,\n,";
            break;
          case 3:  // fewer items, the last ones blank
            line = name + "," + fields[1] + pick({",", ",,", ",,,,,,,,,"});
            break;
          case 4: {  // large field, or an item longer than 8 characters
            const std::string shapes[] = {
                name + "*," + fields[1], name + ",*," + fields[1],
                name + "," + fields[1] + ",1.23456789E+00,2", name + ", " + fields[1],
                // Blanks part items too, as commas do.
                name + " " + fields[1] + "," + fields[2],
                name + "," + fields[1] + "\t2,3"};
            line = shapes[random() % 6];
            break;
          }
          default:
            break;
        }
        break;
      }
      case 1:  // large field, its second half next
        line = fixed({fields[0], fields[1], fields[2], fields[3], fields[4]}, true);
        if (random() % 4) {
          line.resize(72, ' ');
          line += "*C";
          line += random() % 2 ? "\r\n" : "\n";
          line += fixed({"*C", fields[5], fields[6], fields[7], fields[8]}, true);
        }
        break;
      case 2:  // a continuation
        line =
            fixed(fields, false) + "\n" + fixed({"+", id(), id(), real(), id()}, false);
        break;
      case 6:  // continuations of whole lines, past the fourth line
        line = fixed(fields, false);
        for (int more = static_cast<int>(random() % 6); more > 0; --more) {
          std::vector<std::string> next{"+"};
          for (int i = 0; i < 8; ++i) next.push_back(i % 3 == 2 ? real() : id());
          line += "\n" + fixed(next, false);
        }
        break;
      case 3:  // a tab
        line = name + "\t" + fields[1] + "\t" + fields[2];
        break;
      case 4:
        // A large-field mark after blanks, with no name: no entry.
        line = pick({"$ a comment", "", "   ", "+       1       2", " *", "   *    1",
                     "  *     1       2"});
        // A line longer than the deck's reader hands out whole: the lines
        // after it keep their numbers.
        if (random() % 8 == 0) line = "$" + std::string(200 + random() % 300, '-');
        break;
      case 5:  // a comment after the fields
        line = fixed(fields, false) + pick({"$ note", "        $"});
        break;
      default:
        line = fixed(fields, false);
        break;
    }
    deck += line;
    deck += random() % 5 == 0 ? "\r\n" : "\n";
  }
  // The end of the bulk data, after the lines: what follows is not read.
  if (seed % 2 == 0) deck += "ENDDATA\nGRID    x\n";
  return deck;
}

// What each column holds, read sixteen bytes at a time and, where the
// processor has it, the whole line at once with AVX-512, against a byte
// loop: lines of every length, of the bytes that matter and others (NUL,
// bytes from 128 up), with and without a comma, tab or $.
TEST(LineColumns, EveryWayReadsWhatEachColumnHolds) {
  std::mt19937 random(11);
  const std::string alphabet = " 0123456789.+-EDedXZ*,\t$\x80\xff";
  const ScanLevel best = best_scan_level();
  for (int n = 0; n < 20000; ++n) {
    const std::size_t size = 1 + static_cast<std::size_t>(random() % 80);
    std::string line;
    const bool plain = random() % 4 != 0;
    for (std::size_t i = 0; i < size; ++i) {
      char c = alphabet[random() % alphabet.size()];
      if (c == '\0' || (plain && (c == ',' || c == '\t' || c == '$'))) c = ' ';
      line += c;
    }
    if (random() % 16 == 0) line[random() % size] = '\0';
    // Lines shorter than sixteen bytes come padded with blanks.
    std::string text = line;
    if (text.size() < 16) text.resize(16, ' ');
    LineColumns expected{};
    bool expected_plain = true;
    for (std::size_t i = 0; i < 80; ++i) {
      const char c = i < size ? line[i] : ' ';
      if (c == ',' || c == '\t' || c == '$') expected_plain = false;
      auto set = [&](std::uint64_t* low, std::uint16_t* high, bool on) {
        if (!on) return;
        if (i < 64) {
          *low |= std::uint64_t{1} << i;
        } else {
          *high = static_cast<std::uint16_t>(*high | 1u << (i - 64));
        }
      };
      set(&expected.blank, &expected.blank_high, c == ' ');
      set(&expected.digit, &expected.digit_high, c >= '0' && c <= '9');
      set(&expected.point, &expected.point_high, c == '.');
      set(&expected.sign, &expected.sign_high, c == '+' || c == '-');
      set(&expected.exponent, &expected.exponent_high, c == 'E' || c == 'D');
    }
    for (ScanLevel level : {ScanLevel::kPortable, best}) {
      set_scan_level(level);
      for (int way = 0; way < 2; ++way) {
        LineColumns got{};
        const bool got_plain = way == 0
                                   ? read_line_columns(text.data(), size, &got)
                                   : read_line_columns_by_16(text.data(), size, &got);
        ASSERT_EQ(got_plain, expected_plain) << "line \"" << line << "\" way " << way;
        if (!got_plain) continue;
        const std::uint64_t lows[][2] = {{got.blank, expected.blank},
                                         {got.digit, expected.digit},
                                         {got.point, expected.point},
                                         {got.sign, expected.sign},
                                         {got.exponent, expected.exponent}};
        const std::uint16_t highs[][2] = {{got.blank_high, expected.blank_high},
                                          {got.digit_high, expected.digit_high},
                                          {got.point_high, expected.point_high},
                                          {got.sign_high, expected.sign_high},
                                          {got.exponent_high, expected.exponent_high}};
        for (int k = 0; k < 5; ++k) {
          ASSERT_EQ(lows[k][0], lows[k][1]) << "line \"" << line << "\" class " << k;
          ASSERT_EQ(highs[k][0], highs[k][1]) << "line \"" << line << "\" class " << k;
        }
      }
    }
  }
  set_scan_level(best);
}

// The fields of plain small-field lines read all at once (with AVX-512
// where the processor has it) and one by one: the same fields read, each
// with the same form, columns and integer. Fields of every form the
// solver reads and of others, left- and right-aligned, short lines too.
// A continuation mark after a line's eighth field, of columns 73 to 80.
std::string pick_mark(std::mt19937& random) {
  const char* const kMarks[] = {"+", "+A1", "        ", "  +B    ", "+1234567", "-12"};
  return kMarks[random() % std::size(kMarks)];
}

// A line of a random count (up to 64 columns) of the values, each width
// columns, left- or right-aligned, after the name's eight columns; its
// trailing blanks now and then cut, now and then a continuation mark in
// columns 73 to 80.
template <std::size_t N>
std::string random_line(std::mt19937& random, std::string_view name,
                        const char* const (&values)[N], std::size_t width) {
  std::string line(name);
  const std::size_t most = 64 / width;
  const std::size_t fields = random() % (most + 1);
  for (std::size_t i = 0; i < fields; ++i) {
    std::string value = values[random() % N];
    if (random() % 2) value = std::string(width - value.size(), ' ') + value;
    value.resize(width, ' ');
    line += value;
  }
  while (!line.empty() && line.back() == ' ' && random() % 2) line.pop_back();
  if (fields == most && random() % 4 == 0) line += pick_mark(random);
  return line;
}

TEST(QuickFields, AllAtOnceReadWhatOneByOneReads) {
  std::mt19937 random(5);
  const char* const kValues[] = {
      "",         "0",        "7",     "-7",     "+12",   "12345678", "-1234567",
      "99999999", "00000001", "1.",    "-.5",    "1.0+3", "2.D-1",    "1.5E+3",
      "1E3",      "-2.E-4",   "1.0E",  "1.0E3-", "1.-3",  "1+3",      "1.0ED3",
      ".E3",      "+.5D2",    "1 2",   "+",      "-",     ".",        "1.0.0",
      "E3",       "THRU",     "1.5-3", "-0",     "+0.",   "12E+4",    "1-"};
  int checked = 0;
  for (int n = 0; n < 20000; ++n) {
    const std::string line = random_line(random, "GRID    ", kValues, 8);
    PlainShape shape;
    ColumnMasks masks;
    if (!ModelCheck::shape_plain_line(line, &shape, &masks, false) ||
        shape.kind == BulkLine::Kind::kNothing) {
      continue;
    }
    std::string columns = line;
    if (columns.size() < 16) columns.resize(16, ' ');
    const std::size_t end = std::min<std::size_t>(line.size(), 72);
    const int count = end > 8 ? static_cast<int>((end - 8 + 7) / 8) : 0;
    for (ScanLevel level : {ScanLevel::kPortable, best_scan_level()}) {
      set_scan_level(level);
      QuickFields at_once, one_by_one;
      QuickForms forms, expected;
      quick_fields(masks, columns.data(), line.size(), count, &at_once, &forms);
      quick_fields_one_by_one(masks, columns.data(), count, &one_by_one, &expected);
      // The columns and the fields read with one load of the line.
      LineColumns bits;
      ColumnMasks both_masks;
      QuickFields both;
      QuickForms both_forms;
      ASSERT_TRUE(read_line_and_fields(columns.data(), line.size(), &bits, &both_masks,
                                       &both, &both_forms))
          << "\"" << line << "\"";
      ASSERT_EQ(both_masks.blank_bits, masks.blank_bits) << "\"" << line << "\"";
      ASSERT_EQ(both_masks.digit_bits, masks.digit_bits) << "\"" << line << "\"";
      ASSERT_EQ(both_masks.sign_bits, masks.sign_bits) << "\"" << line << "\"";
      ASSERT_EQ(both_forms.quick, expected.quick) << "\"" << line << "\"";
      ASSERT_EQ(both_forms.integers, expected.integers) << "\"" << line << "\"";
      ASSERT_EQ(both_forms.reals, expected.reals) << "\"" << line << "\"";
      ASSERT_EQ(forms.quick, expected.quick) << "\"" << line << "\"";
      ASSERT_EQ(forms.integers, expected.integers) << "\"" << line << "\"";
      ASSERT_EQ(forms.reals, expected.reals) << "\"" << line << "\"";
      const unsigned quick = forms.quick;
      for (int i = 0; i < count; ++i) {
        if ((quick >> i & 1) == 0) continue;
        EXPECT_EQ(at_once.start(i), one_by_one.start(i)) << "\"" << line << "\" " << i;
        EXPECT_EQ(at_once.size(i), one_by_one.size(i)) << "\"" << line << "\" " << i;
        EXPECT_EQ(both.start(i), one_by_one.start(i)) << "\"" << line << "\" " << i;
        EXPECT_EQ(both.size(i), one_by_one.size(i)) << "\"" << line << "\" " << i;
        // (An integer alone is kept.)
        if (expected.integers >> i & 1) {
          EXPECT_EQ(at_once.integer[i], one_by_one.integer[i])
              << "\"" << line << "\" " << i;
          EXPECT_EQ(both.integer[i], one_by_one.integer[i]) << "\"" << line << "\" " << i;
        }
        ++checked;
      }
    }
  }
  set_scan_level(best_scan_level());
  EXPECT_GT(checked, 50000);
}

// A large-field line's sixteen-column fields read from the masks of its
// columns are read as scan_field() reads their text, where they are read
// at all; the common values (integers of up to eight digits, reals) are.
TEST(QuickFields, LargeFieldsFromTheirMasksReadAsScanned) {
  std::mt19937 random(7);
  const char* const kValues[] = {"",
                                 "0",
                                 "-7",
                                 "+12",
                                 "12345678",
                                 "123456789",
                                 "-12345678",
                                 "9999999999999999",
                                 "1.",
                                 "-.5",
                                 "-1.742600827E+02",
                                 "3.913516337E+02",
                                 "1.234567890123-4",
                                 "2.D-1",
                                 "1E3",
                                 "1.0EE3",
                                 "1.0.0",
                                 "12 34",
                                 "THRU",
                                 "+",
                                 "1-"};
  int read = 0;
  for (int n = 0; n < 20000; ++n) {
    const std::string line =
        random_line(random, random() % 2 ? "GRID*   " : "*       ", kValues, 16);
    PlainShape shape;
    ColumnMasks masks;
    ASSERT_TRUE(ModelCheck::shape_plain_line(line, &shape, &masks, false)) << line;
    if (shape.kind == BulkLine::Kind::kNothing) continue;
    ASSERT_TRUE(shape.large) << line;
    std::string columns = line;
    if (columns.size() < 16) columns.resize(16, ' ');
    const std::size_t end = std::min<std::size_t>(line.size(), 72);
    for (std::size_t at = 8, i = 0; at < end; at += 16, ++i) {
      const std::string_view field =
          std::string_view(columns).substr(at, std::min<std::size_t>(16, end - at));
      const FieldValue scanned = scan_field(field);
      FieldValue value;
      if (!quick_field_of_width<16>(masks, columns.data(), static_cast<int>(i), &value)) {
        EXPECT_FALSE(scanned.form == Form::kReal || scanned.form == Form::kBlank ||
                     (scanned.form == Form::kInteger && scanned.text.size() <= 8))
            << "\"" << line << "\" " << i;
        continue;
      }
      ++read;
      EXPECT_EQ(value.form, scanned.form) << "\"" << line << "\" " << i;
      EXPECT_EQ(value.text, scanned.text) << "\"" << line << "\" " << i;
      if (scanned.form == Form::kInteger) {
        EXPECT_EQ(value.integer, scanned.integer) << "\"" << line << "\" " << i;
      }
    }
  }
  EXPECT_GT(read, 10000);
}

// The plain reading, the reading from the columns, and the reading from
// the columns on the model's own thread (columns and fields read ahead by
// the deck's thread, lines handed over in blocks: the last seed's deck
// fills many) find the same, at the same lines.
TEST(ModelReading, ColumnsThreadAndPlainReadingFindTheSame) {
  const char* const kWays[] = {"plain", "columns", "own thread"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::string bytes = hard_deck(seed, seed == 12 ? 40000 : 3000);
    testing::TempDeck file(bytes);
    std::vector<std::string> found[3];
    for (int way = 0; way < 3; ++way) {
      Deck deck;
      std::string reason;
      ASSERT_TRUE(deck.open(file.path(), &reason)) << reason;
      ModelCheck model(file.path());
      model.look_up_set_ids(true);
      model.read_columns(way >= 1);
      model.own_thread(way == 2);
      Recorder recorder;
      model.observe(&recorder);
      Collector collector;
      model_run(deck, collector, model);
      found[way] = collector.lines;
      for (std::string& entry : recorder.seen) found[way].push_back(entry);
    }
    EXPECT_GT(found[0].size(), 10u) << "seed " << seed;
    for (int way = 1; way < 3; ++way) {
      std::size_t same = 0;
      while (same < found[0].size() && same < found[way].size() &&
             found[0][same] == found[way][same]) {
        ++same;
      }
      if (same < found[0].size() || same < found[way].size()) {
        ADD_FAILURE() << "seed " << seed << "\nplain: "
                      << (same < found[0].size() ? found[0][same] : "(none)") << "\n"
                      << kWays[way] << ": "
                      << (same < found[way].size() ? found[way][same] : "(none)");
      }
    }
  }
}

// Lines handed to the model's own thread in blocks keep the file and the
// line they came from: included files of many blocks and of a few lines,
// one nested, with unknown entries at lines known in advance, give the
// findings of the reading on one thread, at those lines.
TEST(ModelReading, TheOwnThreadKeepsEachLinesFileAcrossBlocks) {
  std::mt19937 random(7);
  std::vector<std::string> expected;  // "file:line", the top deck unnamed
  std::uint32_t next_grid = 1;
  auto bulk = [&](const std::string& file, LineNumber first_line, std::size_t lines) {
    std::string text;
    for (std::size_t n = 0; n < lines; ++n) {
      if (random() % 400 == 0) {
        text += "CQAUD4  1\n";
        expected.push_back(file + ":" + std::to_string(first_line + std::int64_t(n)));
      } else {
        text += "GRID    " + std::to_string(next_grid++) + "\n";
      }
    }
    return text;
  };
  testing::TempFolder folder;
  folder.write("a.bdf", bulk("a.bdf", 1, 9000));
  folder.write("c.bdf", bulk("c.bdf", 1, 5000));
  folder.write("b.bdf", bulk("b.bdf", 1, 3) + "INCLUDE 'c.bdf'\n" + bulk("b.bdf", 5, 2));
  const std::string top = folder.write(
      "top.nas", "SOL 101\nCEND\nBEGIN BULK\n" + bulk("", 4, 4100) + "INCLUDE 'a.bdf'\n" +
                     bulk("", 4105, 10) + "INCLUDE 'b.bdf'\n" + bulk("", 4116, 5000) +
                     "ENDDATA\n");
  std::sort(expected.begin(), expected.end());
  ASSERT_GT(expected.size(), 40u);
  std::vector<std::string> found[2];
  for (bool own_thread : {false, true}) {
    IncludingDeck deck{IncludeSearch{}};
    std::string reason;
    ASSERT_TRUE(deck.open(top, &reason)) << reason;
    ModelCheck model(top);
    model.read_columns(true);
    model.own_thread(own_thread);
    Collector collector;
    model_run(deck, collector, model);
    found[own_thread] = collector.lines;
  }
  EXPECT_EQ(found[1], found[0]);
  std::vector<std::string> unknown;
  for (const std::string& line : found[1]) {
    const std::size_t colon = line.find(':');
    const std::size_t second = line.find(':', colon + 1);
    if (line.find("unknown entry CQAUD4") == std::string::npos) continue;
    const std::string file = line.substr(0, colon);
    const std::size_t slash = file.rfind('/');
    unknown.push_back((slash == std::string::npos ? file : file.substr(slash + 1)) +
                      line.substr(colon, second - colon));
  }
  std::sort(unknown.begin(), unknown.end());
  EXPECT_EQ(unknown, expected);
}

TEST(ModelReading, ADeckReadOnceKeepsItsFindingsWithTheirLines) {
  // Read through a pipe, the deck cannot be read again: the findings of
  // lines are kept as they are read, those of IDs come without a line.
  std::string bytes = "CTRIA3  1       2       1       2\nGRID    1       \n";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  Deck deck;
  std::string reason;
  ASSERT_TRUE(deck.open_descriptor(ends[0], &reason)) << reason;
  ModelCheck model("-");
  Collector collector;
  model_run(deck, collector, model);
  EXPECT_EQ(collector.lines,
            (std::vector<std::string>{
                ":1: field: CTRIA3 1 G3 is blank: the entry needs it",
                ":0: undefined: grid point 2 is looked up but no GRID, SPOINT or EPOINT "
                "defines it",
                ":0: undefined: property 2 is looked up but no PSHELL, PCOMP, PCOMPG or "
                "PLPLANE defines it"}));
}

// The reading tells which files may hold a suppression's mark; the
// suppressions then read only those again.
TEST(ModelReading, TheSuppressionsReadAgainOnlyFilesWithTheMark) {
  struct CountingSource : torvex::FileSource {
    int opened = 0;
    int open(const std::string&) override {
      ++opened;
      return -1;
    }
  };
  const std::string bulk = "SOL 101\nCEND\nBEGIN BULK\nGRID    1\n";
  const std::string long_line =
      "GRID,2" + std::string(200, ' ') + "$ torvex: ignore U001\n";
  const struct {
    const char* name;
    std::string bytes;
    bool may_hold;
  } kCases[] = {
      {"clean", bulk + "GRID    2\nENDDATA\n", false},
      {"a_dollar_without_the_mark", bulk + "$ a comment\nGRID,2 $ note\nENDDATA\n",
       false},
      {"in_bulk_data", bulk + "GRID,2 $ torvex: ignore E101\nENDDATA\n", true},
      {"in_case_control", "SOL 101\nCEND\n$ torvex: ignore-file U\nBEGIN BULK\nENDDATA\n",
       true},
      {"on_an_include_line", bulk + "INCLUDE 'x.bdf' $ torvex: ignore I\nENDDATA\n",
       true},
      {"after_enddata", bulk + "ENDDATA\n$ torvex: ignore-file U001\n", true},
      {"past_the_cut_of_a_long_line", bulk + long_line + "ENDDATA\n", true},
  };
  for (const auto& c : kCases) {
    for (bool own_thread : {false, true}) {
      testing::TempDeck file(c.bytes);
      Deck deck;
      std::string reason;
      ASSERT_TRUE(deck.open(file.path(), &reason)) << reason;
      ModelCheck model(file.path());
      model.own_thread(own_thread);
      EXPECT_TRUE(model.may_hold_marks({})) << "before the reading";
      Collector collector;
      model_run(deck, collector, model);
      EXPECT_EQ(model.may_hold_marks({}), c.may_hold) << c.name;
      CountingSource source;
      suppressions::DeckSuppressions suppressions(file.path());
      suppressions.read_from(&source);
      suppressions.read_only_where(
          [&model](std::string_view name) { return model.may_hold_marks(name); });
      suppressions.unused({});
      EXPECT_EQ(source.opened, c.may_hold ? 1 : 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace torvex::model
