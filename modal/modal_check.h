// The modal-run checks: whether a deck that will run gives a modal
// frequency response or transient answer worth having. Per subcase, the
// modes against the excitation, the rigid-body mode of the point mass,
// the damping table, the load tables at the excitation frequencies, and
// the time step and duration against the modes and the load.
//
// The model checks' reading hands over the case control and the few
// entries read here (an EntryObserver); the checks run once the deck has
// been read, and their findings go out as model findings.
#ifndef TORVEX_MODAL_MODAL_CHECK_H_
#define TORVEX_MODAL_MODAL_CHECK_H_

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checker/findings.h"
#include "checker/profiles.h"
#include "modal/case_control.h"
#include "modal/evaluation.h"
#include "model/entry_observer.h"
#include "model/id_set.h"
#include "model/model_check.h"

namespace torvex::modal {

/// The rules of thumb, each an option of the command line.
struct Thresholds {
  /// Modes wanted up to this many times the highest excitation frequency
  /// (--modes-factor).
  double modes_factor = 2;
  /// Excitation frequencies wanted in each resonance's half-power band
  /// (--band-points).
  double band_points = 3;
  /// Time steps wanted per period of the highest mode (--steps-per-period).
  double steps_per_period = 10;
  /// The most modal damping that is plausible, as a fraction of critical
  /// (--max-damping; 0.2: G 0.4, Q 2.5).
  double max_damping = 0.2;
};

class ModalCheck final : public model::EntryObserver {
 public:
  ModalCheck(Profile profile, const Thresholds& thresholds);

  std::span<const std::string_view> observed_entries() const override;
  void control_line(std::string_view line, bool case_control,
                    model::PlaceSource& at) override;
  void entry(std::string_view name, std::span<const model::FieldValue> fields,
             const Place& at) override;
  void deck_read_once(bool once) override { read_once_ = once; }
  bool end_first_reading() override;
  void start_second_reading() override { second_reading_ = true; }
  std::uint64_t finish(model::FindingSink& sink) override;

  /// The figures of each modal subcase checked, once finish() has run.
  const std::vector<SubcaseFigures>& figures() const { return figures_; }

 private:
  struct Eigen {
    bool eigr = false;
    std::optional<double> v1, v2;
    std::optional<std::int64_t> nd;
    Place at;
  };
  struct Freq {
    std::string name;
    FreqForm form;
    FreqRange range;
    std::vector<std::string> fields;
    Place at;
  };
  struct Damping {
    DampingTable table;
    Place at;
  };
  struct Table {
    std::int64_t id = 0;
    std::string name;
    LoadTable table;
    Place at;
  };
  struct DynamicLoad {
    std::string name;
    std::int64_t excite = 0;
    std::string delay;
    std::vector<std::string> fields;
    Place at;
  };
  struct Dload {
    std::vector<std::int64_t> loads;
    Place at;
  };
  struct Tstep {
    // N, DT of each line.
    std::vector<std::pair<std::int64_t, double>> steps;
    Place at;
  };
  struct Conm2 {
    std::int64_t id = 0, node = 0;
    Place at;
  };
  // Components as bits: component c is bit c - 1.
  using Components = unsigned;
  // A FORCE, MOMENT or DAREA: the node and the components it drives.
  struct Drive {
    std::string name;
    std::int64_t node = 0;
    Components components = 0;
    bool directions_known = true;  // false in a coordinate system of its own
    Place at;
  };
  // Components that an SPC or SPC1 holds at the grid points first to
  // last (one point: first = last). A deck may hold millions: each is
  // kept in 32 bytes, its file by its place in files_.
  struct Constraint {
    std::int64_t first = 0, last = 0;
    LineNumber line = 0;
    std::uint32_t file = 0;
    std::uint16_t components = 0;
    bool spc1 = false;
    const char* name() const { return spc1 ? "SPC1" : "SPC"; }
  };
  Constraint constraint(bool spc1, std::int64_t first, std::int64_t last,
                        Components components, const Place& at);
  Place place_of(const Constraint& constraint) const {
    return {files_[constraint.file], constraint.line};
  }
  // Components that a rigid element or an MPC makes dependent at a node.
  struct Held {
    std::string_view name;  // the entry's, as the table spells it
    std::int64_t id = 0;    // the element's, or the MPC's set
    std::int64_t node = 0;
    Components components = 0;
    Place at;
  };
  // Components per grid point, each component a compressed set of IDs:
  // memory goes with the distinct IDs, not with the lines that name them.
  using ComponentSets = std::array<model::IdSet, 6>;
  // An MPC set's dependent points, and those made dependent twice in it.
  struct MpcSet {
    ComponentSets dependent, twice;
  };

  // One subcase's checks.
  struct Context;
  void check_subcase(const Subcase& subcase, bool frequency_response);
  void check_modes(Context& context);
  void check_rigid_mode(Context& context);
  void check_damping(Context& context);
  void check_load_tables(Context& context);
  void check_time_step(Context& context);
  void check_point_mass(Context& context);
  void check_exclusive_sets(Context& context);
  // Degrees of freedom that two rigid elements make dependent: found once,
  // for every subcase.
  void check_rigid_elements();
  // The dependents of a subcase: the rigid elements' and its MPC set's.
  std::vector<const Held*> dependents_of(const Context& context) const;
  void check_resolution(Context& context, const DampingTable* damping,
                        std::int64_t damping_id);

  // The point mass of a subcase: a CONM2 on a node that the selected
  // dynamic loads drive and an RBE2 links; null when there is none. drives
  // gets the loads on its node.
  const Conm2* point_mass(const Context& context,
                          std::vector<const Drive*>* drives = nullptr) const;
  // The constraints of an SPC set, SPCADD sets followed: those kept
  // (lines), and the grid points held per component (sets).
  std::vector<const Constraint*> constraints_of(std::int64_t set) const;
  void held_of(std::int64_t set, ComponentSets* held) const;
  // The dependent grid points of a subcase's MPC sets per component
  // (twice: those that two of its MPCs make dependent).
  void mpc_dependents_of(const Context& context, ComponentSets* dependent,
                         ComponentSets* twice) const;
  // The components of a node in sets.
  static Components components_in(const ComponentSets& sets, std::int64_t node);
  // The grid points whose findings need the lines that name them (a
  // superset): degrees of freedom in two exclusive sets, and the point
  // mass's constraints and dependents.
  void find_wanted(const std::vector<Subcase>& modal);
  std::vector<Subcase> modal_subcases() const;
  // Whether a record on first to last is kept: in the first reading while
  // they are few or the deck is read once; in the second, on grid points
  // wanted.
  bool keep_record(std::int64_t first, std::int64_t last);

  // The excitation frequencies of a FREQ set, with FREQ1 and FREQ2
  // spelled out (past a bound, their first and last steps: *capped).
  std::vector<double> frequencies_of(std::int64_t set, bool* capped) const;
  // The dynamic load entries a DLOAD set ID selects.
  std::vector<const DynamicLoad*> loads_of(std::int64_t set) const;

  void report(Severity severity, std::string_view code, const Place& at,
              std::string_view entry, std::string message, std::int64_t id = 0,
              bool has_id = false);

  Profile profile_;
  Thresholds thresholds_;
  CaseControl case_control_;
  CaseControl without_cend_;  // the lines before CEND, for a deck without it
  bool seen_cend_ = false;
  std::map<std::int64_t, Eigen> eigen_;
  std::map<std::int64_t, std::vector<Freq>> freqs_;
  std::map<std::int64_t, Damping> damping_;
  std::map<std::int64_t, Table> tables_;
  std::map<std::int64_t, std::vector<DynamicLoad>> dynamic_loads_;
  std::map<std::int64_t, Dload> dloads_;
  std::map<std::int64_t, Tstep> tsteps_;
  std::map<std::int64_t, std::vector<Drive>> drives_;  // by load set
  // What rigid elements, MPCs and constraints hold, as sets of grid
  // points per component, kept whatever the model's size: the rules are
  // judged on them. RBE2 GM, RBE3 UM, RBAR and RROD CMA/CMB (twice: two
  // of them), MPCs' first points by MPC set, constraints by SPC set; the
  // RBE2s' GN by CM, and every point an RBE2 names.
  ComponentSets rigid_, rigid_twice_;
  std::map<std::int64_t, MpcSet> mpc_sets_;
  std::map<std::int64_t, ComponentSets> spc_sets_;
  ComponentSets rbe2_independent_;
  model::IdSet linked_;
  // The lines that name them, for the findings' messages: records of the
  // constraints (by SPC set) and the dependents (RBE2 GM, RBE3 UM, RBAR
  // and RROD CMA/CMB, MPC's first point with its set as id). The first
  // reading keeps them up to kKeptRecords, or all of a deck read once;
  // past that, the deck is read a second time for those on the grid
  // points wanted_ holds.
  static constexpr std::size_t kKeptRecords = 250000;
  std::map<std::int64_t, std::deque<Constraint>> constraints_;  // by SPC set
  std::vector<std::string_view> files_;  // the files constraints stand in
  std::vector<Held> dependents_;
  std::size_t kept_records_ = 0;
  bool records_dropped_ = false;
  bool read_once_ = false;
  bool second_reading_ = false;
  // Records were dropped and the deck was not read again.
  bool records_missing_ = false;
  model::IdSet wanted_;
  bool wanted_found_ = false;
  std::map<std::int64_t, std::vector<std::int64_t>> spcadds_;
  std::map<std::int64_t, std::vector<std::int64_t>> mpcadds_;
  std::vector<Conm2> conm2s_;
  bool bulk_damping_ = false;   // PARAM,G, PARAM,KDAMP, a material's GE
  bool older_dialect_ = false;  // an APP statement: nothing is judged

  model::FindingSink* sink_ = nullptr;
  std::uint64_t errors_and_warnings_ = 0;
  std::vector<SubcaseFigures> figures_;
};

}  // namespace torvex::modal

#endif  // TORVEX_MODAL_MODAL_CHECK_H_
