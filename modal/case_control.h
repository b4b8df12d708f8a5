// The case control as the modal checks read it: the subcases and the set
// each selects (METHOD, FREQUENCY, SDAMPING, DLOAD, SPC, TSTEP, MPC), and the
// damping parameters given there (PARAM,G, KDAMP, ALPHA1 and ALPHA2).
#ifndef TORVEX_MODAL_CASE_CONTROL_H_
#define TORVEX_MODAL_CASE_CONTROL_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/place.h"

namespace torvex::modal {

/// The selections the modal checks follow.
enum Selection : int {
  kMethod,
  kFrequency,
  kSdamping,
  kDload,
  kSpc,
  kTstep,
  kMpc,
  kSelections
};

/// A set selected by a command: its ID and the command's line.
struct Selected {
  std::int64_t id = 0;
  Place at;
};

/// One subcase, or the commands above the first SUBCASE (number 0).
struct Subcase {
  std::int64_t number = 0;
  Place at;  // the SUBCASE line
  std::array<std::optional<Selected>, kSelections> selects;
  /// PARAM,G, ALPHA1 or ALPHA2 with a value other than 0, or PARAM,KDAMP,
  /// given here.
  bool damping_parameter = false;
};

/// Reads case control lines one by one.
class CaseControl {
 public:
  /// A line of the case control; place gives its place when asked.
  template <class PlaceOf>
  void read(std::string_view line, PlaceOf&& place) {
    Place at;
    const Command command = command_of(line);
    if (command.kind == Command::kNone) return;
    at = place();
    apply(command, at);
  }

  /// The subcases with the defaults above the first SUBCASE applied; the
  /// defaults alone when there is no SUBCASE.
  std::vector<Subcase> subcases() const;

 private:
  struct Command {
    enum Kind { kNone, kSubcase, kSelect, kParameter } kind = kNone;
    int selection = 0;
    std::int64_t value = 0;
  };
  Command command_of(std::string_view line);
  void apply(const Command& command, const Place& at);

  Subcase defaults_;
  std::vector<Subcase> subcases_;
  bool continued_ = false;  // the line before ended with a comma (a SET list)
};

}  // namespace torvex::modal

#endif  // TORVEX_MODAL_CASE_CONTROL_H_
