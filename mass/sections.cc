#include "mass/sections.h"

#include <numbers>

namespace torvex::mass {
namespace {

struct Section {
  std::string_view type;
  int dimensions;
};

// The types handled: solid and hollow round and rectangular sections, and
// the open sections whose walls the dimensions give plainly.
constexpr Section kSections[] = {{"ROD", 1}, {"TUBE", 2}, {"TUBE2", 2}, {"BAR", 2},
                                 {"BOX", 4}, {"I", 6},    {"T", 4},     {"CHAN", 4}};

}  // namespace

int section_dimensions(std::string_view type) {
  for (const Section& section : kSections) {
    if (section.type == type) return section.dimensions;
  }
  return 0;
}

std::optional<double> section_area(std::string_view type, std::span<const double> d) {
  const int count = section_dimensions(type);
  if (count == 0 || d.size() < static_cast<std::size_t>(count)) return std::nullopt;
  constexpr double pi = std::numbers::pi;
  if (type == "ROD") return pi * d[0] * d[0];                   // radius
  if (type == "TUBE") return pi * (d[0] * d[0] - d[1] * d[1]);  // outer, inner radius
  // Outer radius and wall thickness.
  if (type == "TUBE2") return pi * (d[0] * d[0] - (d[0] - d[1]) * (d[0] - d[1]));
  if (type == "BAR") return d[0] * d[1];  // width, height
  // Outer width and height; the walls across the width (top and bottom)
  // DIM3 thick, those along the height DIM4.
  if (type == "BOX") return d[0] * d[1] - (d[0] - 2 * d[3]) * (d[1] - 2 * d[2]);
  // Height; widths of the two flanges; web thickness; flange thicknesses.
  if (type == "I") return d[1] * d[4] + d[2] * d[5] + (d[0] - d[4] - d[5]) * d[3];
  // Flange width, height, flange thickness, web thickness.
  if (type == "T") return d[0] * d[2] + (d[1] - d[2]) * d[3];
  // Flange width, height, web thickness, flange thickness.
  return 2 * d[0] * d[3] + (d[1] - 2 * d[3]) * d[2];  // CHAN
}

}  // namespace torvex::mass
