#include "writers/mass_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "rules/rules.h"
#include "writers/json_line.h"

namespace torvex {
namespace {

std::string figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6E", value);
  return text;
}

// A number as JSON holds it: the shortest decimal that reads back as the
// same double; null when it is not finite.
std::string json_number(double value) {
  if (!std::isfinite(value)) return "null";
  char digits[40];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

const char* severity_word(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      break;
  }
  return "note";
}

}  // namespace

std::string_view mass_code(const mass::MassFinding& f) {
  const rules::Rule* rule = rules::find_by_kind(f.kind);
  return rule != nullptr ? rule->code : std::string_view();
}

void write_mass_text(Output& out, const mass::MassProperties& p,
                     std::span<const mass::MassFinding> findings) {
  const double w = p.wtmass;
  std::string text = "\n Mass properties (basic coordinate system";
  text += p.wtmass_given ? ", masses times PARAM,WTMASS " + figure(w) + "):\n" : "):\n";
  text += "   total mass          " + figure(w * p.mass) + "\n";
  if (p.wtmass_given) text += "   without WTMASS      " + figure(p.mass) + "\n";
  text += "   centre of gravity   " + figure(p.centre[0]) + " " + figure(p.centre[1]) +
          " " + figure(p.centre[2]) + "\n";
  const char* rows[3] = {"   inertia about it    ", "                       ",
                         "                       "};
  for (std::size_t r = 0; r < 3; ++r) {
    text += rows[r];
    for (std::size_t c = 0; c < 3; ++c) {
      text += figure(w * p.inertia[r][c]);
      text += c < 2 ? " " : "\n";
    }
  }
  text += "   principal inertias  " + figure(w * p.principal[0]) + " " +
          figure(w * p.principal[1]) + " " + figure(w * p.principal[2]) + "\n";
  for (std::size_t i = 0; i < mass::kFamilies; ++i) {
    const mass::FamilyMass& f = p.families[i];
    if (f.count == 0) continue;
    std::string name(mass::family_name(static_cast<mass::Family>(i)));
    name.resize(20, ' ');
    text += "   " + name + figure(w * f.mass) + " (" + std::to_string(f.count) +
            (f.count == 1 ? " element)\n" : " elements)\n");
  }
  if (p.scalar.count > 0) {
    text += "   scalar masses       " + figure(w * p.scalar.mass) + " (" +
            std::to_string(p.scalar.count) +
            " CMASS1, CMASS2; in one component each, not in the total)\n";
  }
  if (p.has_point_mass) {
    text += "   point mass          " + figure(w * p.point_mass) + " (CONM2 " +
            std::to_string(p.point_mass_element) + " at grid point " +
            std::to_string(p.point_mass_grid) +
            (p.point_mass_linked ? ")\n" : "; no RBE2 links it: not judged)\n");
    text += "   the rest            " + figure(w * p.rest) + "\n";
  }
  for (const mass::MassFinding& f : findings) {
    text += "   ";
    text += severity_word(f.level);
    text += ": " + f.message + " [" + std::string(mass_code(f)) + "]\n";
  }
  out.put(text);
}

std::string mass_json(const mass::MassProperties& p) {
  std::string text;
  JsonLine object(&text);
  const double w = p.wtmass;
  object.real("total", w * p.mass);
  if (p.wtmass_given) {
    object.real("wtmass", w);
  } else {
    object.null("wtmass");
  }
  object.real("unscaled_total", p.mass);
  std::string centre = "[";
  for (std::size_t i = 0; i < 3; ++i) {
    centre += json_number(p.centre[i]);
    centre += i < 2 ? ", " : "]";
  }
  object.raw("centre_of_gravity", centre);
  std::string inertia = "[";
  for (std::size_t r = 0; r < 3; ++r) {
    inertia += "[";
    for (std::size_t c = 0; c < 3; ++c) {
      inertia += json_number(w * p.inertia[r][c]);
      inertia += c < 2 ? ", " : "]";
    }
    inertia += r < 2 ? ", " : "]";
  }
  object.raw("inertia", inertia);
  std::string principal = "[";
  for (std::size_t i = 0; i < 3; ++i) {
    principal += json_number(w * p.principal[i]);
    principal += i < 2 ? ", " : "]";
  }
  object.raw("principal_inertias", principal);
  std::string families = "{";
  for (std::size_t i = 0; i < mass::kFamilies; ++i) {
    std::string item;
    JsonLine one(&item);
    one.real("mass", w * p.families[i].mass)
        .integer("elements", static_cast<std::int64_t>(p.families[i].count));
    one.finish();
    item.pop_back();
    if (families.size() > 1) families += ", ";
    append_json_string(&families, mass::family_key(static_cast<mass::Family>(i)));
    families += ": " + item;
  }
  families += "}";
  object.raw("families", families);
  object.real("scalar_mass", w * p.scalar.mass)
      .integer("scalar_elements", static_cast<std::int64_t>(p.scalar.count));
  if (p.has_point_mass) {
    object.integer("point_mass_element", p.point_mass_element)
        .integer("point_mass_grid", p.point_mass_grid)
        .boolean("point_mass_linked", p.point_mass_linked)
        .real("point_mass", w * p.point_mass)
        .real("rest", w * p.rest);
  } else {
    object.null("point_mass_element")
        .null("point_mass_grid")
        .boolean("point_mass_linked", false)
        .null("point_mass")
        .real("rest", w * p.rest);
  }
  std::uint64_t uncounted = 0;
  for (const mass::Uncounted& u : p.uncounted) uncounted += u.count;
  object.integer("uncounted_entries", static_cast<std::int64_t>(uncounted));
  object.finish();
  text.pop_back();
  return text;
}

std::string mass_json_line(std::string_view deck, const mass::MassProperties& p,
                           std::span<const mass::MassFinding> findings) {
  std::string text;
  JsonLine object(&text);
  object.text("file", deck).text("kind", "mass_properties");
  object.raw("mass", mass_json(p));
  std::string list = "[";
  for (const mass::MassFinding& f : findings) {
    std::string item;
    JsonLine one(&item);
    if (f.at.line > 0) {
      if (!f.at.file.empty()) one.text("file", f.at.file);
      one.integer("line", f.at.line);
    } else {
      one.null("line");
    }
    one.text("severity", severity_word(f.level))
        .text("code", mass_code(f))
        .text("kind", f.kind)
        .text("message", f.message);
    one.finish();
    item.pop_back();
    if (list.size() > 1) list += ", ";
    list += item;
  }
  list += "]";
  object.raw("findings", list);
  object.finish();
  return text;
}

}  // namespace torvex
