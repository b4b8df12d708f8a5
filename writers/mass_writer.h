// The mass properties written out: a text section, and a JSON object for
// the deck's summary line.
#ifndef TORVEX_WRITERS_MASS_WRITER_H_
#define TORVEX_WRITERS_MASS_WRITER_H_

#include <span>
#include <string>
#include <string_view>

#include "console/output.h"
#include "mass/mass_check.h"

namespace torvex {

/// The rule code of a mass finding, by its kind ("" for a kind that
/// the catalogue lacks, which the tests catch).
std::string_view mass_code(const mass::MassFinding& finding);

/// The text section: figures scaled by WTMASS (the total mass unscaled
/// too), the mass by family, the point mass apart, then each finding as
/// "severity: message [CODE]".
void write_mass_text(Output& out, const mass::MassProperties& properties,
                     std::span<const mass::MassFinding> findings);

/// The figures as one JSON object (no line end), for the "mass" member of
/// the summary.
std::string mass_json(const mass::MassProperties& properties);

/// The line of --mass in the JSON format: the deck, its figures ("mass")
/// and its findings.
std::string mass_json_line(std::string_view deck, const mass::MassProperties& properties,
                           std::span<const mass::MassFinding> findings);

}  // namespace torvex

#endif  // TORVEX_WRITERS_MASS_WRITER_H_
