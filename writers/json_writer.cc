#include "writers/json_writer.h"

#include "console/numbers.h"

namespace torvex {

const char* JsonWriter::severity_name(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      break;
  }
  return "error";
}

void JsonWriter::add_values(JsonLine& object, const PointMassNode& f) {
  object.text("kind", "point_mass").text("card", "CONM2").integer("node", f.node);
  object.text("node_text", f.node_text);
}

void JsonWriter::add_values(JsonLine& object, const LoadComponents& f) {
  object.text("kind", "load").text("card", "FORCE");
  object.text("x", f.x).text("y", f.y).text("z", f.z);
}

void JsonWriter::add_values(JsonLine& object, const MassNodeLink& f) {
  object.text("kind", "link").text("card", "RBE2");
  object.integer("independent", f.independent).integer("dependent", f.dependent);
  object.integer("components", f.components);
  object.text("independent_text", f.independent_text);
  object.text("dependent_text", f.dependent_text);
  object.text("components_text", f.components_text);
  if (f.components >= 1 && f.components <= 3) {
    object.text("direction", std::string_view("xyz").substr(f.components - 1, 1));
  } else {
    object.null("direction");
  }
}

void JsonWriter::add_values(JsonLine& object, const Constraint& f) {
  object.text("kind", "constraint").text("card", "SPC");
  object.integer("node", f.node).integer("components", f.components);
  object.boolean("mass_node", f.mass_node);
}

void JsonWriter::add_values(JsonLine& object, const Eigenvalues& f) {
  object.text("kind", "eigenvalues").text("card", "EIGRL");
  object.integer("eigenvalues", integer_of(f.count_text));
  object.text("eigenvalues_text", f.count_text);
}

void JsonWriter::add_values(JsonLine& object, const TimeStep& f) {
  object.text("kind", "time_step").text("card", "TSTEP");
  object.integer("samples", f.samples).text("samples_text", f.samples_text);
  object.real("time_step", f.time_step);
  object.real("sample_rate", 1.0 / f.time_step);
  object.real("duration", static_cast<double>(f.samples) * f.time_step);
}

void JsonWriter::add_values(JsonLine& object, const MissingKeyword& f) {
  object.text("kind", "missing_keyword").text("keyword", f.keyword);
}

void JsonWriter::add_values(JsonLine& object, const GravityLoad& f) {
  object.text("kind", "gravity_load").text("keyword", f.keyword);
}

void JsonWriter::add_values(JsonLine& object, const MassNodeUnconstrained& f) {
  object.text("kind", "mass_node_unconstrained").integer("mass_node", f.mass_node);
}

void JsonWriter::add_values(JsonLine& object, const IncludeFailure& f) {
  object.text("kind", "include").text("include", f.name).text("reason", f.reason);
}

void JsonWriter::add_values(JsonLine& object, const UnresolvedReference& f) {
  object.text("kind", "reference").text("from", f.from);
  if (f.field.empty()) {
    object.null("field");
  } else {
    object.text("field", f.field);
  }
  object.integer("id", f.id).texts("wants", f.wants);
}

void JsonWriter::add_values(JsonLine& object, const ModelFinding& f) const {
  object.text("kind", f.kind);
  auto text_or_null = [&](const char* key, std::string_view value) {
    if (value.empty()) {
      object.null(key);
    } else {
      object.text(key, value);
    }
  };
  text_or_null("entry", f.entry);
  text_or_null("field", f.field);
  text_or_null("value", f.value);
  if (f.has_id) {
    object.integer("id", f.id);
  } else {
    object.null("id");
  }
  if (f.first.line > 0) {
    object
        .text("first_file",
              f.first.file.empty() ? std::string_view(deck_name_) : f.first.file)
        .integer("first_line", f.first.line);
  }
}

void JsonWriter::write_summary(const CheckState& state, bool read_whole, bool report,
                               std::span<const SubcaseFigures> subcases,
                               std::string_view mass) {
  text_.clear();
  JsonLine object(&text_);
  object.text("file", deck_name_).text("kind", "summary");
  if (report) {
    object.text("profile", state.transient() ? "transient" : "frf");
    object.integer("mass_node", state.mass_node);
  } else {
    object.null("profile");
    object.null("mass_node");
  }
  object.integer("errors", counts_[static_cast<int>(Severity::kError)]);
  object.integer("warnings", counts_[static_cast<int>(Severity::kWarning)]);
  object.integer("notes", counts_[static_cast<int>(Severity::kNote)]);
  object.boolean("read_whole", read_whole);
  if (!subcases.empty()) {
    std::string list = "[";
    for (const SubcaseFigures& f : subcases) {
      if (list.size() > 1) list += ", ";
      std::string item;
      JsonLine figures(&item);
      figures.integer("subcase", f.subcase)
          .text("run", f.frequency_response ? "frf" : "transient");
      auto figure = [&](const char* key, bool has, double value) {
        if (has) {
          figures.real(key, value);
        } else {
          figures.null(key);
        }
      };
      figure("highest_frequency", f.has_highest_frequency, f.highest_frequency);
      figure("v1", f.has_v1, f.v1);
      figure("v2", f.has_v2, f.v2);
      figure("damping_low", f.has_damping, f.damping_low);
      figure("damping_high", f.has_damping, f.damping_high);
      figure("time_step", f.has_time_step, f.time_step);
      figure("duration", f.has_time_step, f.duration);
      figures.finish();
      item.pop_back();  // the line end: the object goes inside this line
      list += item;
    }
    list += ']';
    object.raw("subcases", list);
  }
  if (!mass.empty()) object.raw("mass", mass);
  object.finish();
  out_.put(text_);
}

}  // namespace torvex
