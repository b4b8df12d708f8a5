// The mass properties: single elements of each family weighed against
// hand calculations, coordinate systems of each kind placed through their
// references, what cannot be weighed said, the large-mass ratio on both
// sides of its bounds, and the sums against a plain double sum.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "checker/check_run.h"
#include "console/deck.h"
#include "mass/mass_check.h"
#include "mass/mass_model.h"
#include "mass/sections.h"
#include "tests/support/temp_deck.h"
#include "writers/mass_writer.h"
#include "writers/text_writer.h"

namespace torvex::mass {
namespace {

constexpr double pi = std::numbers::pi;

// Entries written as free fields, the continuations run on: "CQUAD4,1,2,
// ..." with field 9 the first of the second line.
MassProperties weigh(const std::vector<std::string>& deck) {
  MassModel model;
  for (const std::string& line : deck) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    const std::string name = fields.front();
    fields.erase(fields.begin());
    model.entry(name, StringFields(fields));
  }
  return model.compute();
}

// A 2 by 3 rectangle (grids 1 to 4), its mid-sides (5 to 8), a point 2
// along X (2), and materials of density 8 (MAT1 7), 2 (MAT2 2), 3 (MAT8
// 3), 5 (MAT9 5).
const std::vector<std::string> kShellBase = {
    "GRID,1,,0.,0.,0.",        "GRID,2,,2.,0.,0.",
    "GRID,3,,2.,3.,0.",        "GRID,4,,0.,3.,0.",
    "GRID,5,,1.,0.,0.",        "GRID,6,,2.,1.5,0.",
    "GRID,7,,1.,3.,0.",        "GRID,8,,0.,1.5,0.",
    "MAT1,7,2.1+5,,.3,8.",     "MAT2,2,1.,,,1.,,1.,2.",
    "MAT8,3,1.,1.,.3,1.,,,3.", "MAT9,5,1.,,,,,,1.,,,,,1.,,,,1.,,,1.,,1.,5.",
};

struct ElementCase {
  const char* name;
  std::vector<std::string> entries;
  double mass;
};

TEST(MassElements, EachFamilyAndPropertyWeighsAsByHand) {
  const ElementCase cases[] = {
      // Shells: area 6 (a triangle of the rectangle 3).
      {"PSHELL T and NSM",
       {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,7,.1,,,,,.5"},
       6 * (.8 + .5)},
      {"CQUADR", {"CQUADR,10,1,1,2,3,4", "PSHELL,1,7,.1"}, 4.8},
      {"CQUAD8 by its corners", {"CQUAD8,10,1,1,2,3,4,5,6,7,8", "PSHELL,1,7,.1"}, 4.8},
      {"CTRIA3", {"CTRIA3,10,1,1,2,3", "PSHELL,1,7,.1"}, 2.4},
      {"CTRIAR", {"CTRIAR,10,1,1,2,3", "PSHELL,1,7,.1"}, 2.4},
      {"CTRIA6", {"CTRIA6,10,1,1,2,3,5,6,8", "PSHELL,1,7,.1"}, 2.4},
      {"property defaults to the element ID",
       {"CQUAD4,1,,1,2,3,4", "PSHELL,1,7,.1"},
       4.8},
      {"PSHELL without MID1 weighs by MID2",
       {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,,.1,7"},
       4.8},
      {"PSHELL NSM alone", {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,,,,,,,.5"}, 3},
      {"CSHEAR", {"CSHEAR,10,1,1,2,3,4", "PSHEAR,1,7,.2,.1"}, 6 * (1.6 + .1)},
      {"CQUAD4 T1 to T4 varying along Y",
       {"CQUAD4,10,1,1,2,3,4,,,,,.1,.1,.3,.3", "PSHELL,1,7,.5"},
       6 * 8 * .2},
      {"CQUAD4 TFLAG 1: fractions of T",
       {"CQUAD4,10,1,1,2,3,4,,,,1,1.,1.,2.,2.", "PSHELL,1,7,.1"},
       6 * 8 * .15},
      {"CQUAD4 a blank corner takes T",
       {"CQUAD4,10,1,1,2,3,4,,,,,.3,,,.3", "PSHELL,1,7,.1"},
       6 * 8 * .2},
      {"CTRIA3 T1 to T3",
       {"CTRIA3,10,1,1,2,3,,,,,,.1,.2,.3", "PSHELL,1,7,1."},
       3 * 8 * .2},
      {"CQUAD8 T1 to T4",
       {"CQUAD8,10,1,1,2,3,4,5,6,7,8,.2,.2,.2,.2", "PSHELL,1,7,1."},
       6 * 8 * .2},
      {"CTRIA6 T1 to T3",
       {"CTRIA6,10,1,1,2,3,5,6,8,,,.2,.2,.2", "PSHELL,1,7,1."},
       3 * 8 * .2},
      {"MAT2 density", {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,2,.1"}, 6 * .2},
      {"MAT8 density", {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,3,.1"}, 6 * .3},
      {"MAT9 density", {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,5,.1"}, 6 * .5},
      // Plies: 8 * .1 + 2 * .2 = 1.2; a blank MID and T repeat the ply
      // before; SYM doubles them.
      {"PCOMP", {"CQUAD4,10,1,1,2,3,4", "PCOMP,1,,.1,,,,,,7,.1,0.,,2,.2,45."}, 6 * 1.3},
      {"PCOMP SYM",
       {"CQUAD4,10,1,1,2,3,4", "PCOMP,1,,.1,,,,,SYM,7,.1,0.,,2,.2"},
       6 * 2.5},
      {"PCOMP blank ply repeats",
       {"CQUAD4,10,1,1,2,3,4", "PCOMP,1,,,,,,,,7,.1,0.,,,,90."},
       6 * 1.6},
      {"PCOMPG",
       {"CQUAD4,10,1,1,2,3,4", "PCOMPG,1,,,,,,,,101,7,.1,0.,,,,,102,2,.2,45."},
       6 * 1.2},
      // Solids: the grids of a 1 by 1 by 1 cube, then shapes of it.
      {"CHEXA", {}, 0},
  };
  for (const ElementCase& c : cases) {
    if (c.entries.empty()) continue;
    std::vector<std::string> deck = kShellBase;
    deck.insert(deck.end(), c.entries.begin(), c.entries.end());
    const MassProperties p = weigh(deck);
    EXPECT_NEAR(p.mass, c.mass, 1e-12 * c.mass) << c.name;
    EXPECT_TRUE(p.uncounted.empty()) << c.name << ": " << p.uncounted.front().what;
  }
}

TEST(MassElements, SolidsByTheirVolume) {
  const std::vector<std::string> grids = {
      "GRID,1,,0.,0.,0.", "GRID,2,,1.,0.,0.", "GRID,3,,1.,1.,0.", "GRID,4,,0.,1.,0.",
      "GRID,5,,0.,0.,1.", "GRID,6,,1.,0.,1.", "GRID,7,,1.,1.,1.", "GRID,8,,0.,1.,1.",
      // A top corner raised: the top is the bilinear surface z = 1 + xy.
      "GRID,17,,1.,1.,2.", "GRID,9,,.5,.5,3.", "MAT1,7,1.,,.3,2.", "PSOLID,1,7"};
  const ElementCase cases[] = {
      {"CHEXA cube", {"CHEXA,1,1,1,2,3,4,5,6,7,8"}, 2},
      {"CHEXA of 20 grid points by its corners",
       {"CHEXA,1,1,1,2,3,4,5,6,7,8,1,1,1,1,1,1,1,1,1,1,1,1"},
       2},
      {"CHEXA with a warped top", {"CHEXA,1,1,1,2,3,4,5,6,17,8"}, 2 * 1.25},
      {"CTETRA", {"CTETRA,1,1,1,2,4,5"}, 2. / 6},
      {"CPENTA", {"CPENTA,1,1,1,2,4,5,6,8"}, 2 * .5},
      {"CPYRAM of height 3", {"CPYRAM,1,1,1,2,3,4,9"}, 2 * 1.},
  };
  for (const ElementCase& c : cases) {
    std::vector<std::string> deck = grids;
    deck.insert(deck.end(), c.entries.begin(), c.entries.end());
    const MassProperties p = weigh(deck);
    EXPECT_NEAR(p.mass, c.mass, 1e-12) << c.name;
    EXPECT_TRUE(p.uncounted.empty()) << c.name;
  }
}

TEST(MassElements, BarsBeamsAndRodsByLengthAndSection) {
  // Length 2, density 8.
  const std::vector<std::string> grids = {"GRID,1,,0.,0.,0.", "GRID,2,,0.,2.,0.",
                                          "MAT1,7,1.,,.3,8."};
  const ElementCase cases[] = {
      {"CBAR PBAR", {"CBAR,1,1,1,2,1.,0.,0.", "PBAR,1,7,.5,,,,.1"}, 2 * (4 + .1)},
      {"CBEAM PBEAM end A", {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAM,1,7,.5,,,,,.1"}, 2 * 4.1},
      // A tapered PBEAM: area and NSM linear between its stations.
      {"PBEAM end B given",
       {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAM,1,7,.5,,,,,.1,YES,1.,.9,,,,,.3"},
       2 * (8 * .7 + .2)},
      {"PBEAM end B blank is end A",
       {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAM,1,7,.5,,,,,.1,NO,1."},
       2 * 4.1},
      {"PBEAM after end A's stress points",
       {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAM,1,7,.5,,,,,,1.,1.,,,,,,,YESA,1.,.9"},
       2 * 8 * .7},
      {"PBEAM station between the ends",
       {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAM,1,7,.5,,,,,,NO,.5,.5,,,,,,YES,1.,.9"},
       2 * 8 * (.25 + .35)},
      {"PBEAM blank station read off the ends",
       {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAM,1,7,.5,,,,,,NO,1.,.9,,,,,,NO,.5"},
       2 * 8 * .7},
      {"CBAR with offsets of 0 is no offset",
       {"CBAR,1,1,1,2,1.,0.,0.,,,,0.,0.,0.,0.", "PBAR,1,7,.5"},
       2 * 4},
      {"CROD PROD", {"CROD,1,1,1,2", "PROD,1,7,.5,,,.1"}, 2 * 4.1},
      {"CONROD", {"CONROD,1,1,2,7,.5,,,.1"}, 2 * 4.1},
      {"CTUBE PTUBE", {"CTUBE,1,1,1,2", "PTUBE,1,7,1.,.1"}, 2 * 8 * pi * .1 * .9},
      {"PTUBE solid", {"CTUBE,1,1,1,2", "PTUBE,1,7,1."}, 2 * 8 * pi * .25},
      // Outer diameters 1 and 2: the mean area, pi T (1.5 - T).
      {"PTUBE tapered", {"CTUBE,1,1,1,2", "PTUBE,1,7,1.,.1,,2."}, 2 * 8 * pi * .1 * 1.4},
      {"PBARL ROD", {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,ROD,,,,,.1"}, 2 * 8 * pi * .01},
      {"PBARL ROD NSM after the dimension",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,ROD,,,,,.1,.5"},
       2 * (8 * pi * .01 + .5)},
      {"PBARL TUBE",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,TUBE,,,,,.2,.1"},
       2 * 8 * pi * .03},
      {"PBARL TUBE2",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,TUBE2,,,,,.2,.1"},
       2 * 8 * pi * .03},
      {"PBARL BAR", {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,BAR,,,,,.1,.2"}, 2 * 8 * .02},
      {"PBARL BOX",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,MSCBML0,BOX,,,,,1.,2.,.1,.2"},
       2 * 8 * (2 - .6 * 1.8)},
      {"PBARL I",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,I,,,,,2.,1.,.8,.1,.2,.3"},
       2 * 8 * (.2 + .24 + .15)},
      {"PBARL T", {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,T,,,,,1.,2.,.2,.1"}, 2 * 8 * .38},
      {"PBARL CHAN",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,CHAN,,,,,1.,2.,.1,.2"},
       2 * 8 * .56},
      {"PBEAML end A",
       {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAML,1,7,,BAR,,,,,.1,.2,.5,YES,1.,.3,.4"},
       2 * (8 * .02 + .5)},
  };
  for (const ElementCase& c : cases) {
    std::vector<std::string> deck = grids;
    deck.insert(deck.end(), c.entries.begin(), c.entries.end());
    const MassProperties p = weigh(deck);
    EXPECT_NEAR(p.mass, c.mass, 1e-12 * c.mass) << c.name;
    EXPECT_TRUE(p.uncounted.empty()) << c.name;
    EXPECT_EQ(p.families[static_cast<std::size_t>(Family::kLines)].count, 1u) << c.name;
  }
}

// What is not weighed is said, and the rest still counts.
TEST(MassElements, WhatCannotBeWeighedIsSaid) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    double mass;  // of what is counted
    const char* said;
  };
  const Case cases[] = {
      {"property missing",
       {"CQUAD4,10,9,1,2,3,4"},
       0,
       "their property is not defined (1 entry: property 9)"},
      {"material missing",
       {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,99,.1"},
       0,
       "their material is not defined (1 entry: material 99 of PSHELL 1)"},
      {"density missing",
       {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,6,.1,,,,,.5", "MAT1,6,1.,,.3"},
       3,
       "it gives no density (RHO) (1 entry: material 6 of PSHELL 1)"},
      {"thickness missing",
       {"CQUAD4,10,1,1,2,3,4", "PSHELL,1,7"},
       0,
       "no thickness, neither on their property nor on the element (1 entry: PSHELL 1)"},
      {"ply material missing",
       {"CTRIA3,10,1,1,2,3", "PCOMP,1,,,,,,,,7,.1,,,98,.1"},
       0,
       "their material is not defined (1 entry: material 98 of PCOMP 1)"},
      {"section type not handled",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,HAT,,,,,1.,.1,.5,.2"},
       0,
       "gives no area (1 entry: PBARL 1 (section type HAT, whose area is not known "
       "here))"},
      {"section dimension blank",
       {"CBAR,1,1,1,2,1.,0.,0.", "PBARL,1,7,,TUBE,,,,,1."},
       0,
       "(a dimension of its TUBE section is blank)"},
      {"PBEAM without A", {"CBEAM,1,1,1,2,1.,0.,0.", "PBEAM,1,7"}, 0, "(A is blank)"},
      {"grid point missing",
       {"CTRIA3,10,1,1,2,55", "PSHELL,1,7,.1"},
       0,
       "a grid point is not defined"},
      {"property of another kind",
       {"CTETRA,10,1,1,2,3,5", "PSHELL,1,7,.1"},
       0,
       "is not one of their kind (1 entry: PSHELL 1)"},
      {"PMASS missing",
       {"CMASS1,10,4,1,1"},
       0,
       "their PMASS is not defined (1 entry: PMASS 4)"},
      // Offsets: the mass stays on the grid points, and that is said.
      {"bar offsets",
       {"CBAR,3,1,1,2,0.,0.,1.,,,,0.,0.,.5", "PBAR,1,7,.5"},
       8,
       "CBAR elements with offsets (W1A to W3B): weighed between their grid points, the "
       "offsets not counted (1 entry: CBAR 3)"},
      {"beam offset at end B",
       {"CBEAM,3,1,1,2,0.,0.,1.,,,,,,,,,.1", "PBEAM,1,7,.5"},
       8,
       "CBEAM elements with offsets (W1A to W3B)"},
      {"shell ZOFFS",
       {"CQUAD4,10,1,1,2,3,4,,.05", "PSHELL,1,7,.1"},
       4.8,
       "CQUAD4 elements with ZOFFS: weighed on their grid points, the offset not counted "
       "(it moves the centre of gravity and the inertia, not the total) (1 entry: CQUAD4 "
       "10)"},
      {"CTRIA6 ZOFFS",
       {"CTRIA6,10,1,1,2,3,5,6,8,,-.1", "PSHELL,1,7,.1"},
       2.4,
       "CTRIA6 elements with ZOFFS"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> deck = kShellBase;
    deck.push_back("CQUAD4,11,50,1,2,3,4");
    deck.push_back("PSHELL,50,7,.1");  // 4.8, counted in each case
    deck.insert(deck.end(), c.entries.begin(), c.entries.end());
    const MassProperties p = weigh(deck);
    EXPECT_NEAR(p.mass, 4.8 + c.mass, 1e-12) << c.name;
    ASSERT_EQ(p.uncounted.size(), 1u) << c.name;
    EXPECT_EQ(p.uncounted[0].count, 1u) << c.name;
    const auto findings = mass_findings(p, true, kDefaultWarnRatio);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].level, Severity::kWarning);
    EXPECT_EQ(findings[0].kind, "mass_uncounted");
    EXPECT_NE(findings[0].message.find(c.said), std::string::npos)
        << c.name << ": " << findings[0].message;
  }
  // A PBAR without A weighs its NSM alone, as the solver has it.
  EXPECT_NEAR(weigh({"GRID,1,,0.,0.,0.", "GRID,2,,2.,0.,0.", "CBAR,1,1,1,2,0.,0.,1.",
                     "PBAR,1,7,,,,,.5", "MAT1,7,1.,,.3,8."})
                  .mass,
              1, 1e-15);
}

// Many elements with one fault are said once, with a few of the
// properties they name.
TEST(MassElements, ManyFaultsOfAKindAreSaidOnce) {
  std::vector<std::string> deck = kShellBase;
  for (int pid = 1; pid <= 5; ++pid) {
    for (int e = 0; e < 2; ++e)
      deck.push_back("CQUAD4," + std::to_string(pid * 10 + e) + "," +
                     std::to_string(pid) + ",1,2,3,4");
  }
  const auto findings = mass_findings(weigh(deck), true, kDefaultWarnRatio);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(
      findings[0].message,
      "mass properties: CQUAD4 elements not weighed: their property is not defined (10 "
      "entries: property 1, property 2, property 3 and others)");
}

// One CONM2 of mass 1 on grid 9, which is placed through the systems:
// the centre of gravity is where the grid point lies.
struct PlaceCase {
  const char* name;
  std::vector<std::string> entries;
  Vec3 basic;
};

// System 1: origin (1,2,3), its X along basic Y, Y along basic Z, Z
// along basic X. System 2: cylindrical on 1's axes (through RID 1).
// System 3: spherical on the same axes, its points given in 2's
// cylindrical coordinates.
const std::vector<std::string> kSystems = {
    "CORD2R,1,,1.,2.,3.,2.,2.,3.,1.,3.,3.",
    "CORD2C,2,1,0.,0.,0.,0.,0.,1.,1.,0.,0.",
    "CORD2S,3,2,0.,0.,0.,0.,0.,1.,1.,0.,0.",
    "GRID,101,,0.,0.,0.",
    "GRID,102,,5.,0.,0.",
    "GRID,103,,0.,3.,0.",
    "GRID,201,1,0.,0.,0.",
    "GRID,202,1,0.,0.,1.",
    "GRID,203,1,1.,0.,0.",
    "CONM2,1,9,,1.",
};

TEST(MassPlaces, GridPointsThroughEachKindOfSystem) {
  const PlaceCase cases[] = {
      {"basic", {"GRID,9,,1.,2.,3."}, {1, 2, 3}},
      {"CORD2R", {"GRID,9,1,1.,2.,3."}, {4, 3, 5}},
      {"CORD2C through RID", {"GRID,9,2,2.,90.,1."}, {2, 2, 5}},
      {"CORD2S through two RIDs", {"GRID,9,3,2.,90.,90."}, {1, 2, 5}},
      {"CORD2S on its pole", {"GRID,9,3,2.,0.,0."}, {3, 2, 3}},
      // From basic grid points: Z along basic X, XZ plane through basic Y.
      {"CORD1R", {"CORD1R,4,101,102,103", "GRID,9,4,1.,2.,3."}, {3, 1, 2}},
      // From grid points in system 1: system 1's axes, cylindrical.
      {"CORD1C from grid points in a CORD2R",
       {"CORD1C,5,201,202,203", "GRID,9,5,2.,90.,1."},
       {2, 2, 5}},
      {"CORD1S, second on the line",
       {"CORD1S,8,101,102,103,6,201,202,203", "GRID,9,6,2.,90.,90."},
       {1, 2, 5}},
      {"GRDSET's system for a blank CP", {"GRDSET,,1", "GRID,9,,1.,2.,3."}, {4, 3, 5}},
      {"a system defined after its grid points",
       {"GRID,9,12,1.,0.,0.", "CORD2R,12,1,0.,0.,0.,0.,0.,1.,1.,0.,0."},
       {1, 3, 3}},
  };
  for (const PlaceCase& c : cases) {
    std::vector<std::string> deck = c.entries;
    deck.insert(deck.end(), kSystems.begin(), kSystems.end());
    const MassProperties p = weigh(deck);
    EXPECT_TRUE(p.uncounted.empty()) << c.name << ": " << p.uncounted.front().what;
    ASSERT_EQ(p.mass, 1) << c.name;
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(p.centre[i], c.basic[i], 1e-12) << c.name;
  }
}

TEST(MassPlaces, SystemsThatDoNotResolveAreSaid) {
  const std::vector<std::string> deck = {
      "CORD2R,7,8,0.,0.,0.,0.,0.,1.,1.,0.,0.",  // 7 and 8 refer to each other
      "CORD2R,8,7,0.,0.,0.,0.,0.,1.,1.,0.,0.",
      "CORD2R,10,99,0.,0.,0.,0.,0.,1.,1.,0.,0.",  // 99 is not defined
      "CORD2R,11,,0.,0.,0.,0.,0.,1.,0.,0.,2.",    // its points on one line
      "GRID,1,7,0.,0.,0.",
      "GRID,2,,0.,0.,0.",
      "CONM2,1,1,,5.",
      "CONM2,2,2,,1.",
  };
  const MassProperties p = weigh(deck);
  EXPECT_EQ(p.mass, 1);
  std::string said;
  for (const Uncounted& u : p.uncounted) said += u.what + "\n";
  EXPECT_NE(said.find("coordinate system 7 does not resolve: its chain"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("coordinate system 10 does not resolve: its reference system 99"),
            std::string::npos);
  EXPECT_NE(said.find("coordinate system 11 does not resolve: its three points"),
            std::string::npos);
  EXPECT_NE(said.find("grid points in coordinate system 7, which does not resolve"),
            std::string::npos);
  EXPECT_NE(said.find("CONM2 elements not weighed"), std::string::npos);
}

TEST(MassConcentrated, Conm2OffsetsSystemsAndInertia) {
  // Mass 2 on grid 1 at the origin, offset 1 along system 1's X (basic
  // Y); its inertias I11, I22, I33 about system 1's axes are basic Y, Z,
  // X.
  MassProperties p = weigh({"CORD2R,1,,0.,0.,0.,1.,0.,0.,0.,1.,0.", "GRID,1,,0.,0.,0.",
                            "CONM2,1,1,1,2.,1.,0.,0.,,1.,,2.,,,3."});
  EXPECT_EQ(p.mass, 2);
  EXPECT_NEAR(p.centre[1], 1, 1e-15);
  EXPECT_NEAR(p.inertia[0][0], 3, 1e-14);
  EXPECT_NEAR(p.inertia[1][1], 1, 1e-14);
  EXPECT_NEAR(p.inertia[2][2], 2, 1e-14);
  // CID -1: the offsets are the centre of gravity in the basic system;
  // the products of inertia enter the tensor with a minus sign.
  p = weigh({"GRID,1,,9.,9.,9.", "CONM2,1,1,-1,2.,1.,2.,3.,,1.,.5,1.,,,1."});
  EXPECT_EQ(p.centre, (Vec3{1, 2, 3}));
  EXPECT_EQ(p.inertia[0][1], -.5);
  EXPECT_NEAR(p.principal[0], .5, 1e-14);
  EXPECT_NEAR(p.principal[2], 1.5, 1e-14);
  // A cylindrical CID: the offset is radial at the grid point (basic Y).
  p = weigh(
      {"CORD2C,2,,0.,0.,0.,0.,0.,1.,1.,0.,0.", "GRID,1,,0.,2.,0.", "CONM2,1,1,2,1.,1."});
  EXPECT_NEAR(p.centre[0], 0, 1e-15);
  EXPECT_NEAR(p.centre[1], 3, 1e-15);
  // Two masses 4 apart: the parallel-axis term about their centre.
  p = weigh({"GRID,1,,0.,0.,0.", "GRID,2,,4.,0.,0.", "CONM2,1,1,,1.", "CONM2,2,2,,3."});
  EXPECT_EQ(p.centre[0], 3);
  EXPECT_NEAR(p.inertia[1][1], 1 * 9 + 3 * 1, 1e-13);
  EXPECT_NEAR(p.inertia[0][0], 0, 1e-13);
  // CONM1 counts its translational mass; scalar masses stand apart.
  p = weigh({"GRID,1,,0.,0.,0.", "CONM1,1,1,,5.,,5.,,,5.", "CMASS2,2,7.,1,1",
             "CMASS1,3,4,1,1", "PMASS,4,2."});
  EXPECT_EQ(p.mass, 5);
  EXPECT_EQ(p.families[static_cast<std::size_t>(Family::kConm1)].count, 1u);
  EXPECT_EQ(p.scalar.mass, 9);
  EXPECT_EQ(p.scalar.count, 2u);
}

TEST(MassWtmass, ScalesTheWrittenFiguresNotTheDeckOnes) {
  const MassProperties p =
      weigh({"GRID,1,,0.,0.,0.", "CONM2,1,1,,1000.", "PARAM,WTMASS,.00259"});
  EXPECT_TRUE(p.wtmass_given);
  EXPECT_EQ(p.wtmass, .00259);
  EXPECT_EQ(p.mass, 1000);
  std::string text;
  {
    Output out(&text);
    write_mass_text(out, p, {});
  }
  EXPECT_NE(text.find("total mass          2.590000E+00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("without WTMASS      1.000000E+03\n"), std::string::npos) << text;
  EXPECT_NE(mass_json(p).find("\"total\": 2.59"), std::string::npos);
}

TEST(MassRatio, BothSidesOfEachBound) {
  struct Case {
    double point, rest;
    bool modal, linked;
    int findings;
    Severity level;
    const char* said;
  };
  const Case cases[] = {
      {999, 1, true, true, 1, Severity::kError,
       "is 999 times the mass of the rest of the model (1): below 1000, the large-mass "
       "method does not give the base motion (a relative error of about 0.001)"},
      {1000, 1, true, true, 1, Severity::kWarning,
       "is 1000 times the mass of the rest of the model (1): below 1e+06, the base "
       "motion "
       "is off by a relative error of about 0.001"},
      {999999, 1, true, true, 1, Severity::kWarning,
       "is 999999 times the mass of the rest of the model (1): below 1e+06, the base "
       "motion is off by a relative error of about 1e-06"},
      {1e6, 1, true, true, 0, Severity::kNote, ""},
      {10, 1, false, true, 0, Severity::kNote, ""},  // not a modal run: not judged
      {10, 0, true, true, 0, Severity::kNote, ""},   // nothing else weighs
      {10, 1, true, false, 0, Severity::kNote, ""},  // no RBE2 links it: no base
  };
  for (const Case& c : cases) {
    MassProperties p;
    p.has_point_mass = true;
    p.point_mass_linked = c.linked;
    p.point_mass = c.point;
    p.rest = c.rest;
    p.mass = c.point + c.rest;
    const auto findings = mass_findings(p, c.modal, kDefaultWarnRatio);
    ASSERT_EQ(findings.size(), static_cast<std::size_t>(c.findings)) << c.point;
    if (c.findings == 0) continue;
    EXPECT_EQ(findings[0].level, c.level) << c.point;
    EXPECT_NE(findings[0].message.find(c.said), std::string::npos) << findings[0].message;
  }
  // A stricter bound from the option.
  MassProperties p;
  p.has_point_mass = true;
  p.point_mass_linked = true;
  p.point_mass = 1e7;
  p.rest = 1;
  EXPECT_EQ(mass_findings(p, true, 1e8).size(), 1u);
  EXPECT_TRUE(mass_findings(p, true, 1e6).empty());
  // The RBE2 that links the point mass, as the GN or a GM.
  for (const char* rbe2 : {"RBE2,5,2,123,1", "RBE2,5,1,123,3,2,.001"}) {
    EXPECT_TRUE(weigh({"GRID,1,,0.,0.,0.", "GRID,2,,0.,0.,0.", "CONM2,1,2,,1.", rbe2})
                    .point_mass_linked)
        << rbe2;
  }
  EXPECT_FALSE(
      weigh({"GRID,1,,0.,0.,0.", "GRID,2,,0.,0.,0.", "CONM2,1,2,,1.", "RBE2,5,1,2,3"})
          .point_mass_linked);  // 2 is CM there, not a grid point
}

// Many boxes of random size, place and density as CHEXA: the total and
// the centre against a plain double sum of each box's mass (its sides'
// product) at its centre. Enough of them to fill more than one block of
// grid points and of elements; grid IDs dense (found by a table) and
// spread (found by a sorted list).
TEST(MassSums, AgreeWithAPlainSum) {
  for (int spread : {1, 3}) {
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> place(-1000, 1000), side(.01, 3), rho(1, 9);
    std::vector<std::string> deck;
    double mass = 0, moment[3] = {0, 0, 0};
    int grid = 1;
    for (int box = 1; box <= 9000; ++box) {
      const double x = place(random), y = place(random), z = place(random);
      const double a = side(random), b = side(random), c = side(random), r = rho(random);
      char line[200];
      const double corners[8][3] = {
          {x, y, z},     {x + a, y, z},     {x + a, y + b, z},     {x, y + b, z},
          {x, y, z + c}, {x + a, y, z + c}, {x + a, y + b, z + c}, {x, y + b, z + c}};
      std::string hexa = "CHEXA," + std::to_string(box) + ",1";
      for (const auto& corner : corners) {
        std::snprintf(line, sizeof line, "GRID,%d,,%.17g,%.17g,%.17g", grid * spread,
                      corner[0], corner[1], corner[2]);
        deck.push_back(line);
        hexa += "," + std::to_string(grid++ * spread);
      }
      deck.push_back(hexa);
      // Each box its own material, one property for all.
      deck.back().replace(deck.back().find(",1,"), 3, "," + std::to_string(box) + ",");
      deck.push_back("PSOLID," + std::to_string(box) + "," + std::to_string(box));
      std::snprintf(line, sizeof line, "MAT1,%d,1.,,.3,%.17g", box, r);
      deck.push_back(line);
      // The box's mass from its sides as the grid points hold them.
      const double m = r * ((x + a) - x) * ((y + b) - y) * ((z + c) - z);
      mass += m;
      moment[0] += m * (x + (x + a)) / 2;
      moment[1] += m * (y + (y + b)) / 2;
      moment[2] += m * (z + (z + c)) / 2;
    }
    const MassProperties p = weigh(deck);
    EXPECT_NEAR(p.mass, mass, 1e-9 * mass) << spread;
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(p.centre[i], moment[i] / mass, 1e-9 * 1000) << i;
    EXPECT_EQ(p.families[static_cast<std::size_t>(Family::kSolids)].count, 9000u);
    EXPECT_TRUE(p.uncounted.empty()) << spread;
  }
}

// The deck read by the model checks, whose fields come to the mass
// properties as values: small and large field, free field, tabs,
// continuations, comments between lines. From its columns or plainly, it
// weighs what the same entries written as free fields weigh.
TEST(MassReading, ValuesFromTheReadingWeighAsTheEntriesDo) {
  const std::string deck =
      "SOL 111\nCEND\nBEGIN BULK\n"
      "PARAM   WTMASS  .5\n"
      "GRID           1       1      0.      0.      0.\n"
      "GRID*                  2               1              2.              0.\n"
      "*                     0.\n"
      "GRID,3,1,2.,3.,0.\n"
      "GRID\t4\t1\t0.\t3.\t0.\n"
      "CORD2R         1              1.      2.      3.      1.      2.      4.+\n"
      "$ a comment between the lines of an entry\n"
      "+             2.      2.      3.\n"
      "CQUAD4        10       1       1       2       3       4\n"
      "                       1     1.0     1.0     2.0     2.0\n"
      "PSHELL         1       7      .1\n"
      "MAT1           7   2.1+5              .3      8.\n"
      "PCOMP,2,,.1,,,,,SYM\n"
      ",7,.1,0.,,7,.2-1,45.\n"
      "CTRIA3        11       2       1       2       3\n"
      "CONM2         99       1      -1    100.      1.     2.0     3.0\n"
      "               1.              2.                      3.\n"
      "RBE2           5       1     123       2\n"
      "ENDDATA\n";
  const MassProperties expected = weigh({
      "PARAM,WTMASS,.5",
      "GRID,1,1,0.,0.,0.",
      "GRID,2,1,2.,0.,0.",
      "GRID,3,1,2.,3.,0.",
      "GRID,4,1,0.,3.,0.",
      "CORD2R,1,,1.,2.,3.,1.,2.,4.,2.,2.,3.",
      "CQUAD4,10,1,1,2,3,4,,,,1,1.,1.,2.,2.",
      "PSHELL,1,7,.1",
      "MAT1,7,2.1+5,,.3,8.",
      "PCOMP,2,,.1,,,,,SYM,7,.1,0.,,7,.02,45.",
      "CTRIA3,11,2,1,2,3",
      "CONM2,99,1,-1,100.,1.,2.,3.,,1.,,2.,,,3.",
      "RBE2,5,1,123,2",
  });
  ASSERT_TRUE(expected.uncounted.empty()) << expected.uncounted.front().what;
  EXPECT_NEAR(expected.mass, 6 * 8 * .15 + 3 * (2 * 8 * .12 + .1) + 100, 1e-12);
  testing::TempDeck file(deck);
  // Read plainly, from the columns, and from the columns on the model's
  // own thread; then the same two with the model serving the weighing
  // alone (--mass).
  for (int way = 0; way < 5; ++way) {
    const bool columns = way >= 1;
    Deck reader;
    std::string reason;
    ASSERT_TRUE(reader.open(file.path(), &reason)) << reason;
    model::ModelCheck model(file.path());
    model.read_columns(columns);
    model.own_thread(way == 2 || way == 4);
    model.values_only(way >= 3);
    MassCheck mass(true, kDefaultWarnRatio);
    model.observe_values(&mass);
    std::string report;
    {
      Output out(&report);
      TextWriter writer(out);
      model_run(reader, writer, model);
    }
    const MassProperties& p = mass.properties();
    EXPECT_EQ(p.mass, expected.mass) << way;
    EXPECT_EQ(p.centre, expected.centre) << way;
    EXPECT_EQ(p.inertia, expected.inertia) << way;
    EXPECT_EQ(p.wtmass, .5);
    EXPECT_TRUE(p.uncounted.empty()) << way;
    // The point mass is 100 against 5.3: an error, among the model's
    // findings, at the line of its CONM2.
    EXPECT_NE(report.find(":20: error: the point mass (CONM2 99"), std::string::npos)
        << report;
    EXPECT_NE(report.find("the large-mass method does not give the base motion"),
              std::string::npos)
        << report;
  }
}

TEST(MassSections, TypesNotHandledHaveNoArea) {
  for (const char* type :
       {"HAT", "Z", "H", "I1", "CHAN1", "T1", "T2", "BOX1", "CROSS", "L"})
    EXPECT_EQ(section_dimensions(type), 0) << type;
  const double dims[] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(section_area("HAT", dims).has_value());
  EXPECT_FALSE(section_area("I", std::span<const double>(dims, 5)).has_value());
}

}  // namespace
}  // namespace torvex::mass
