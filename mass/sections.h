// The cross-section areas of the beam library's section types, from the
// dimensions of a PBARL or PBEAML entry.
#ifndef TORVEX_MASS_SECTIONS_H_
#define TORVEX_MASS_SECTIONS_H_

#include <optional>
#include <span>
#include <string_view>

namespace torvex::mass {

/// How many dimensions a section type takes; 0 for a type not handled.
int section_dimensions(std::string_view type);

/// The area of a section of the type from its dimensions (as many as
/// section_dimensions() says); nothing for a type not handled.
std::optional<double> section_area(std::string_view type, std::span<const double> dim);

}  // namespace torvex::mass

#endif  // TORVEX_MASS_SECTIONS_H_
