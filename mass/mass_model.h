// The mass properties of a model, as a grid point weight generator gives
// them before the run: total mass, centre of gravity, inertia about it and
// its principal values, in the basic coordinate system.
//
// The entries come in deck order, elements before their grid points or
// after. Each is kept only as far as its mass needs: grid points as their
// ID, system and coordinates; elements as their kind, property and corner
// grid points; properties, materials and coordinate systems whole (there
// are few). compute() then places the grid points, weighs the elements
// and sums. What cannot be weighed is counted apart and said, never taken
// as zero.
#ifndef TORVEX_MASS_MASS_MODEL_H_
#define TORVEX_MASS_MASS_MODEL_H_

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mass/blocks.h"
#include "mass/geometry.h"

namespace torvex::mass {

/// The fields of one bulk data entry by their number, field 1 the first
/// after the name (continuations go on at 9, 17, ...).
class EntryFields {
 public:
  /// The highest field number given.
  virtual std::size_t count() const = 0;
  /// An integer field's value; nothing when blank or of another form.
  virtual std::optional<std::int64_t> integer(std::size_t number) const = 0;
  /// A number field's value (a real, or an integer where the deck wrote
  /// one); nothing when blank or a word.
  virtual std::optional<double> real(std::size_t number) const = 0;
  /// A word field's text (PARAM's name, a section type, SYM); other
  /// fields may give nothing.
  virtual std::string_view text(std::size_t number) const = 0;
  /// Whether a field is blank.
  virtual bool blank(std::size_t number) const = 0;

 protected:
  ~EntryFields() = default;
};

/// The element families whose masses are given apart.
enum class Family : std::uint8_t { kShells, kSolids, kLines, kConm2, kConm1 };
constexpr std::size_t kFamilies = 5;

struct FamilyMass {
  double mass = 0;  // unscaled
  std::uint64_t count = 0;
};

/// Something that the mass leaves out: a sentence and how many entries it
/// holds for.
struct Uncounted {
  std::string what;
  std::uint64_t count = 0;
  /// The first few properties, materials or entries it names (property
  /// 12, material 3 of PSHELL 1); more_examples when there are others.
  std::vector<std::string> examples;
  bool more_examples = false;
};

/// The mass properties. Masses and inertias are as the deck gives them;
/// times wtmass they are the ones the solver uses.
struct MassProperties {
  double wtmass = 1;
  bool wtmass_given = false;
  double mass = 0;
  Vec3 centre{0, 0, 0};
  Matrix3 inertia{};  // about the centre of gravity, basic axes
  Vec3 principal{0, 0, 0};
  std::array<FamilyMass, kFamilies> families{};
  /// Scalar masses (CMASS1, CMASS2): they act in one component and are
  /// not in the mass above.
  FamilyMass scalar;
  /// The point mass of a modal run's report: the CONM2 entries on the
  /// grid point of the deck's last CONM2; rest is everything else.
  bool has_point_mass = false;
  /// Whether an RBE2 links the point mass's grid point (to the base):
  /// only then is it the large mass of a base excitation.
  bool point_mass_linked = false;
  std::int64_t point_mass_element = 0, point_mass_grid = 0;
  double point_mass = 0, rest = 0;
  std::vector<Uncounted> uncounted;
};

/// The name of a family as the report gives it.
std::string_view family_name(Family family);
/// The name of a family as a JSON member: shells, solids, lines, conm2,
/// conm1.
std::string_view family_key(Family family);

class MassModel {
 public:
  MassModel();
  ~MassModel();
  MassModel(const MassModel&) = delete;
  MassModel& operator=(const MassModel&) = delete;

  /// The entries that entry() takes (PARAM for WTMASS).
  static std::span<const std::string_view> entries();
  /// An entry named as the table of entries names it.
  void entry(std::string_view name, const EntryFields& fields);
  /// Weighs the model read. Once.
  MassProperties compute();

  /// Bytes held by the grid points and elements kept (compute() needs an
  /// index of the grid points' IDs besides: 4 to 8 bytes each).
  std::size_t bytes_kept() const;

 private:
  struct Grid {
    std::uint32_t id;
    std::int32_t cp;  // -1 blank (GRDSET's then)
    Vec3 x;
  };
  struct Cord {
    FrameKind kind;
    bool by_grids;  // CORD1R/C/S
    std::int64_t rid = 0;
    std::int64_t grids[3] = {0, 0, 0};
    Vec3 a{}, b{}, c{};
  };
  struct Property;
  struct Conm2 {
    std::int64_t id, grid, cid;
    double mass;
    Vec3 offset;
    double inertia[6];  // I11 I21 I22 I31 I32 I33
  };
  struct Conm1 {
    std::int64_t id, grid;
    double m11, m22, m33;
  };

  void keep_element(std::string_view name, const EntryFields& fields);
  void keep_property(std::string_view name, const EntryFields& fields);
  void keep_beam(const EntryFields& fields, Property* property);
  // Something not counted, for count entries; example names what it
  // concerns, one of the first few kept.
  void say(const std::string& what, std::uint64_t count = 1,
           const std::string& example = {});

  Blocks<Grid> grids_;
  std::int32_t grdset_cp_ = -1;
  // Elements one after another: a word of kind and flags, the property
  // (or the material of a CONROD), the corner grid points, then what the
  // element itself gives (corner thicknesses, a CONROD's area and NSM).
  // An element lies in one block; a block's unused end is zero words.
  Blocks<std::uint32_t> elements_;
  std::map<std::int64_t, Cord> cords_;
  std::map<std::int64_t, Property> properties_;
  std::map<std::int64_t, std::optional<double>> densities_;  // RHO, blank nothing
  std::map<std::int64_t, double> pmass_;
  std::vector<Conm2> conm2s_;
  Blocks<std::uint32_t> rigid_grids_;  // every grid point an RBE2 names
  std::vector<Conm1> conm1s_;
  std::vector<std::pair<std::int64_t, double>> cmass1_;  // PMASS ID, count
  double cmass2_ = 0;
  std::uint64_t cmass2_count_ = 0;
  std::optional<double> wtmass_;
  std::map<std::string, Uncounted> uncounted_;
};

}  // namespace torvex::mass

#endif  // TORVEX_MASS_MASS_MODEL_H_
