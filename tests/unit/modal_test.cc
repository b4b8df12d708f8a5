/*
 * Checks the modal evaluation helpers and the case-control reader against hand-worked cases, each
 * test being a table of inputs and expected results. Entries arrive as field vectors cut from
 * free-field text by fields_of, with field 1 the ID and no entry name. freq_range reports each
 * FREQ form's highest and lowest frequency. Damping and load tables are built from their fields
 * and queried with at(), which returns the value and whether the point fell outside the table.
 * CaseControl is fed one line at a time with a callable that supplies its place; subcases() then
 * yields each subcase with the defaults above it merged in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modal/case_control.h"
#include "modal/evaluation.h"

namespace torvex::modal {
namespace {

// Fields from a free-field text: "2,10.,,5" is fields 1 to 4.
std::vector<std::string> fields_of(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // When find fails, comma is npos and substr keeps the rest of the text, so "a," ends in an
    // empty field and an empty text gives one empty field, never none.
    fields.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

TEST(FreqRange, HighestAndLowestOfEachForm) {
  struct Case {
    FreqForm form;
    std::string_view fields;
    // Empty means the form has no upper frequency of its own; valid is false here for a lone ID, a
    // zero DF, or a zero F1 on FREQ2.
    std::optional<double> highest;
    double lowest;
    bool valid;
  } cases[] = {
      // FREQ: the list, in any order.
      {FreqForm::kFreq, "1,30.,5.,100.,2E1", 100, 5, true},
      {FreqForm::kFreq, "1", std::nullopt, 0, false},
      // FREQ1: F1 + NDF * DF; NDF defaults to 1.
      {FreqForm::kFreq1, "1,10.,5.,4", 30, 10, true},
      {FreqForm::kFreq1, "1,10.,5.", 15, 10, true},
      {FreqForm::kFreq1, "1,2.,2.,250", 502, 2, true},
      {FreqForm::kFreq1, "1,1.+1,2.5-1,40", 20, 10, true},
      {FreqForm::kFreq1, "1,10.,0.,4", 10, 10, false},
      // FREQ2: F2.
      {FreqForm::kFreq2, "1,20.,2000.,10", 2000, 20, true},
      {FreqForm::kFreq2, "1,0.,2000.,10", 2000, 0, false},
      // FREQ3: F2, or F1 when F2 is blank.
      {FreqForm::kFreq3, "1,20.,2000.,LOG,10", 2000, 20, true},
      {FreqForm::kFreq3, "1,270.", 270, 270, true},
      // FREQ4 and FREQ5 follow the modes: no highest frequency of their own.
      {FreqForm::kFreq4, "1,10.,100.,.1,3", std::nullopt, 10, true},
      {FreqForm::kFreq5, "1,20.,2000.,.9,1.1", std::nullopt, 20, true},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> fields = fields_of(c.fields);
    // For "1,1.+1,2.5-1,40" the short exponents read as F1 = 10 and DF = 0.25, so highest = 10 +
    // 40 × 0.25 = 20.
    const FreqRange range = freq_range(c.form, fields);
    // Presence is compared first and the values only when both exist, so a missing highest fails
    // once instead of dereferencing an empty optional.
    EXPECT_EQ(range.highest.has_value(), c.highest.has_value()) << c.fields;
    if (range.highest && c.highest) {
      EXPECT_DOUBLE_EQ(*range.highest, *c.highest) << c.fields;
    }
    EXPECT_DOUBLE_EQ(range.lowest, c.lowest) << c.fields;
    EXPECT_EQ(range.valid, c.valid) << c.fields;
    // at_modes is expected for exactly FREQ3, FREQ4 and FREQ5, whatever their fields hold.
    EXPECT_EQ(range.at_modes, c.form == FreqForm::kFreq3 || c.form == FreqForm::kFreq4 ||
                                  c.form == FreqForm::kFreq5)
        << c.fields;
  }
}

TEST(DampingTable, ValuesInsideAndOutsideItsPoints) {
  // Fields 1 to 8 on the first line; the points from field 9.
  const std::string head = "4,CRIT,,,,,,,";
  struct Case {
    std::string_view points;
    double f;
    double value;
    // True only beyond the first or last point; the end points themselves, such as 0 and 100,
    // count as inside.
    bool outside;
  } cases[] = {
      {"0.,.02,100.,.04,ENDT", 50, .03, false},
      {"0.,.02,100.,.04,ENDT", 0, .02, false},
      {"0.,.02,100.,.04,ENDT", 100, .04, false},
      // Outside: the end segment goes on.
      {"0.,.02,100.,.04,ENDT", 200, .06, true},
      {"10.,.02,20.,.04,ENDT", 0, 0, true},
      {"10.,.02,20.,.04,ENDT", 5, .01, true},
      // One point: its value everywhere.
      {"10.,.05,ENDT", 500, .05, true},
      // A jump: two points at one frequency.
      {"0.,.01,10.,.01,10.,.05,20.,.05,ENDT", 15, .05, false},
      {"0.,.01,10.,.01,10.,.05,20.,.05,ENDT", 5, .01, false},
      // Written in the solver's short exponent form.
      {"0.,2.-2,1.+2,4.-2,ENDT", 50, .03, false},
  };
  for (const Case& c : cases) {
    // head holds eight commas, so it fills fields 1 to 8 (ID 4, type CRIT, six blanks) and the
    // first point lands in field 9.
    const std::vector<std::string> fields = fields_of(head + std::string(c.points));
    const DampingTable table = damping_table_of(fields);
    // Past the ends, the end segment's slope carries on: (10,.02) to (20,.04) rises .002 per unit,
    // so 5 gives .02 − 5 × .002 = .01 and 0 gives 0.
    const Lookup lookup = table.at(c.f);
    EXPECT_NEAR(lookup.value, c.value, 1e-12) << c.points << " at " << c.f;
    EXPECT_EQ(lookup.outside, c.outside) << c.points << " at " << c.f;
  }
}

TEST(DampingTable, TypesAsFractionsOfCritical) {
  struct Case {
    std::string_view type;
    DampingTable::Type kind;
    double value, critical;
  } cases[] = {
      {"", DampingTable::Type::kG, .04, .02},
      {"G", DampingTable::Type::kG, .4, .2},
      {"g", DampingTable::Type::kG, .4, .2},
      {"CRIT", DampingTable::Type::kCrit, .2, .2},
      {"Q", DampingTable::Type::kQ, 2.5, .2},
      {"Q", DampingTable::Type::kQ, 25, .02},
      {"ZETA", DampingTable::Type::kOther, .2, .2},
  };
  for (const Case& c : cases) {
    // Only the ID and type are given, so the table has no points and critical() converts by type
    // alone.
    const std::vector<std::string> fields = {"4", std::string(c.type)};
    const DampingTable table = damping_table_of(fields);
    EXPECT_EQ(table.type, c.kind) << c.type;
    // G halves (.4 → .2) and Q becomes 1 / (2Q) (2.5 → .2, 25 → .02). CRIT and unknown types such
    // as ZETA pass through, and a blank or lower-case type reads as G.
    EXPECT_NEAR(table.critical(c.value), c.critical, 1e-12) << c.type;
  }
}

TEST(LoadTable, EachFormAndAxis) {
  struct Case {
    std::string_view name;
    std::string_view fields;
    double x;
    double value;
    bool outside;
  } cases[] = {
      // TABLED1, linear axes.
      {"TABLED1", "7,,,,,,,,0.,1.,100.,3.,ENDT", 50, 2, false},
      {"TABLED1", "7,LINEAR,LINEAR,,,,,,0.,1.,100.,3.,ENDT", 150, 4, true},
      // SKIP pairs are left out.
      {"TABLED1", "7,,,,,,,,0.,1.,SKIP,SKIP,100.,3.,ENDT", 50, 2, false},
      // LOG x: halfway between 10 and 1000 in log is 100.
      {"TABLED1", "7,LOG,LINEAR,,,,,,10.,0.,1000.,2.,ENDT", 100, 1, false},
      // LOG y: halfway between 1 and 100 in log is 10.
      {"TABLED1", "7,LINEAR,LOG,,,,,,0.,1.,10.,100.,ENDT", 5, 10, false},
      // LOG both: y = x^2 through (1, 1) and (10, 100), at 3.
      {"TABLED1", "7,LOG,LOG,,,,,,1.,1.,10.,100.,ENDT", 3, 9, false},
      // Extrapolated on log axes too.
      {"TABLED1", "7,LOG,LOG,,,,,,1.,1.,10.,100.,ENDT", 100, 10000, true},
      // TABLED2: the table at x - X1.
      {"TABLED2", "8,-300.,,,,,,,0.,0.,1000.,1.,ENDT", 200, .5, false},
      {"TABLED2", "8,100.,,,,,,,0.,0.,1000.,1.,ENDT", 50, -.05, true},
      // TABLED3: the table at (x - X1) / X2.
      {"TABLED3", "9,10.,2.,,,,,,0.,0.,100.,1.,ENDT", 110, .5, false},
      {"TABLED3", "9,0.,.1,,,,,,0.,0.,1000.,1.,ENDT", 150, 1.5, true},
      // TABLED4: a power series in (x - X1) / X2, x held to X3..X4.
      {"TABLED4", "10,0.,1.,0.,100.,,,,1.,.5,.25,ENDT", 2, 3, false},
      {"TABLED4", "10,10.,2.,0.,100.,,,,1.,1.,ENDT", 20, 6, false},
      {"TABLED4", "10,0.,1.,0.,100.,,,,0.,1.,ENDT", 500, 100, false},
      {"TABLED4", "10,0.,1.,50.,100.,,,,0.,1.,ENDT", 10, 50, false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> fields = fields_of(c.fields);
    const LoadTable table = load_table_of(c.name, fields);
    // Asserted first so that at() only runs on a table that can be evaluated.
    ASSERT_TRUE(table.valid()) << c.name << ' ' << c.fields;
    // TABLED3 with X1 = 10 and X2 = 2 looks up 110 at (110 − 10) / 2 = 50, halfway from 0 to 100,
    // giving .5. TABLED4 with coefficients 1, .5, .25 at 2 gives 1 + 1 + 1 = 3.
    const Lookup lookup = table.at(c.x);
    EXPECT_NEAR(lookup.value, c.value, 1e-9)
        << c.name << ' ' << c.fields << " at " << c.x;
    // TABLED4 holds x to X3..X4 instead of extrapolating, so 500 becomes 100 and 10 becomes 50,
    // and none of its cases is outside.
    EXPECT_EQ(lookup.outside, c.outside) << c.name << ' ' << c.fields << " at " << c.x;
  }
}

TEST(LoadTable, RangeInTheLoadsOwnUnits) {
  struct Case {
    std::string_view name, fields;
    double first, last;
  } cases[] = {
      {"TABLED1", "7,,,,,,,,5.,1.,50.,1.,ENDT", 5, 50},
      {"TABLED2", "8,10.,,,,,,,5.,1.,50.,1.,ENDT", 15, 60},
      {"TABLED3", "9,10.,2.,,,,,,5.,1.,50.,1.,ENDT", 20, 110},
      {"TABLED4", "10,0.,1.,3.,30.,,,,1.,ENDT", 3, 30},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> fields = fields_of(c.fields);
    const LoadTable table = load_table_of(c.name, fields);
    // The range is mapped back through the offsets: TABLED2 adds X1 (5 → 15), TABLED3 gives point
    // × X2 + X1 (50 → 110), and TABLED4 gives X3 and X4.
    EXPECT_DOUBLE_EQ(table.first_x(), c.first) << c.name;
    EXPECT_DOUBLE_EQ(table.last_x(), c.last) << c.name;
  }
}

TEST(LoadTable, TablesThatCannotBeEvaluated) {
  // A TABLED1 with no points, a TABLED3 and a TABLED4 with X2 = 0, and a TABLED4 with no
  // coefficients or ENDT.
  for (std::string_view text : {"7,,,,,,,,ENDT", "9,0.,0.,,,,,,0.,1.,1.,1.,ENDT",
                                "10,0.,0.,0.,1.,,,,1.,ENDT", "10,0.,1.,0.,1."}) {
    const std::vector<std::string> fields = fields_of(text);
    // The form follows the leading ID: 7 is TABLED1, 9 is TABLED3, and anything else (here 10) is
    // TABLED4.
    const std::string_view name = text.starts_with("7")   ? "TABLED1"
                                  : text.starts_with("9") ? "TABLED3"
                                                          : "TABLED4";
    EXPECT_FALSE(load_table_of(name, fields).valid()) << text;
  }
}

TEST(CaseControl, SubcasesTakeTheDefaultsAbove) {
  CaseControl control;
  LineNumber line = 0;
  auto read = [&](std::string_view text) {
    ++line;
    control.read(text, [&] { return Place{{}, line}; });
  };
  for (std::string_view text :
       {"METHOD = 1", "FREQ=2", "SET 5 = 1,2,", "  3, 4", "sdamp(struct) = 4",
        "SUBCASE 10", "  DLOAD = 30", "SUBCASE 20", "  METHOD(STRUCTURE) = 7",
        "  FREQUENCY = 9", "  PARAM,G,0.02", "  SPC = 3", "  TSTEPNL = 8",
        "  TSTE = 6"}) {
    read(text);
  }
  const std::vector<Subcase> subcases = control.subcases();
  ASSERT_EQ(subcases.size(), 2u);
  const Subcase& first = subcases[0];
  EXPECT_EQ(first.number, 10);
  EXPECT_EQ(first.at.line, 6);
  EXPECT_EQ(first.selects[kMethod]->id, 1);
  EXPECT_EQ(first.selects[kFrequency]->id, 2);
  EXPECT_EQ(first.selects[kFrequency]->at.line, 2);
  // sdamp(struct) counts as SDAMPING despite its case, abbreviation and qualifier, just as FREQ
  // counts as FREQUENCY.
  EXPECT_EQ(first.selects[kSdamping]->id, 4);
  EXPECT_EQ(first.selects[kDload]->id, 30);
  // Commands inside subcase 20 never reach subcase 10; only lines above the first SUBCASE act as
  // defaults.
  EXPECT_FALSE(first.selects[kSpc]);
  EXPECT_FALSE(first.selects[kTstep]);
  EXPECT_FALSE(first.damping_parameter);
  const Subcase& second = subcases[1];
  EXPECT_EQ(second.selects[kMethod]->id, 7);
  EXPECT_EQ(second.selects[kFrequency]->id, 9);
  EXPECT_EQ(second.selects[kSdamping]->id, 4);
  EXPECT_FALSE(second.selects[kDload]);
  EXPECT_EQ(second.selects[kSpc]->id, 3);
  // TSTEPNL is another command; TSTE is TSTEP's first four letters.
  EXPECT_EQ(second.selects[kTstep]->id, 6);
  // PARAM,G inside subcase 20 sets damping for that subcase alone, which is why the first stays
  // false.
  EXPECT_TRUE(second.damping_parameter);
}

TEST(CaseControl, WithoutSubcasesTheDefaultsAreTheOne) {
  CaseControl control;
  // The SET list's second line (after a comma) holds no command.
  for (std::string_view text : {"SET 1 = 1,", "METHOD = 3", "PARAM,G,0.", "DLOAD = 5"}) {
    control.read(text, [] { return Place{}; });
  }
  const std::vector<Subcase> subcases = control.subcases();
  ASSERT_EQ(subcases.size(), 1u);
  // With no SUBCASE line, the defaults form a single subcase numbered 0.
  EXPECT_EQ(subcases[0].number, 0);
  EXPECT_FALSE(subcases[0].selects[kMethod]);
  EXPECT_EQ(subcases[0].selects[kDload]->id, 5);
  // A G of zero adds no damping, so it does not count.
  EXPECT_FALSE(subcases[0].damping_parameter);
}

TEST(CaseControl, DampingParameters) {
  const struct {
    std::string_view line;
    bool damps;
  } cases[] = {
      {"PARAM,G,0.02", true},
      {"PARAM G 0.02", true},
      {"param,g,2.-2", true},
      {"PARAM,G,0.", false},
      {"PARAM,G", false},
      {"PARAM,KDAMP,-1", true},
      {"PARAM,ALPHA1,0.,1.-3", true},
      {"PARAM,ALPHA2,1.6-5,0.", true},
      {"PARAM ALPHA1 0.0 0.0", false},
      {"PARAM,ALPHA,1.", false},
      {"PARAM,W3,100.", false},
      {"PARAM,POST,-1", false},
  };
  for (const auto& c : cases) {
    // A fresh reader for each line, so each PARAM stands alone in subcase 0. In these cases G and
    // ALPHA1/ALPHA2 damp when any given value is nonzero and KDAMP -1 damps, while ALPHA, W3 and
    // POST never do; blanks separate fields as commas do.
    CaseControl control;
    control.read(c.line, [] { return Place{}; });
    EXPECT_EQ(control.subcases()[0].damping_parameter, c.damps) << c.line;
  }
}

}  // namespace
}  // namespace torvex::modal
