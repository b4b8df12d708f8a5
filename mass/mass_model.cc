#include "mass/mass_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "console/fetch_line.h"
#include "mass/sections.h"

namespace torvex::mass {
namespace {

constexpr std::string_view kEntries[] = {
    "GRID",   "GRDSET", "CORD2R", "CORD2C", "CORD2S", "CORD1R", "CORD1C", "CORD1S",
    "CQUAD4", "CQUADR", "CQUAD8", "CTRIA3", "CTRIAR", "CTRIA6", "CSHEAR", "CHEXA",
    "CPENTA", "CTETRA", "CPYRAM", "CBAR",   "CBEAM",  "CROD",   "CTUBE",  "CONROD",
    "PSHELL", "PCOMP",  "PCOMPG", "PSHEAR", "PSOLID", "PBAR",   "PBEAM",  "PROD",
    "PTUBE",  "PBARL",  "PBEAML", "MAT1",   "MAT2",   "MAT8",   "MAT9",   "CONM2",
    "CONM1",  "CMASS1", "CMASS2", "PMASS",  "PARAM",  "RBE2"};

// An element kind: its family, its corner grid points (fields first to
// first + corners - 1), and where a shell gives its corner thicknesses
// and their flag (0: it does not).
struct ElementKind {
  std::string_view name;
  Family family;
  std::uint8_t corners;
  std::uint8_t first_grid;
  std::uint8_t first_thickness;
  std::uint8_t tflag;
  // Where the element gives an offset of its mass from its grid points:
  // a shell's ZOFFS, or the first of a bar's or beam's six W1A to W3B
  // (offsets 6); 0 none.
  std::uint8_t offset;
  std::uint8_t offsets;
};

constexpr ElementKind kKinds[] = {{"CQUAD4", Family::kShells, 4, 3, 11, 10, 8, 1},
                                  {"CQUADR", Family::kShells, 4, 3, 11, 10, 8, 1},
                                  {"CQUAD8", Family::kShells, 4, 3, 11, 17, 16, 1},
                                  {"CTRIA3", Family::kShells, 3, 3, 11, 10, 7, 1},
                                  {"CTRIAR", Family::kShells, 3, 3, 11, 10, 7, 1},
                                  {"CTRIA6", Family::kShells, 3, 3, 11, 14, 10, 1},
                                  {"CSHEAR", Family::kShells, 4, 3, 0, 0, 0, 0},
                                  {"CHEXA", Family::kSolids, 8, 3, 0, 0, 0, 0},
                                  {"CPENTA", Family::kSolids, 6, 3, 0, 0, 0, 0},
                                  {"CTETRA", Family::kSolids, 4, 3, 0, 0, 0, 0},
                                  {"CPYRAM", Family::kSolids, 5, 3, 0, 0, 0, 0},
                                  {"CBAR", Family::kLines, 2, 3, 0, 0, 11, 6},
                                  {"CBEAM", Family::kLines, 2, 3, 0, 0, 11, 6},
                                  {"CROD", Family::kLines, 2, 3, 0, 0, 0, 0},
                                  {"CTUBE", Family::kLines, 2, 3, 0, 0, 0, 0},
                                  {"CONROD", Family::kLines, 2, 2, 0, 0, 0, 0}};
constexpr std::uint32_t kConrod = 15;  // its index in kKinds
constexpr std::uint32_t kEndOfBlock = 0;

constexpr std::uint32_t kHasThickness = 1u << 8;

int kind_of(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (kKinds[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// A sum that keeps the low-order bits that plain addition drops
// (Neumaier's), so that millions of elements sum to the last digits.
struct Sum {
  double sum = 0, carry = 0;
  void add(double value) {
    const double t = sum + value;
    carry += std::fabs(sum) >= std::fabs(value) ? (sum - t) + value : (value - t) + sum;
    sum = t;
  }
  double value() const { return sum + carry; }
};

// Lumped masses and their moments about a reference point.
struct Moments {
  Sum mass;
  Sum first[3];
  Sum second[6];   // xx yy zz xy xz yz
  Sum inertia[6];  // point masses' own inertias, same order, tensor terms

  // A mass whose share lies at each of points (all of it at one point
  // when there is one).
  void add(double m, std::span<const Vec3> points, const Vec3& reference) {
    mass.add(m);
    const double share = m / static_cast<double>(points.size());
    Vec3 mean{0, 0, 0};
    for (const Vec3& p : points) mean = mean + (p - reference);
    for (int i = 0; i < 3; ++i)
      first[i].add(m * mean[static_cast<std::size_t>(i)] /
                   static_cast<double>(points.size()));
    for (const Vec3& p : points) {
      const Vec3 d = p - reference;
      second[0].add(share * d[0] * d[0]);
      second[1].add(share * d[1] * d[1]);
      second[2].add(share * d[2] * d[2]);
      second[3].add(share * d[0] * d[1]);
      second[4].add(share * d[0] * d[2]);
      second[5].add(share * d[1] * d[2]);
    }
  }
};

std::string upper(std::string_view text) {
  std::string word(text);
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

std::uint32_t* put_double(std::uint32_t* words, double value) {
  std::memcpy(words, &value, sizeof value);
  return words + 2;
}

double get_double(const std::uint32_t* words) {
  double value;
  std::memcpy(&value, words, sizeof value);
  return value;
}

}  // namespace

struct MassModel::Property {
  enum class Kind : std::uint8_t { kShell, kComposite, kSolid, kLine };
  Kind kind = Kind::kShell;
  std::string name;  // the entry
  std::int64_t mid = 0;
  std::optional<double> thickness;                     // PSHELL T, PSHEAR T
  double nsm = 0;                                      // per area or per length
  std::optional<double> area;                          // bars, beams, rods
  std::string why_no_area;                             // when area is empty
  std::vector<std::pair<std::int64_t, double>> plies;  // MID, T
  bool symmetric = false;
};

std::string_view family_key(Family family) {
  switch (family) {
    case Family::kShells:
      return "shells";
    case Family::kSolids:
      return "solids";
    case Family::kLines:
      return "lines";
    case Family::kConm2:
      return "conm2";
    case Family::kConm1:
      return "conm1";
  }
  return "";
}

std::string_view family_name(Family family) {
  switch (family) {
    case Family::kShells:
      return "shells";
    case Family::kSolids:
      return "solids";
    case Family::kLines:
      return "bars, beams, rods";
    case Family::kConm2:
      return "CONM2";
    case Family::kConm1:
      return "CONM1";
  }
  return "";
}

MassModel::MassModel() = default;
MassModel::~MassModel() = default;

std::span<const std::string_view> MassModel::entries() { return kEntries; }

std::size_t MassModel::bytes_kept() const { return grids_.bytes() + elements_.bytes(); }

void MassModel::say(const std::string& what, std::uint64_t count,
                    const std::string& example) {
  // Examples shown of each thing not counted.
  constexpr std::size_t kExamples = 3;
  Uncounted& u = uncounted_[what];
  u.count += count;
  if (example.empty() ||
      std::find(u.examples.begin(), u.examples.end(), example) != u.examples.end())
    return;
  if (u.examples.size() < kExamples) {
    u.examples.push_back(example);
  } else {
    u.more_examples = true;
  }
}

void MassModel::entry(std::string_view name, const EntryFields& f) {
  if (name == "GRID") {
    const std::optional<std::int64_t> id = f.integer(1);
    if (!id || *id <= 0 || *id > std::numeric_limits<std::uint32_t>::max()) return;
    const std::int64_t cp = f.integer(2).value_or(-1);
    grids_.push_back(
        {static_cast<std::uint32_t>(*id),
         static_cast<std::int32_t>(std::clamp<std::int64_t>(cp, -1, INT32_MAX)),
         {f.real(3).value_or(0), f.real(4).value_or(0), f.real(5).value_or(0)}});
  } else if (name == "GRDSET") {
    if (std::optional<std::int64_t> cp = f.integer(2))
      grdset_cp_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(*cp, 0, INT32_MAX));
  } else if (name.starts_with("CORD")) {
    const FrameKind kind = name.back() == 'R'   ? FrameKind::kRectangular
                           : name.back() == 'C' ? FrameKind::kCylindrical
                                                : FrameKind::kSpherical;
    if (name[4] == '2') {
      std::optional<std::int64_t> cid = f.integer(1);
      if (!cid) return;
      Cord cord{kind, false};
      cord.rid = f.integer(2).value_or(0);
      for (std::size_t i = 0; i < 3; ++i) {
        cord.a[i] = f.real(3 + i).value_or(0);
        cord.b[i] = f.real(6 + i).value_or(0);
        cord.c[i] = f.real(9 + i).value_or(0);
      }
      cords_.emplace(*cid, cord);
    } else {
      // One system or two on a line: CID G1 G2 G3, twice.
      for (std::size_t at = 1; at <= 5; at += 4) {
        std::optional<std::int64_t> cid = f.integer(at);
        if (!cid) continue;
        Cord cord{kind, true};
        for (std::size_t i = 0; i < 3; ++i)
          cord.grids[i] = f.integer(at + 1 + i).value_or(0);
        cords_.emplace(*cid, cord);
      }
    }
  } else if (name == "CONM2") {
    Conm2 conm2{f.integer(1).value_or(0),
                f.integer(2).value_or(0),
                f.integer(3).value_or(0),
                f.real(4).value_or(0),
                {f.real(5).value_or(0), f.real(6).value_or(0), f.real(7).value_or(0)},
                {}};
    for (std::size_t i = 0; i < 6; ++i) conm2.inertia[i] = f.real(9 + i).value_or(0);
    conm2s_.push_back(conm2);
  } else if (name == "CONM1") {
    conm1s_.push_back({f.integer(1).value_or(0), f.integer(2).value_or(0),
                       f.real(4).value_or(0), f.real(6).value_or(0),
                       f.real(9).value_or(0)});
  } else if (name == "CMASS1") {
    // The property defaults to the element's ID.
    cmass1_.emplace_back(f.integer(2).value_or(f.integer(1).value_or(0)), 1);
  } else if (name == "CMASS2") {
    cmass2_ += f.real(2).value_or(0);
    ++cmass2_count_;
  } else if (name == "PMASS") {
    for (std::size_t at = 1; at <= 7; at += 2) {
      if (std::optional<std::int64_t> pid = f.integer(at))
        pmass_.emplace(*pid, f.real(at + 1).value_or(0));
    }
  } else if (name.starts_with("MAT")) {
    const std::size_t rho = name == "MAT1" ? 5 : name == "MAT9" ? 23 : 8;
    if (std::optional<std::int64_t> mid = f.integer(1))
      densities_.emplace(*mid, f.real(rho));
  } else if (name == "RBE2") {
    // Its grid points: GN, then GM1, ... up to ALPHA, a real.
    for (std::size_t at = 2; at <= f.count(); ++at) {
      if (at == 3) continue;  // CM, components
      if (f.blank(at)) continue;
      std::optional<std::int64_t> grid = f.integer(at);
      if (!grid) break;
      if (*grid > 0 && *grid <= std::numeric_limits<std::uint32_t>::max())
        rigid_grids_.push_back(static_cast<std::uint32_t>(*grid));
    }
  } else if (name == "PARAM") {
    if (upper(f.text(1)) == "WTMASS") wtmass_ = f.real(2);
  } else if (name.starts_with("P")) {
    keep_property(name, f);
  } else {
    keep_element(name, f);
  }
}

void MassModel::keep_property(std::string_view name, const EntryFields& f) {
  std::optional<std::int64_t> pid = f.integer(1);
  if (!pid) return;
  Property p;
  p.name = std::string(name);
  p.mid = f.integer(2).value_or(0);
  if (name == "PSHELL") {
    // The membrane material weighs; without one, the bending one.
    if (p.mid == 0) p.mid = f.integer(4).value_or(0);
    p.thickness = f.real(3);
    // PID MID1 T MID2 12I/T**3 MID3 TS/T NSM.
    p.nsm = f.real(8).value_or(0);
  } else if (name == "PSHEAR") {
    p.thickness = f.real(3);
    p.nsm = f.real(4).value_or(0);
  } else if (name == "PCOMP" || name == "PCOMPG") {
    p.kind = Property::Kind::kComposite;
    p.mid = 0;
    p.nsm = f.real(3).value_or(0);
    p.symmetric = upper(f.text(8)) == "SYM";
    // PCOMP: MID T THETA SOUT, two plies a line; PCOMPG: GPLYID MID T
    // THETA SOUT, one ply a line. A ply's blank MID or T is the previous
    // ply's.
    const bool global = name == "PCOMPG";
    const std::size_t step = global ? 8 : 4;
    std::int64_t mid = 0;
    std::optional<double> t;
    for (std::size_t at = 9; at <= f.count(); at += step) {
      const std::size_t m = global ? at + 1 : at;
      if (f.blank(m) && f.blank(m + 1) && f.blank(m + 2) && f.blank(at)) continue;
      mid = f.integer(m).value_or(mid);
      if (std::optional<double> given = f.real(m + 1)) t = given;
      p.plies.emplace_back(mid, t.value_or(std::numeric_limits<double>::quiet_NaN()));
    }
  } else if (name == "PSOLID") {
    p.kind = Property::Kind::kSolid;
  } else {
    p.kind = Property::Kind::kLine;
    if (name == "PBAR") {
      // A defaults to 0: the NSM alone weighs.
      p.area = f.real(3).value_or(0);
      p.nsm = f.real(7).value_or(0);
    } else if (name == "PBEAM") {
      keep_beam(f, &p);
    } else if (name == "PROD") {
      p.area = f.real(3);
      p.nsm = f.real(6).value_or(0);
    } else if (name == "PTUBE") {
      // A tube of outer diameter OD (OD2 at end B, linearly between) and
      // wall T (blank: solid): its area is linear in the diameter, so the
      // mean diameter gives the mean area.
      std::optional<double> od = f.real(3);
      if (od) {
        const double mean = (*od + f.real(6).value_or(*od)) / 2;
        const double t = f.real(4).value_or(mean / 2);
        p.area = std::numbers::pi * t * (mean - t);
      } else {
        p.why_no_area = "OD is blank";
      }
      p.nsm = f.real(5).value_or(0);
    } else {  // PBARL, PBEAML: the section at end A
      const std::string type = upper(f.text(4));
      const int count = section_dimensions(type);
      if (count == 0) {
        p.why_no_area = "section type " + (type.empty() ? "(blank)" : type) +
                        ", whose area is not known here";
      } else {
        std::vector<double> dims;
        for (int i = 0; i < count; ++i) {
          std::optional<double> d = f.real(9 + static_cast<std::size_t>(i));
          if (!d) break;
          dims.push_back(*d);
        }
        if (dims.size() < static_cast<std::size_t>(count)) {
          p.why_no_area = "a dimension of its " + type + " section is blank";
        } else {
          p.area = section_area(type, dims);
        }
        p.nsm = f.real(9 + static_cast<std::size_t>(count)).value_or(0);
      }
      if (!p.area && p.why_no_area.empty()) p.why_no_area = "A is blank";
    }
    if (!p.area && p.why_no_area.empty()) p.why_no_area = "A is blank";
  }
  properties_.emplace(*pid, std::move(p));
}

// A PBEAM's area and NSM along the beam: end A's, then the stations that
// follow (SO, X/XB, A, I1, I2, I12, J, NSM; eight fields more when SO is
// YES), end B at X/XB 1. Between stations both vary linearly: a blank
// value at end B is end A's, one at a station between is read off the
// line from end A to end B. The mass per length is then the mean over
// the beam of each, which p keeps as its area and NSM.
void MassModel::keep_beam(const EntryFields& f, Property* p) {
  struct Station {
    double x;
    std::optional<double> area, nsm;
  };
  const std::optional<double> end_a = f.real(3);
  const double nsm_a = f.real(8).value_or(0);
  p->area = end_a;
  p->nsm = nsm_a;
  if (!end_a) return;
  // End A's stress points (field 9 on) may be left out when a station
  // follows: the first station starts at field 9 or 17.
  auto station_at = [&](std::size_t at) {
    const std::string so = upper(f.text(at));
    return so == "YES" || so == "YESA" || so == "NO";
  };
  std::size_t at = station_at(9) ? 9 : 17;
  std::vector<Station> stations;
  while (at <= f.count() && station_at(at)) {
    // X/XB is needed (a blank one places the station nowhere: left out).
    stations.push_back({f.real(at + 1).value_or(-1), f.real(at + 2), f.real(at + 7)});
    at += upper(f.text(at)) == "YES" ? 16 : 8;
  }
  if (stations.empty()) return;
  Station end_b{1, end_a, nsm_a};
  for (const Station& s : stations) {
    if (s.x != 1) continue;
    end_b.area = s.area.value_or(*end_a);
    end_b.nsm = s.nsm.value_or(nsm_a);
  }
  std::vector<Station> along{{0, end_a, nsm_a}};
  for (const Station& s : stations) {
    if (!(s.x > 0 && s.x < 1)) continue;
    along.push_back({s.x, s.area.value_or(*end_a + s.x * (*end_b.area - *end_a)),
                     s.nsm.value_or(nsm_a + s.x * (*end_b.nsm - nsm_a))});
  }
  along.push_back(end_b);
  std::stable_sort(along.begin(), along.end(),
                   [](const Station& a, const Station& b) { return a.x < b.x; });
  double area = 0, nsm = 0;
  for (std::size_t i = 1; i < along.size(); ++i) {
    const double width = along[i].x - along[i - 1].x;
    area += width * (*along[i].area + *along[i - 1].area) / 2;
    nsm += width * (*along[i].nsm + *along[i - 1].nsm) / 2;
  }
  p->area = area;
  p->nsm = nsm;
}

void MassModel::keep_element(std::string_view name, const EntryFields& f) {
  const int index = kind_of(name);
  if (index < 0) return;
  const ElementKind& kind = kKinds[index];
  const std::int64_t eid = f.integer(1).value_or(0);
  auto word = [](std::optional<std::int64_t> id) {
    return id && *id > 0 && *id <= std::numeric_limits<std::uint32_t>::max()
               ? static_cast<std::uint32_t>(*id)
               : 0u;
  };
  // Offsets are not counted: where the solver places the mass of an
  // offset element depends on how it computes offsets (MDLPRM,OFFDEF), so
  // the mass stays on the grid points and the deck is told.
  for (std::size_t i = 0; i < kind.offsets; ++i) {
    if (f.real(kind.offset + i).value_or(0) == 0) continue;
    say(kind.offsets == 1
            ? std::string(kind.name) +
                  " elements with ZOFFS: weighed on their grid points, the offset not "
                  "counted (it moves the centre of gravity and the inertia, not the "
                  "total)"
            : std::string(kind.name) +
                  " elements with offsets (W1A to W3B): weighed between their grid "
                  "points, the offsets not counted",
        1, std::string(kind.name) + " " + std::to_string(eid));
    break;
  }
  // Kinds count from 1: a zero word is a block's unused end.
  std::uint32_t head = static_cast<std::uint32_t>(index) + 1;
  bool thickness = false;
  if (kind.first_thickness != 0) {
    for (std::size_t i = 0; i < kind.corners; ++i)
      thickness = thickness || f.real(kind.first_thickness + i).has_value();
  }
  if (thickness) head |= kHasThickness;
  const bool conrod = static_cast<std::uint32_t>(index) == kConrod;
  std::size_t words = 2 + kind.corners;
  if (thickness) words += 1 + 2u * kind.corners;
  if (conrod) words += 4;
  std::uint32_t* at = elements_.room(words);
  *at++ = head;
  // The property ID defaults to the element's; a CONROD has its material.
  *at++ =
      conrod ? word(f.integer(4)) : word(f.integer(2).has_value() ? f.integer(2) : eid);
  for (std::size_t i = 0; i < kind.corners; ++i)
    *at++ = word(f.integer(kind.first_grid + i));
  if (thickness) {
    *at++ = static_cast<std::uint32_t>(f.integer(kind.tflag).value_or(0));
    for (std::size_t i = 0; i < kind.corners; ++i) {
      at = put_double(at, f.real(kind.first_thickness + i)
                              .value_or(std::numeric_limits<double>::quiet_NaN()));
    }
  }
  if (conrod) {
    at = put_double(at, f.real(5).value_or(std::numeric_limits<double>::quiet_NaN()));
    put_double(at, f.real(8).value_or(0));
  }
}

MassProperties MassModel::compute() {
  MassProperties result;
  if (wtmass_) {
    result.wtmass = *wtmass_;
    result.wtmass_given = true;
  }

  // Grid points found by their ID through an index, where they lie: dense
  // IDs by a table, others by a sorted list. The first of two with one ID
  // stands.
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t largest = 0;
  for (std::size_t i = 0; i < grids_.size(); ++i)
    largest = std::max(largest, grids_[i].id);
  // In blocks of 2 MiB: large pages, for look-ups all over it.
  Blocks<std::uint32_t, std::size_t{1} << 19> dense;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted;  // ID, where
  if (largest <= 2 * grids_.size() + 1024) {
    for (std::size_t i = 0; i <= largest; ++i) dense.push_back(kNone);
    for (std::size_t i = 0; i < grids_.size(); ++i) {
      std::uint32_t& at = dense[grids_[i].id];
      if (at == kNone) at = static_cast<std::uint32_t>(i);
    }
  } else {
    sorted.reserve(grids_.size());
    for (std::size_t i = 0; i < grids_.size(); ++i)
      sorted.emplace_back(grids_[i].id, static_cast<std::uint32_t>(i));
    std::sort(sorted.begin(), sorted.end());
  }
  auto find = [&](std::int64_t id) -> Grid* {
    if (id <= 0) return nullptr;
    if (!dense.empty()) {
      if (static_cast<std::uint64_t>(id) >= dense.size()) return nullptr;
      const std::uint32_t at = dense[static_cast<std::size_t>(id)];
      return at == kNone ? nullptr : &grids_[at];
    }
    auto it = std::lower_bound(sorted.begin(), sorted.end(),
                               std::pair<std::uint32_t, std::uint32_t>(
                                   static_cast<std::uint32_t>(std::min<std::int64_t>(
                                       id, std::numeric_limits<std::uint32_t>::max())),
                                   0));
    return it != sorted.end() && it->first == id ? &grids_[it->second] : nullptr;
  };
  for (std::size_t i = 0; i < grids_.size(); ++i) {
    if (grids_[i].cp < 0) grids_[i].cp = std::max(grdset_cp_, 0);
  }

  // Coordinate systems, each once what it stands on is placed: a CORD2's
  // reference system, a CORD1's three grid points' systems.
  std::map<std::int64_t, Frame> frames;
  frames.emplace(0, Frame{});
  auto basic_of = [&](const Grid& grid) -> std::optional<Vec3> {
    auto it = frames.find(grid.cp);
    if (it == frames.end()) return std::nullopt;
    return it->second.to_basic(grid.x);
  };
  std::map<std::int64_t, std::string> unresolved;
  for (bool progress = true; progress;) {
    progress = false;
    for (const auto& [cid, cord] : cords_) {
      if (frames.count(cid) != 0 || cid == 0) continue;
      Vec3 points[3];
      bool placed = true;
      if (cord.by_grids) {
        for (int i = 0; i < 3 && placed; ++i) {
          const Grid* grid = find(cord.grids[i]);
          std::optional<Vec3> p = grid ? basic_of(*grid) : std::nullopt;
          if (p) points[i] = *p;
          placed = p.has_value();
        }
      } else {
        auto it = frames.find(cord.rid);
        placed = it != frames.end();
        if (placed) {
          points[0] = it->second.to_basic(cord.a);
          points[1] = it->second.to_basic(cord.b);
          points[2] = it->second.to_basic(cord.c);
        }
      }
      if (!placed) continue;
      Frame frame;
      if (!frame_through(cord.kind, points[0], points[1], points[2], &frame)) {
        unresolved[cid] = "its three points lie on one line";
        frames.emplace(cid, Frame{});  // placed, so that it is not tried again
        continue;
      }
      frames.emplace(cid, frame);
      progress = true;
    }
  }
  for (const auto& [cid, why] : unresolved) frames.erase(cid);
  for (const auto& [cid, cord] : cords_) {
    if (frames.count(cid) != 0 || unresolved.count(cid) != 0 || cid == 0) continue;
    if (cord.by_grids) {
      unresolved[cid] = "its grid points are not all defined in systems that resolve";
    } else if (cords_.count(cord.rid) == 0) {
      unresolved[cid] =
          "its reference system " + std::to_string(cord.rid) + " is not defined";
    } else {
      unresolved[cid] = "its chain of reference systems does not end in the basic one";
    }
  }
  for (const auto& [cid, why] : unresolved)
    say("coordinate system " + std::to_string(cid) + " does not resolve: " + why);

  // Every grid point into the basic system; one whose system does not
  // resolve has no position.
  std::map<std::int64_t, std::uint64_t> unplaced;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Grid points come in runs of one system: its frame is looked up once
  // a run.
  std::int32_t last_cp = -1;
  const Frame* last_frame = nullptr;
  for (std::size_t i = 0; i < grids_.size(); ++i) {
    Grid& grid = grids_[i];
    if (grid.cp != last_cp) {
      auto it = frames.find(grid.cp);
      last_cp = grid.cp;
      last_frame = it == frames.end() ? nullptr : &it->second;
    }
    if (last_frame == nullptr) {
      ++unplaced[grid.cp];
      grid.x = Vec3{nan, nan, nan};
    } else {
      grid.x = last_frame->to_basic(grid.x);
    }
  }
  for (const auto& [cp, count] : unplaced) {
    say("grid points in coordinate system " + std::to_string(cp) + ", which " +
            (unresolved.count(cp) == 0 ? "is not defined" : "does not resolve") +
            ", have no position; elements on them are not weighed",
        count);
  }
  auto placed = [](const Grid* grid) {
    return grid != nullptr && !std::isnan(grid->x[0]);
  };

  // The reference point of the moments: the first grid point, so that
  // models far from the origin keep their digits.
  Vec3 reference{0, 0, 0};
  for (std::size_t i = 0; i < grids_.size(); ++i) {
    if (placed(&grids_[i])) {
      reference = grids_[i].x;
      break;
    }
  }
  Moments moments;
  std::array<Sum, kFamilies> family_sums;
  Sum rest;  // all but the point mass

  // The last material found, as elements come in runs of one.
  std::int64_t last_mid = 0;
  double last_rho = 0;
  // of() names what names the material, for a finding: its text is made
  // only then, not for every element.
  auto density = [&](std::int64_t mid, const auto& of,
                     std::string_view element) -> std::optional<double> {
    if (mid == last_mid && mid != 0) return last_rho;
    auto it = densities_.find(mid);
    if (it != densities_.end() && it->second) {
      last_mid = mid;
      last_rho = *it->second;
      return last_rho;
    }
    const std::string example = "material " + std::to_string(mid) + " of " + of();
    if (it == densities_.end()) {
      say(std::string(element) + " elements not weighed: their material is not defined",
          1, example);
      return std::nullopt;
    }
    if (!it->second) {
      say(std::string(element) +
              " elements weighed without their material: it gives no density (RHO)",
          1, example);
      return 0.0;
    }
    return *it->second;
  };

  // Elements name grid points all over the model, each a miss of the
  // caches: the grid points of the elements some records on are fetched
  // ahead, in two steps (their places in dense, then the points).
  auto past_unused = [&](std::size_t at) {
    while (at < elements_.size() && elements_[at] == kEndOfBlock)
      at = (at / elements_.kBlockSize + 1) * elements_.kBlockSize;
    return at;
  };
  auto record_after = [&](std::size_t at) {
    const std::uint32_t head = elements_[at];
    const std::size_t corners = kKinds[(head & 0xff) - 1].corners;
    std::size_t words = 2 + corners;
    if ((head & kHasThickness) != 0) words += 1 + 2 * corners;
    if ((head & 0xff) - 1 == kConrod) words += 4;
    return past_unused(at + words);
  };
  auto fetch_places = [&](std::size_t at) {
    const std::uint32_t* record = &elements_[at];
    for (std::size_t i = 0; i < kKinds[(record[0] & 0xff) - 1].corners; ++i) {
      if (record[2 + i] < dense.size()) fetch_line(&dense[record[2 + i]]);
    }
  };
  auto fetch_grids = [&](std::size_t at) {
    const std::uint32_t* record = &elements_[at];
    for (std::size_t i = 0; i < kKinds[(record[0] & 0xff) - 1].corners; ++i) {
      if (record[2 + i] >= dense.size()) continue;
      const std::uint32_t place = dense[record[2 + i]];
      if (place != kNone) fetch_line(&grids_[place]);
    }
  };
  constexpr int kPlacesAhead = 16, kGridsAhead = 8;
  const bool fetch_ahead = !dense.empty();
  std::size_t places_at = past_unused(0), grids_at = places_at;
  for (int i = 0; fetch_ahead && i < kPlacesAhead && places_at < elements_.size(); ++i) {
    fetch_places(places_at);
    places_at = record_after(places_at);
    if (i < kGridsAhead) grids_at = record_after(grids_at);
  }

  Vec3 corners[8];
  std::uint32_t last_property_id = 0;
  const Property* last_property = nullptr;
  for (std::size_t at = 0; at < elements_.size();) {
    const std::uint32_t* record = &elements_[at];
    const std::uint32_t head = record[0];
    if (head == kEndOfBlock) {
      // The unused end of a block.
      at = (at / elements_.kBlockSize + 1) * elements_.kBlockSize;
      continue;
    }
    if (fetch_ahead) {
      if (places_at < elements_.size()) {
        fetch_places(places_at);
        places_at = record_after(places_at);
      }
      if (grids_at < elements_.size()) {
        fetch_grids(grids_at);
        grids_at = record_after(grids_at);
      }
    }
    const ElementKind& kind = kKinds[(head & 0xff) - 1];
    const std::uint32_t id = record[1];
    const std::uint32_t* grid_ids = record + 2;
    const std::uint32_t* extra = grid_ids + kind.corners;
    at += 2 + kind.corners;
    const bool has_thickness = (head & kHasThickness) != 0;
    if (has_thickness) at += 1 + 2u * kind.corners;
    const bool conrod = (head & 0xff) - 1 == kConrod;
    if (conrod) at += 4;

    bool all_placed = true;
    for (std::size_t i = 0; i < kind.corners; ++i) {
      const Grid* grid = find(grid_ids[i]);
      if (grid == nullptr) {
        say(std::string(kind.name) +
            " elements not weighed: a grid point is not defined");
        all_placed = false;
        break;
      }
      if (!placed(grid)) {
        all_placed = false;
        break;
      }
      corners[i] = grid->x;
    }
    if (!all_placed) continue;
    const std::span<const Vec3> shape(corners, kind.corners);

    std::optional<double> mass;
    if (conrod) {
      const double area = get_double(extra);
      if (std::isnan(area)) {
        say("CONROD elements not weighed: the area is not given");
        continue;
      }
      std::optional<double> rho = density(
          id, [] { return std::string("the CONROD"); }, "CONROD");
      if (!rho) continue;
      mass = norm(corners[1] - corners[0]) * (area * *rho + get_double(extra + 2));
    } else {
      // Elements come in runs of one property: it is looked up once a run.
      if (id != last_property_id || last_property == nullptr) {
        auto found = properties_.find(id);
        last_property_id = id;
        last_property = found == properties_.end() ? nullptr : &found->second;
      }
      if (last_property == nullptr) {
        say(std::string(kind.name) +
                " elements not weighed: their property is not defined",
            1, "property " + std::to_string(id));
        continue;
      }
      const Property& p = *last_property;
      auto of = [&] { return p.name + " " + std::to_string(id); };
      const bool wants_shell = kind.family == Family::kShells;
      const bool fits =
          wants_shell
              ? p.kind == Property::Kind::kShell || p.kind == Property::Kind::kComposite
          : kind.family == Family::kSolids ? p.kind == Property::Kind::kSolid
                                           : p.kind == Property::Kind::kLine;
      if (!fits) {
        say(std::string(kind.name) +
                " elements not weighed: their property is not one of their kind",
            1, of());
        continue;
      }
      if (p.kind == Property::Kind::kShell) {
        std::optional<double> t = p.thickness;
        if (has_thickness) {
          // Corner thicknesses: TFLAG 1 makes them fractions of T; a
          // blank corner takes T.
          const std::uint32_t tflag = extra[0];
          double given[4];
          bool known = true;
          for (std::size_t i = 0; i < kind.corners; ++i) {
            double ti = get_double(extra + 1 + 2 * i);
            if (std::isnan(ti)) {
              if (!p.thickness) known = false;
              ti = tflag == 1 ? 1.0 : p.thickness.value_or(0);
            }
            given[i] = tflag == 1 ? ti * p.thickness.value_or(nan) : ti;
            if (std::isnan(given[i])) known = false;
          }
          t = known ? std::optional<double>(mean_thickness(
                          shape, std::span<const double>(given, kind.corners)))
                    : std::nullopt;
        }
        double per_area = p.nsm;
        if (p.mid != 0) {
          if (!t) {
            say(std::string(kind.name) +
                    " elements not weighed: no thickness, neither on their property nor "
                    "on the element",
                1, of());
            continue;
          }
          std::optional<double> rho = density(p.mid, of, kind.name);
          if (!rho) continue;
          per_area += *rho * *t;
        }
        mass = area(shape) * per_area;
      } else if (p.kind == Property::Kind::kComposite) {
        double per_area = 0;
        bool known = true;
        for (const auto& [mid, t] : p.plies) {
          if (std::isnan(t)) {
            say(std::string(kind.name) +
                    " elements not weighed: a ply of their property has no thickness",
                1, of());
            known = false;
            break;
          }
          std::optional<double> rho = density(mid, of, kind.name);
          if (!rho) {
            known = false;
            break;
          }
          per_area += *rho * t;
        }
        if (!known) continue;
        if (p.symmetric) per_area *= 2;
        mass = area(shape) * (per_area + p.nsm);
      } else if (p.kind == Property::Kind::kSolid) {
        std::optional<double> rho = density(p.mid, of, kind.name);
        if (!rho) continue;
        mass = volume(shape) * *rho;
      } else {
        if (!p.area) {
          say(std::string(kind.name) +
                  " elements not weighed: their property gives no area",
              1, of() + " (" + p.why_no_area + ")");
          continue;
        }
        std::optional<double> rho = density(p.mid, of, kind.name);
        if (!rho) continue;
        mass = norm(corners[1] - corners[0]) * (*p.area * *rho + p.nsm);
      }
    }
    moments.add(*mass, shape, reference);
    rest.add(*mass);
    family_sums[static_cast<std::size_t>(kind.family)].add(*mass);
    ++result.families[static_cast<std::size_t>(kind.family)].count;
  }

  // Concentrated masses: a CONM2 at its centre of gravity with its own
  // inertia, a CONM1's translational mass at its grid point.
  Sum point_mass;
  const std::int64_t point_grid = conm2s_.empty() ? 0 : conm2s_.back().grid;
  for (const Conm2& c : conm2s_) {
    const Grid* grid = find(c.grid);
    Vec3 centre;
    Matrix3 directions{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (c.cid == -1) {
      centre = c.offset;
    } else {
      if (!placed(grid)) {
        say("CONM2 elements not weighed: their grid point has no position");
        continue;
      }
      auto frame = frames.find(c.cid);
      if (frame == frames.end()) {
        say("CONM2 elements not weighed: coordinate system " + std::to_string(c.cid) +
            " does not resolve");
        continue;
      }
      directions = frame->second.directions_at(grid->x);
      centre = grid->x + c.offset[0] * directions[0] + c.offset[1] * directions[1] +
               c.offset[2] * directions[2];
    }
    moments.add(c.mass, std::span<const Vec3>(&centre, 1), reference);
    // The entry's terms as a tensor (its products of inertia enter with a
    // minus sign), turned from the entry's axes into the basic ones.
    const double* I = c.inertia;
    const Matrix3 local{
        {{I[0], -I[1], -I[3]}, {-I[1], I[2], -I[4]}, {-I[3], -I[4], I[5]}}};
    Matrix3 turned{};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b)
            turned[r][s] += directions[a][r] * local[a][b] * directions[b][s];
    moments.inertia[0].add(turned[0][0]);
    moments.inertia[1].add(turned[1][1]);
    moments.inertia[2].add(turned[2][2]);
    moments.inertia[3].add(turned[0][1]);
    moments.inertia[4].add(turned[0][2]);
    moments.inertia[5].add(turned[1][2]);
    family_sums[static_cast<std::size_t>(Family::kConm2)].add(c.mass);
    ++result.families[static_cast<std::size_t>(Family::kConm2)].count;
    if (c.grid != point_grid) {
      rest.add(c.mass);
    } else {
      point_mass.add(c.mass);
      result.has_point_mass = true;
      result.point_mass_element = conm2s_.back().id;
      result.point_mass_grid = point_grid;
    }
  }
  for (const Conm1& c : conm1s_) {
    const Grid* grid = find(c.grid);
    if (!placed(grid)) {
      say("CONM1 elements not weighed: their grid point has no position");
      continue;
    }
    // The translational masses as one: their mean when they differ.
    const double m = (c.m11 + c.m22 + c.m33) / 3;
    if (c.m11 != c.m22 || c.m22 != c.m33)
      say("CONM1 elements whose translational masses differ by direction: their mean is "
          "counted",
          1);
    moments.add(m, std::span<const Vec3>(&grid->x, 1), reference);
    family_sums[static_cast<std::size_t>(Family::kConm1)].add(m);
    rest.add(m);
    ++result.families[static_cast<std::size_t>(Family::kConm1)].count;
  }

  // Scalar masses, apart.
  Sum scalar;
  for (const auto& [pid, count] : cmass1_) {
    auto it = pmass_.find(pid);
    if (it == pmass_.end()) {
      say("CMASS1 elements not weighed: their PMASS is not defined", 1,
          "PMASS " + std::to_string(pid));
      continue;
    }
    scalar.add(it->second * count);
    ++result.scalar.count;
  }
  scalar.add(cmass2_);
  result.scalar.count += cmass2_count_;
  result.scalar.mass = scalar.value();

  for (std::size_t i = 0; i < kFamilies; ++i)
    result.families[i].mass = family_sums[i].value();
  result.mass = moments.mass.value();
  result.point_mass = point_mass.value();
  for (std::size_t i = 0; i < rigid_grids_.size() && result.has_point_mass; ++i) {
    if (rigid_grids_[i] == point_grid) {
      result.point_mass_linked = true;
      break;
    }
  }
  result.rest = rest.value();
  if (result.mass != 0) {
    Vec3 e;
    for (std::size_t i = 0; i < 3; ++i) e[i] = moments.first[i].value() / result.mass;
    result.centre = reference + e;
    // Second moments about the reference, then about the centre.
    double s[6];
    for (std::size_t i = 0; i < 6; ++i) s[i] = moments.second[i].value();
    const double m = result.mass;
    const double xx = s[0] - m * e[0] * e[0], yy = s[1] - m * e[1] * e[1],
                 zz = s[2] - m * e[2] * e[2], xy = s[3] - m * e[0] * e[1],
                 xz = s[4] - m * e[0] * e[2], yz = s[5] - m * e[1] * e[2];
    double own[6];
    for (std::size_t i = 0; i < 6; ++i) own[i] = moments.inertia[i].value();
    result.inertia = {{{yy + zz + own[0], -xy + own[3], -xz + own[4]},
                       {-xy + own[3], xx + zz + own[1], -yz + own[5]},
                       {-xz + own[4], -yz + own[5], xx + yy + own[2]}}};
    result.principal = eigenvalues(result.inertia);
  }
  for (auto& [what, u] : uncounted_) {
    u.what = what;
    result.uncounted.push_back(std::move(u));
  }
  return result;
}

}  // namespace torvex::mass
