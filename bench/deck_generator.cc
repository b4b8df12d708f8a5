#include "bench/deck_generator.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace torvex::bench {
namespace {

// xorshift32: the same deck for the same seed on every machine.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed ? seed : 1) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }
  double unit() { return next() / 4294967296.0; }

 private:
  std::uint32_t state_;
};

class DeckWriter {
 public:
  DeckWriter(const DeckShape& shape, std::FILE* out) : shape_(shape), out_(out) {}

  // Writes one line; the line end follows the deck's convention.
  void line(const std::string& text) {
    buffer_ += text;
    buffer_ += shape_.crlf ? "\r\n" : "\n";
    if (buffer_.size() > (1 << 20)) flush();
  }
  void flush() {
    written_ += buffer_.size();
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
  }
  std::uint64_t size() const { return written_ + buffer_.size(); }
  bool failed() const { return failed_; }

 private:
  const DeckShape& shape_;
  std::FILE* out_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

// Fixed-field card: fields of 8 columns, the first the card's name.
std::string fixed(std::initializer_list<std::string> fields) {
  std::string card;
  for (const std::string& field : fields) {
    card += field;
    if (&field != fields.end() - 1) {
      card.append(field.empty() ? 8 : (8 - field.size() % 8) % 8, ' ');
    }
  }
  return card;
}

// A coordinate as a solver writes it in an 8-column field.
std::string coordinate(Random& random) {
  char text[16];
  double value = (random.unit() - 0.5) * 2000.0;
  switch (random.below(4)) {
    case 0:
      std::snprintf(text, sizeof text, "%.3f", value);
      break;
    case 1:
      std::snprintf(text, sizeof text, "%.2E", value / 100.0);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%.1f", value);
      break;
    default:
      std::snprintf(text, sizeof text, "%.4f", value / 1000.0);
      break;
  }
  text[8] = '\0';
  return text;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// A card of eight data fields that goes on: its continuation marker in
// columns 73 to 80.
std::string continued(std::initializer_list<std::string> fields) {
  std::string card = fixed(fields);
  card.resize(72, ' ');
  return card + "+";
}

// IDs of the point mass and its links, of six digits so that the
// dialogue's tokens stay apart; the mesh's numbering steps over them.
constexpr std::uint64_t kMassNodeId = 900001;
constexpr const char* kMassNode = "900001";
constexpr const char* kMassElement = "700001";
constexpr const char* kLinkElements[] = {"800001", "800002"};
bool taken_element_id(std::uint64_t id) {
  return id == 700001 || id == 800001 || id == 800002;
}

// The properties of each element family: 40 of each kind, from its base.
constexpr std::uint32_t kShellProperties = 1;
constexpr std::uint32_t kBarProperties = 101;
constexpr std::uint32_t kRodProperties = 141;
constexpr std::uint32_t kBeamProperties = 201;
constexpr std::uint32_t kSpringProperties = 301;
constexpr std::uint32_t kBushProperties = 401;
constexpr std::uint32_t kSolidProperty = 50;
constexpr std::uint32_t kPropertiesPerKind = 40;
constexpr std::uint32_t kMaterials = 5;

// The properties and materials every element of the mesh names, each
// defined once.
void properties(DeckWriter& deck) {
  for (std::uint32_t m = 1; m <= kMaterials; ++m) {
    deck.line(fixed({"MAT1", number(m), "2.1E5", "", "0.3", "7.85E-9"}));
  }
  for (std::uint32_t i = 0; i < kPropertiesPerKind; ++i) {
    std::string material = number(1 + i % kMaterials);
    deck.line(fixed({"PSHELL", number(kShellProperties + i), material, "1.5", material}));
    deck.line(fixed(
        {"PBAR", number(kBarProperties + i), material, "12.0", "10.0", "10.0", "20.0"}));
    deck.line(fixed({"PROD", number(kRodProperties + i), material, "3.0"}));
    deck.line(fixed({"PBEAM", number(kBeamProperties + i), material, "12.0", "10.0",
                     "10.0", "", "20.0"}));
    deck.line(fixed({"PELAS", number(kSpringProperties + i), "1.0E+4"}));
    deck.line(fixed({"PBUSH", number(kBushProperties + i), "K", "1.0E+4", "1.0E+4",
                     "1.0E+4", "1.0E+3", "1.0E+3", "1.0E+3"}));
  }
  deck.line(fixed({"PSOLID", number(kSolidProperty), "1"}));
}

void case_control(DeckWriter& deck, bool transient) {
  deck.line("$ Generated deck for the torvex benchmark");
  deck.line("$ Full-vehicle body in white with a lumped instrument mass");
  deck.line("ASSIGN OUTPUT2 = 'model.op2', UNIT = 12");
  deck.line(transient ? "SOL SEMTRAN" : "SOL SEMFREQ");
  deck.line("TIME 10000");
  deck.line("CEND");
  deck.line("TITLE = BODY IN WHITE WITH INSTRUMENT MASS");
  deck.line("ECHO = NONE");
  deck.line("METHOD = 10");
  deck.line(transient ? "TSTEP = 1" : "FREQUENCY = 20");
  deck.line("DLOAD = 30");
  deck.line("SDAMPING = 40");
  deck.line("SPC = 1");
  deck.line(std::string("SET 1 = ") + kMassNode);
  deck.line(transient ? "ACCELERATION(SORT1,PRINT) = 1"
                      : "ACCELERATION(SORT1,PRINT,PHASE) = 1");
  deck.line("BEGIN BULK");
  deck.line(fixed({"PARAM", "POST", "-1"}));
  deck.line(fixed({"EIGRL", "10", "", "", "60"}));
  if (transient) {
    deck.line(fixed({"TSTEP", "1", "4000", ".00025"}));
    deck.line(fixed({"TABLED2", "36", "0.0"}));
    deck.line(fixed({"+", "0.0", "0.0", "0.005", "1.0", "0.01", "0.0", "ENDT"}));
    deck.line(fixed({"TLOAD1", "30", "35", "", "", "36"}));
  } else {
    deck.line(fixed({"FREQ1", "20", "5.0", "1.0", "495"}));
  }
  deck.line(fixed({"TABDMP1", "40", "CRIT"}));
  deck.line(fixed({"+", "0.0", "0.02", "1000.0", "0.02", "ENDT"}));
  // The frequency-response load is the set that DLOAD selects; the
  // transient deck holds an RLOAD2 too, of another set.
  deck.line(fixed({"RLOAD2", transient ? "31" : "30", "35", "", "", "37"}));
  deck.line(fixed({"TABLED1", "37"}));
  deck.line(fixed({"+", "0.0", "1.0", "2000.0", "1.0", "ENDT"}));
  deck.line(fixed({"FORCE", "35", kMassNode, "0", "1.0", "0.0", "0.0", "1.0"}));
  deck.line("$ Constraint of the suspension mounts");
  for (int i = 1; i <= 4; ++i) {
    deck.line(fixed({"SPC", "1", number(100 * i), "123456"}));
  }
  deck.line(fixed({"RBE2", kLinkElements[0], kMassNode, "123456", "101", "102", "103"}));
  deck.line(fixed({"RBE2", kLinkElements[1], kMassNode, "3", "104"}));
  properties(deck);
}

// One element of a family, on the grid points from g on: its card and
// continuation lines as solvers write them. A rigid element makes the grid
// point that dependent() gives dependent, a point no other element makes
// dependent, so that the model holds together.
template <class GridId, class Dependent>
void element_cards(DeckWriter& deck, const std::string& family, std::uint64_t g,
                   std::uint64_t id, Random& random, const GridId& grid_id,
                   const Dependent& dependent) {
  std::string e = number(id);
  auto n = [&](std::uint64_t offset) { return number(grid_id(g + offset)); };
  std::uint32_t pick = random.below(kPropertiesPerKind);
  auto property_of = [&](std::uint32_t base) { return number(base + pick); };
  std::string property = property_of(kShellProperties);
  if (family == "shells") {
    if (random.below(10) < 8) {
      deck.line(fixed({"CQUAD4", e, property, n(0), n(1), n(101), n(100)}));
    } else {
      deck.line(fixed({"CTRIA3", e, property, n(0), n(1), n(100)}));
    }
  } else if (family == "bars") {
    if (random.below(2) == 0) {
      deck.line(fixed(
          {"CBAR", e, property_of(kBarProperties), n(0), n(1), "0.0", "1.0", "0.0"}));
    } else {
      deck.line(fixed({"CROD", e, property_of(kRodProperties), n(0), n(1)}));
    }
  } else if (family == "beams") {
    deck.line(continued(
        {"CBEAM", e, property_of(kBeamProperties), n(0), n(1), "0.0", "0.0", "1.0", ""}));
    deck.line(fixed({"+", "", "", "0.0", "0.0", "12.5"}));
  } else if (family == "springs") {
    if (random.below(2) == 0) {
      deck.line(
          fixed({"CELAS1", e, property_of(kSpringProperties), n(0), "1", n(1), "1"}));
    } else {
      deck.line(fixed({"CELAS2", e, "1.5E+4", n(0), "3", n(1), "3"}));
    }
  } else if (family == "bushings") {
    deck.line(
        fixed({"CBUSH", e, property_of(kBushProperties), n(0), n(1), "", "", "", "0"}));
  } else if (family == "solids") {
    std::uint32_t kind = random.below(3);
    std::string solid = number(kSolidProperty);
    if (kind == 0) {
      deck.line(fixed({"CTETRA", e, solid, n(0), n(1), n(101), n(10000)}));
    } else if (kind == 1) {
      deck.line(
          fixed({"CPENTA", e, solid, n(0), n(1), n(101), n(10000), n(10001), n(10101)}));
    } else {
      deck.line(
          continued({"CHEXA", e, solid, n(0), n(1), n(101), n(100), n(10000), n(10001)}));
      deck.line(fixed({"+", n(10101), n(10100)}));
    }
  } else {  // rigid
    std::uint32_t kind = random.below(3);
    const std::uint64_t free = dependent();
    const std::string d = number(grid_id(free));
    if (free == 0) {
      // Early in the deck, before a point is free to be made dependent.
      deck.line(fixed({"CROD", e, property_of(kRodProperties), n(0), n(1)}));
    } else if (kind == 0) {
      deck.line(fixed({"RBE3", e, "", d, "123456", "1.0", "123", n(1), n(2), "+"}));
      deck.line(fixed({"+", n(3), n(4)}));
    } else if (kind == 1) {
      deck.line(fixed({"RBAR", e, n(0), d, "123456", "", "", "123456"}));
    } else {
      deck.line(fixed({"RROD", e, n(0), d, "", "1"}));
    }
  }
}

// The family of the next element: the shape's, or any for a mixed mesh.
std::string family(const std::string& elements, Random& random) {
  if (elements != "mixed") return elements;
  static const char* const kFamilies[] = {"shells",   "bars",   "beams", "springs",
                                          "bushings", "solids", "rigid"};
  return kFamilies[random.below(7)];
}

}  // namespace

std::string name_of(const DeckShape& shape) {
  std::string name = shape.transient ? "transient" : "frf";
  std::uint64_t mib = shape.bytes >> 20;
  name += '-';
  name += mib % 1024 == 0 ? number(mib / 1024) : number(mib);
  name += mib % 1024 == 0 ? 'G' : 'M';
  if (shape.report_heavy) name += "-report";
  if (shape.elements != "shells") name += "-" + shape.elements;
  if (shape.scattered) name += "-scattered";
  if (shape.crlf) name += "-crlf";
  return name;
}

bool write_deck(const DeckShape& shape, std::FILE* out) {
  DeckWriter deck(shape, out);
  Random random(shape.seed);
  case_control(deck, shape.transient);

  std::uint64_t grid = 1;
  std::uint64_t element = 1;
  // Properties and materials of the body's lines: each ID once, above
  // those the elements name.
  std::uint64_t property = 1000;
  std::uint64_t material = 1000;
  // The highest grid point an element names: every one is defined, some
  // after the elements that name them.
  std::uint64_t highest = 0;
  auto corner = [&](std::uint64_t reach) {
    std::uint64_t g = random.below(static_cast<std::uint32_t>(grid)) + 1;
    highest = std::max(highest, g + reach);
    return g;
  };
  // The ID of the grid point numbered i: i, or, past the first 1,000
  // (which the constraints and links of the point mass name), scattered
  // at random over 1,001 to 99,999,989 by a permutation, the point mass's
  // own ID moved out of the way.
  auto grid_id = [&](std::uint64_t i) -> std::uint64_t {
    if (!shape.scattered || i <= 1000) return i;
    constexpr std::uint64_t kSpan = 99998989;  // coprime with 48271
    std::uint64_t id = 1001 + (i * 48271 + 12345) % kSpan;
    return id == kMassNodeId ? 99999999 : id;
  };
  auto g_text = [&](std::uint64_t i) { return number(grid_id(i)); };
  // The grid points rigid elements make dependent, each once: from past
  // the first 1,000 (the point mass's constraints and links) up, among
  // those defined already, the point mass's passed over; 0 while there is
  // none.
  std::uint64_t next_dependent = 1001;
  auto dependent = [&]() -> std::uint64_t {
    if (next_dependent == kMassNodeId) ++next_dependent;
    if (next_dependent >= grid) return 0;
    return next_dependent++;
  };
  auto grid_line = [&](Random& r) {
    deck.line(
        fixed({"GRID", g_text(grid++), "", coordinate(r), coordinate(r), coordinate(r)}));
  };
  // The next grid point and element of the mesh, past the point mass's.
  auto step = [&] {
    if (!shape.scattered && grid == kMassNodeId) ++grid;
    while (taken_element_id(element)) ++element;
  };
  while (deck.size() + 512 < shape.bytes) {
    std::uint32_t pick = random.below(1000);
    step();
    if (shape.report_heavy && pick < 100) {
      deck.line(fixed({"SPC", "1", g_text(grid), "123456"}));
    } else if (pick < 520) {
      grid_line(random);
    } else if (pick < 920 && shape.elements != "shells") {
      std::uint64_t g = corner(10101);
      element_cards(deck, family(shape.elements, random), g, element++, random, grid_id,
                    dependent);
    } else if (pick < 800) {
      std::uint64_t g = corner(101);
      deck.line(fixed({"CQUAD4", number(element++), number(1 + random.below(40)),
                       g_text(g), g_text(g + 1), g_text(g + 101), g_text(g + 100)}));
    } else if (pick < 880) {
      std::uint64_t g = corner(100);
      deck.line(fixed({"CTRIA3", number(element++), number(1 + random.below(40)),
                       g_text(g), g_text(g + 1), g_text(g + 100)}));
    } else if (pick < 920) {
      std::uint64_t g = corner(10101);
      deck.line(continued({"CHEXA", number(element++), "50", g_text(g), g_text(g + 1),
                           g_text(g + 101), g_text(g + 100), g_text(g + 10000),
                           g_text(g + 10001)}));
      deck.line(fixed({"+", g_text(g + 10101), g_text(g + 10100)}));
    } else if (pick < 950) {
      // Free field: commas, no columns.
      deck.line("GRID," + g_text(grid++) + ",," + coordinate(random) + "," +
                coordinate(random) + "," + coordinate(random));
    } else if (pick < 970) {
      // Large field: 16-column fields and a continuation, whose marker
      // fits its 8 columns.
      char card[128];
      unsigned long long marker = grid % 1000000;
      std::snprintf(card, sizeof card, "GRID*   %-16s%-16s%-16.9E%-16.9E*G%llu",
                    g_text(grid).c_str(), "", (random.unit() - 0.5) * 2000,
                    (random.unit() - 0.5) * 2000, marker);
      deck.line(card);
      std::snprintf(card, sizeof card, "*G%-6llu%-16.9E", marker,
                    (random.unit() - 0.5) * 2000);
      deck.line(card);
      ++grid;
    } else if (pick < 985) {
      deck.line("$ Panel " + number(element) + ": spot welds and adhesive lines");
    } else if (pick < 995) {
      deck.line(fixed({"PSHELL", number(property++), number(1 + random.below(5)),
                       coordinate(random), number(1 + random.below(5))}));
    } else {
      deck.line(fixed({"MAT1", number(material++), "2.1E5", "", "0.3", "7.85E-9"}));
    }
  }
  for (step(); grid <= highest; step()) grid_line(random);
  deck.line(fixed({"GRID", kMassNode, "", "1520.0", "0.0", "610.0"}));
  deck.line(fixed({"CONM2", kMassElement, kMassNode, "0", "0.0025"}));
  deck.line("ENDDATA");
  deck.flush();
  return !deck.failed() && std::fflush(out) == 0;
}

}  // namespace torvex::bench
