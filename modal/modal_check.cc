#include "modal/modal_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "checker/bulk_fields.h"
#include "model/field_forms.h"

namespace torvex::modal {
namespace {

constexpr std::string_view kObserved[] = {
    "EIGRL",   "EIGR",    "FREQ",    "FREQ1",   "FREQ2",   "FREQ3",  "FREQ4",  "FREQ5",
    "TABDMP1", "TABLED1", "TABLED2", "TABLED3", "TABLED4", "RLOAD1", "RLOAD2", "TLOAD1",
    "TLOAD2",  "DLOAD",   "TSTEP",   "PARAM",   "MAT1",    "MAT2",   "MAT8",   "MAT9",
    "CONM2",   "RBE2",    "FORCE",   "MOMENT",  "DAREA",   "SPC",    "SPC1",   "SPCADD",
    "RBE3",    "MPC",     "MPCADD",  "RBAR",    "RROD",    "PELAS",  "PCOMP",  "PCOMPG",
    "PBUSH",   "CDAMP1",  "CDAMP2",  "CDAMP3",  "CDAMP4",  "CDAMP5", "CVISC"};

// Excitation frequencies spelled out per set, at most: a FREQ1 of a
// million steps is checked at its first ones and its last.
constexpr std::size_t kMostFrequencies = 100000;

// An entry's name of at most 8 bytes packed into a number, one byte each;
// 0 for a longer one.
constexpr std::uint64_t key_of(std::string_view name) {
  if (name.size() > 8) return 0;
  std::uint64_t key = 0;
  for (char c : name) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

// The key of a name the code compares with, made as the program is
// built (not computed again at each comparison).
consteval std::uint64_t known(std::string_view name) { return key_of(name); }

std::string_view field_at(std::span<const std::string> fields, std::size_t number) {
  return number >= 1 && number <= fields.size() ? std::string_view(fields[number - 1])
                                                : std::string_view();
}

std::optional<std::int64_t> integer_at(std::span<const std::string> fields,
                                       std::size_t number) {
  // In one pass for a sign and digits (grid points, IDs).
  const model::FieldValue field = model::scan_field(field_at(fields, number));
  if (field.form != model::Form::kInteger) return std::nullopt;
  return field.integer;
}

std::optional<double> real_at(std::span<const std::string> fields, std::size_t number) {
  return number_of(field_at(fields, number));
}

// A number as messages show it: 6 significant digits, no trailing zeros.
std::string shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string subcase_words(std::int64_t number) {
  return number == 0 ? std::string("the case control")
                     : "subcase " + std::to_string(number);
}

// Component numbers (123, 0) of field number of an entry's fields as
// bits: component c is bit c - 1.
unsigned components_at(std::span<const model::FieldValue> fields, std::size_t number) {
  if (number < 1 || number > fields.size()) return 0;
  unsigned bits = 0;
  for (char c : fields[number - 1].text) {
    if (c >= '1' && c <= '6') bits |= 1u << (c - '1');
  }
  return bits;
}

std::string components_text(unsigned bits) {
  std::string text;
  for (int c = 0; c < 6; ++c) {
    if (bits >> c & 1) text += static_cast<char>('1' + c);
  }
  return text;
}

std::string upper_word(std::string_view text) {
  std::string word(model::trimmed(text));
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

// Whether text, without the blanks around it, is word (in capitals) in
// any case; no string is made: it is asked of every field of a rigid
// element.
bool is_word(std::string_view text, std::string_view word) {
  text = model::trimmed(text);
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

// The same of an entry's fields as the model checks hand them over: an
// integer as the reading found it, not read again.
std::string_view field_at(std::span<const model::FieldValue> fields, std::size_t number) {
  return number >= 1 && number <= fields.size() ? fields[number - 1].text
                                                : std::string_view();
}

std::optional<std::int64_t> integer_at(std::span<const model::FieldValue> fields,
                                       std::size_t number) {
  if (number < 1 || number > fields.size()) return std::nullopt;
  const model::FieldValue& field = fields[number - 1];
  if (field.form != model::Form::kInteger) return std::nullopt;
  return field.integer;
}

std::optional<double> real_at(std::span<const model::FieldValue> fields,
                              std::size_t number) {
  return number_of(field_at(fields, number));
}

// The texts of an entry's fields, for the few entries kept whole.
std::vector<std::string> texts_of(std::span<const model::FieldValue> fields) {
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  for (const model::FieldValue& field : fields) texts.emplace_back(field.text);
  return texts;
}

// Whether field number is the word (in capitals), in any case: only a
// field read as a word is compared.
bool is_word_at(std::span<const model::FieldValue> fields, std::size_t number,
                std::string_view word) {
  return number >= 1 && number <= fields.size() &&
         fields[number - 1].form == model::Form::kWord &&
         is_word(fields[number - 1].text, word);
}

// A start of names, and its key, made as the program is built.
struct Prefix {
  // Not explicit: a literal stands for its prefix.
  consteval Prefix(const char* text_in) : text(text_in), key(key_of(text_in)) {}
  std::string_view text;
  std::uint64_t key;
};

// Whether a name whose key is key starts with prefix: its key's leading
// bytes compared, where it has a key.
bool key_starts_with(std::uint64_t key, std::string_view name, Prefix prefix) {
  if (name.size() > 8) return name.starts_with(prefix.text);
  return name.size() >= prefix.text.size() &&
         key >> (8 * (name.size() - prefix.text.size())) == prefix.key;
}

// A count of steps written as a number (NDF, NF): at least 1, and held to
// what a size can take (the frequencies evaluated are bounded anyway).
std::size_t step_count(double value) {
  if (!(value >= 1)) return 1;
  return value < 1e15 ? static_cast<std::size_t>(value) : std::size_t{1000000000000000};
}

// A grid point's ID as the sets hold it: from 1 to 2^32 - 1 (others are
// no grid points; the model checks say so).
std::optional<std::uint32_t> id_of(std::int64_t id) {
  if (id < 1 || id > std::int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

// Adds the grid points first to last to the sets of each component.
void add_to(std::array<model::IdSet, 6>* sets, std::int64_t first, std::int64_t last,
            unsigned components) {
  if (components == 0 || last < 1 || first > last || first > std::int64_t{UINT32_MAX}) {
    return;
  }
  const auto from = static_cast<std::uint32_t>(std::max<std::int64_t>(first, 1));
  const auto to =
      static_cast<std::uint32_t>(std::min<std::int64_t>(last, std::int64_t{UINT32_MAX}));
  for (std::size_t c = 0; c < 6; ++c) {
    if ((components >> c & 1) == 0) continue;
    if (from == to) {
      (*sets)[c].add(from);
    } else {
      (*sets)[c].add_range(from, to);
    }
  }
}

FreqForm freq_form(std::string_view name) {
  if (name == "FREQ1") return FreqForm::kFreq1;
  if (name == "FREQ2") return FreqForm::kFreq2;
  if (name == "FREQ3") return FreqForm::kFreq3;
  if (name == "FREQ4") return FreqForm::kFreq4;
  if (name == "FREQ5") return FreqForm::kFreq5;
  return FreqForm::kFreq;
}

}  // namespace

struct ModalCheck::Context {
  Context(const Subcase& of, bool frf, std::string words)
      : subcase(of), frequency_response(frf), where(std::move(words)) {}
  const Subcase& subcase;
  bool frequency_response;
  std::string where;  // "subcase 2"
  const Eigen* eigen = nullptr;
  std::int64_t eigen_id = 0;
  std::vector<double> frequencies;  // the excitation, spelled out
  bool frequencies_capped = false;  // only the ends of a longer FREQ1 or FREQ2
  std::optional<double> highest;    // its highest frequency
  SubcaseFigures figures;
};

ModalCheck::ModalCheck(Profile profile, const Thresholds& thresholds)
    : profile_(profile), thresholds_(thresholds) {
  for (std::size_t c = 0; c < 6; ++c) rigid_[c].track_duplicates(&rigid_twice_[c]);
}

std::span<const std::string_view> ModalCheck::observed_entries() const {
  return kObserved;
}

void ModalCheck::control_line(std::string_view line, bool case_control,
                              model::PlaceSource& at) {
  if (!case_control) {
    // An APP statement: an older dialect, whose entries the model checks
    // do not read; judged without them, every subcase would look undamped.
    std::string_view text = model::trimmed(line_content(line));
    const std::size_t word = std::min(text.find_first_of(" \t,"), text.size());
    const std::string first = upper_word(text.substr(0, word));
    if (first == "APP") older_dialect_ = true;
    if (first == "CEND") seen_cend_ = true;
    // Without CEND the solver starts the case control at the first line:
    // kept aside, in case no CEND comes.
    if (!seen_cend_) without_cend_.read(line, [&] { return at.place(); });
    return;
  }
  case_control_.read(line, [&] { return at.place(); });
}

void ModalCheck::entry(std::string_view name, std::span<const model::FieldValue> fields,
                       const Place& at) {
  // Names compared as their bytes packed into a number: observed entries
  // of a mesh (its rigid elements) pass many names before their own.
  const std::uint64_t key = key_of(name);
  // The second reading looks again only at what holds grid points, for
  // the lines of the few that findings name.
  const bool holds = key == known("RBE2") || key == known("RBE3") ||
                     key == known("RBAR") || key == known("RROD") ||
                     key == known("MPC") || key == known("SPC") || key == known("SPC1");
  if (second_reading_ && !holds) return;
  const bool first = !second_reading_;
  const std::int64_t id = integer_at(fields, 1).value_or(0);
  // The rigid elements first: a mesh may have millions.
  if (key == known("RBAR") || key == known("RROD")) {
    // The dependent components: CMA at GA, CMB at GB (RBAR fields 6 and 7,
    // RROD fields 4 and 5).
    const std::size_t cma = key == known("RBAR") ? 6 : 4;
    for (std::size_t end = 0; end < 2; ++end) {
      std::optional<std::int64_t> node = integer_at(fields, 2 + end);
      const unsigned components = components_at(fields, cma + end);
      if (!node || components == 0) continue;
      if (first) add_to(&rigid_, *node, *node, components);
      if (keep_record(*node, *node))
        dependents_.push_back({name, id, *node, components, at});
    }
  } else if (key == known("RBE3")) {
    // After the word UM: pairs of a grid point and its dependent components,
    // up to the word ALPHA (or any other word).
    std::size_t n = 4;
    while (n <= fields.size() && !is_word_at(fields, n, "UM")) ++n;
    for (++n; n <= fields.size(); n += 2) {
      if (fields[n - 1].form == model::Form::kBlank) continue;
      std::optional<std::int64_t> node = integer_at(fields, n);
      if (!node) break;
      const Components components = components_at(fields, n + 1);
      if (first) add_to(&rigid_, *node, *node, components);
      if (keep_record(*node, *node))
        dependents_.push_back({name, id, *node, components, at});
    }
  } else if (key == known("RBE2")) {
    const std::int64_t independent = integer_at(fields, 2).value_or(0);
    const Components components = components_at(fields, 3);
    if (first) {
      add_to(&rbe2_independent_, independent, independent, components);
      if (std::optional<std::uint32_t> node = id_of(independent)) linked_.add(*node);
    }
    for (std::size_t n = 4; n <= fields.size(); ++n) {
      const model::FieldValue& field = fields[n - 1];
      if (field.form == model::Form::kBlank) continue;
      // The grid points end where ALPHA, a real, or a word (THRU) starts.
      if (field.form != model::Form::kInteger) break;
      const std::int64_t node = field.integer;
      if (first) {
        add_to(&rigid_, node, node, components);
        if (std::optional<std::uint32_t> point = id_of(node)) linked_.add(*point);
      }
      if (keep_record(node, node))
        dependents_.push_back({name, id, node, components, at});
    }
  } else if (key == known("EIGRL") || key == known("EIGR")) {
    Eigen& eigen = eigen_[id];
    eigen.eigr = key == known("EIGR");
    eigen.v1 = real_at(fields, eigen.eigr ? 3 : 2);
    eigen.v2 = real_at(fields, eigen.eigr ? 4 : 3);
    eigen.nd = integer_at(fields, eigen.eigr ? 6 : 4);
    eigen.at = at;
  } else if (key_starts_with(key, name, "FREQ")) {
    Freq freq{std::string(name), freq_form(name), {}, texts_of(fields), at};
    freq.range = freq_range(freq.form, freq.fields);
    if (freq.form != FreqForm::kFreq1 && freq.form != FreqForm::kFreq2 &&
        freq.form != FreqForm::kFreq) {
      freq.fields.clear();
    }
    freqs_[id].push_back(std::move(freq));
  } else if (key == known("TABDMP1")) {
    damping_[id] = {damping_table_of(texts_of(fields)), at};
  } else if (key_starts_with(key, name, "TABLED")) {
    tables_[id] = {id, std::string(name), load_table_of(name, texts_of(fields)), at};
  } else if (key == known("RLOAD1") || key == known("RLOAD2") || key == known("TLOAD1") ||
             key == known("TLOAD2")) {
    DynamicLoad load{std::string(name), integer_at(fields, 2).value_or(0),
                     std::string(field_at(fields, 3)), texts_of(fields), at};
    dynamic_loads_[id].push_back(std::move(load));
  } else if (key == known("DLOAD")) {
    Dload& dload = dloads_[id];
    dload.at = at;
    for (std::size_t n = 4; n <= fields.size(); n += 2) {
      if (std::optional<std::int64_t> load = integer_at(fields, n)) {
        dload.loads.push_back(*load);
      }
    }
  } else if (key == known("TSTEP")) {
    Tstep& tstep = tsteps_[id];
    tstep.at = at;
    tstep.steps.clear();
    for (std::size_t n = 2; n <= fields.size(); n += 8) {
      std::optional<double> dt = real_at(fields, n + 1);
      if (!dt) continue;
      tstep.steps.emplace_back(integer_at(fields, n).value_or(1), *dt);
    }
  } else if (key == known("PARAM")) {
    const std::string parameter = upper_word(field_at(fields, 1));
    if (parameter == "KDAMP") bulk_damping_ = true;
    if (parameter == "G" && real_at(fields, 2).value_or(0) != 0) bulk_damping_ = true;
    // Rayleigh damping, in its real or imaginary part.
    if ((parameter == "ALPHA1" || parameter == "ALPHA2") &&
        (real_at(fields, 2).value_or(0) != 0 || real_at(fields, 3).value_or(0) != 0)) {
      bulk_damping_ = true;
    }
  } else if (key_starts_with(key, name, "CDAMP") || key == known("CVISC")) {
    bulk_damping_ = true;  // a damper
  } else if (key == known("PELAS")) {
    if (real_at(fields, 3).value_or(0) != 0 || real_at(fields, 7).value_or(0) != 0)
      bulk_damping_ = true;
  } else if (key == known("PCOMP") || key == known("PCOMPG")) {
    if (real_at(fields, 7).value_or(0) != 0) bulk_damping_ = true;
  } else if (key == known("PBUSH")) {
    // Rows of a flag and six values, one a line: B (viscous) or GE.
    for (std::size_t n = 2; n <= fields.size(); n += 8) {
      const std::string flag = upper_word(field_at(fields, n));
      if (flag != "B" && flag != "GE") continue;
      for (std::size_t v = n + 1; v <= n + 6; ++v) {
        if (real_at(fields, v).value_or(0) != 0) bulk_damping_ = true;
      }
    }
  } else if (key_starts_with(key, name, "MAT")) {
    const std::size_t ge = key == known("MAT1")   ? 8
                           : key == known("MAT2") ? 13
                           : key == known("MAT8") ? 17
                                                  : 30;
    if (real_at(fields, ge).value_or(0) != 0) bulk_damping_ = true;
  } else if (key == known("CONM2")) {
    conm2s_.push_back({id, integer_at(fields, 2).value_or(0), at});
  } else if (key == known("FORCE") || key == known("MOMENT")) {
    // A direction N1, N2, N3 other than 0 drives that component (4 to 6
    // for a moment), in the basic system when CID is 0 or blank.
    std::optional<std::int64_t> node = integer_at(fields, 2);
    if (!node) return;
    Drive drive{std::string(name), *node, 0, true, at};
    drive.directions_known = integer_at(fields, 3).value_or(0) == 0;
    const bool scaled = real_at(fields, 4).value_or(0) != 0;
    for (std::size_t i = 0; i < 3; ++i) {
      if (scaled && real_at(fields, 5 + i).value_or(0) != 0)
        drive.components |= 1u << (i + (key == known("MOMENT") ? 3 : 0));
    }
    drives_[id].push_back(std::move(drive));
  } else if (key == known("DAREA")) {
    for (std::size_t n = 2; n <= fields.size(); n += 3) {
      std::optional<std::int64_t> node = integer_at(fields, n);
      if (!node) continue;
      Drive drive{std::string(name), *node, 0, true, at};
      if (real_at(fields, n + 2).value_or(0) != 0)
        drive.components = components_at(fields, n + 1);
      drives_[id].push_back(std::move(drive));
    }
  } else if (key == known("SPC")) {
    for (std::size_t n = 2; n <= fields.size(); n += 3) {
      std::optional<std::int64_t> node = integer_at(fields, n);
      if (!node) continue;
      const Components components = components_at(fields, n + 1);
      if (first) add_to(&spc_sets_[id], *node, *node, components);
      if (keep_record(*node, *node))
        constraints_[id].push_back(constraint(false, *node, *node, components, at));
    }
  } else if (key == known("SPC1")) {
    // Grid points one by one, or FIRST THRU LAST: each kept as a range.
    const unsigned components = components_at(fields, 2);
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (std::size_t n = 3; n <= fields.size(); ++n) {
      if (is_word_at(fields, n, "THRU") && !ranges.empty()) {
        std::optional<std::int64_t> last = integer_at(fields, n + 1);
        if (!last) break;
        ranges.back().second = *last;
        ++n;
        continue;
      }
      if (std::optional<std::int64_t> point = integer_at(fields, n))
        ranges.emplace_back(*point, *point);
    }
    // Ranges first, then single points, as the lines were kept before.
    std::stable_partition(ranges.begin(), ranges.end(),
                          [](const auto& range) { return range.first != range.second; });
    for (const auto& [from, to] : ranges) {
      if (first) add_to(&spc_sets_[id], from, to, components);
      if (keep_record(from, to))
        constraints_[id].push_back(constraint(true, from, to, components, at));
    }
  } else if (key == known("SPCADD")) {
    for (std::size_t n = 2; n <= fields.size(); ++n) {
      if (std::optional<std::int64_t> set = integer_at(fields, n))
        spcadds_[id].push_back(*set);
    }
  } else if (key == known("MPCADD")) {
    for (std::size_t n = 2; n <= fields.size(); ++n) {
      if (std::optional<std::int64_t> set = integer_at(fields, n))
        mpcadds_[id].push_back(*set);
    }
  } else if (key == known("MPC")) {
    // The first point of an MPC is the dependent one.
    std::optional<std::int64_t> node = integer_at(fields, 2);
    if (!node) return;
    const Components components = components_at(fields, 3);
    if (first) {
      auto [found, made] = mpc_sets_.try_emplace(id);
      MpcSet& set = found->second;
      if (made) {
        for (std::size_t c = 0; c < 6; ++c)
          set.dependent[c].track_duplicates(&set.twice[c]);
      }
      add_to(&set.dependent, *node, *node, components);
    }
    if (keep_record(*node, *node))
      dependents_.push_back({name, id, *node, components, at});
  }
}

void ModalCheck::report(Severity severity, std::string_view code, const Place& at,
                        std::string_view entry, std::string message, std::int64_t id,
                        bool has_id) {
  ModelFinding finding;
  finding.level = severity;
  finding.code = code;
  const rules::Rule* rule = rules::find(code);
  if (rule != nullptr) finding.kind = rule->kind;
  finding.at = at;
  finding.entry = entry;
  finding.message = message;
  finding.has_id = has_id;
  finding.id = id;
  if (severity != Severity::kNote) ++errors_and_warnings_;
  sink_->found(finding);
}

std::uint64_t ModalCheck::finish(model::FindingSink& sink) {
  sink_ = &sink;
  // The profile says which run this is; a subcase selects its set.
  const bool frequency_response = profile_ == Profile::kFrequencyResponse;
  std::vector<Subcase> modal;
  for (const Subcase& subcase : (seen_cend_ ? case_control_ : without_cend_).subcases()) {
    if (subcase.selects[frequency_response ? kFrequency : kTstep])
      modal.push_back(subcase);
  }
  if (modal.empty() || older_dialect_) return 0;
  if (!wanted_found_) find_wanted(modal);
  // Records dropped and no second reading: the findings that need their
  // lines cannot be made.
  records_missing_ = records_dropped_ && !second_reading_ && !wanted_.empty();
  if (records_missing_) {
    report(Severity::kNote, rules::codes::N007, {}, {},
           "the model's rigid elements, MPCs and constraints hold more than " +
               std::to_string(kKeptRecords) +
               " grid points and the deck could not be read a second time: the point "
               "mass's set-up and the degrees of freedom in two exclusive sets are not "
               "checked");
  } else {
    check_rigid_elements();
  }
  for (const Subcase& subcase : modal) check_subcase(subcase, frequency_response);
  return errors_and_warnings_;
}

std::vector<Subcase> ModalCheck::modal_subcases() const {
  // The profile says which run this is; a subcase selects its set.
  const bool frequency_response = profile_ == Profile::kFrequencyResponse;
  std::vector<Subcase> modal;
  for (const Subcase& subcase : (seen_cend_ ? case_control_ : without_cend_).subcases()) {
    if (subcase.selects[frequency_response ? kFrequency : kTstep])
      modal.push_back(subcase);
  }
  return modal;
}

bool ModalCheck::end_first_reading() {
  const std::vector<Subcase> modal = modal_subcases();
  if (modal.empty() || older_dialect_) return false;
  find_wanted(modal);
  // The lines of the grid points wanted were dropped with the others: a
  // second reading finds them again.
  return records_dropped_ && !wanted_.empty();
}

void ModalCheck::find_wanted(const std::vector<Subcase>& modal) {
  wanted_found_ = true;
  wanted_.clear();
  for (std::size_t c = 0; c < 6; ++c) {
    rigid_[c].empty();  // merges its batch, and so finds the duplicates
    wanted_.add_all(rigid_twice_[c]);
  }
  for (const Subcase& subcase : modal) {
    const Context context(subcase, profile_ == Profile::kFrequencyResponse, {});
    ComponentSets mpc, mpc_twice, held;
    mpc_dependents_of(context, &mpc, &mpc_twice);
    if (const auto& spc = subcase.selects[kSpc]) held_of(spc->id, &held);
    for (std::size_t c = 0; c < 6; ++c) {
      // Dependent twice: in two MPCs, or in an MPC and a rigid element.
      wanted_.add_all(mpc_twice[c]);
      model::IdSet both;
      both.add_all(mpc[c]);
      both.keep_common(rigid_[c]);
      wanted_.add_all(both);
      // Dependent and held by the SPC set.
      model::IdSet held_dependent;
      held_dependent.add_all(rigid_[c]);
      held_dependent.add_all(mpc[c]);
      held_dependent.keep_common(held[c]);
      wanted_.add_all(held_dependent);
    }
    // The point mass: held where its load drives it, or dependent.
    std::vector<const Drive*> drives;
    const Conm2* mass = point_mass(context, &drives);
    if (mass == nullptr) continue;
    const std::optional<std::uint32_t> node = id_of(mass->node);
    if (!node) continue;
    const Components held_there = components_in(held, mass->node);
    bool wanted =
        (components_in(rigid_, mass->node) | components_in(mpc, mass->node)) != 0;
    for (const Drive* drive : drives) {
      if (drive->directions_known && (drive->components & held_there) != 0) wanted = true;
    }
    if (wanted) wanted_.add(*node);
  }
}

ModalCheck::Components ModalCheck::components_in(const ComponentSets& sets,
                                                 std::int64_t node) {
  const std::optional<std::uint32_t> id = id_of(node);
  Components components = 0;
  if (!id) return components;
  for (std::size_t c = 0; c < 6; ++c) {
    if (sets[c].contains(*id)) components |= 1u << c;
  }
  return components;
}

void ModalCheck::held_of(std::int64_t set, ComponentSets* held) const {
  std::vector<std::int64_t> sets = {set};
  auto added = spcadds_.find(set);
  if (added != spcadds_.end()) sets = added->second;
  for (std::int64_t each : sets) {
    auto found = spc_sets_.find(each);
    if (found == spc_sets_.end()) continue;
    for (std::size_t c = 0; c < 6; ++c) (*held)[c].add_all(found->second[c]);
  }
}

void ModalCheck::mpc_dependents_of(const Context& context, ComponentSets* dependent,
                                   ComponentSets* twice) const {
  const auto& mpc = context.subcase.selects[kMpc];
  if (!mpc) return;
  auto added = mpcadds_.find(mpc->id);
  const std::vector<std::int64_t> sets =
      added != mpcadds_.end() ? added->second : std::vector<std::int64_t>{mpc->id};
  for (std::int64_t each : sets) {
    auto found = mpc_sets_.find(each);
    if (found == mpc_sets_.end()) continue;
    for (std::size_t c = 0; c < 6; ++c) {
      found->second.dependent[c].empty();  // merges its batch: its duplicates
      model::IdSet common;
      common.add_all(found->second.dependent[c]);
      common.keep_common((*dependent)[c]);
      (*twice)[c].add_all(common);
      (*twice)[c].add_all(found->second.twice[c]);
      (*dependent)[c].add_all(found->second.dependent[c]);
    }
  }
}

bool ModalCheck::keep_record(std::int64_t first, std::int64_t last) {
  if (second_reading_) {
    if (last < 1 || first > last || first > std::int64_t{UINT32_MAX}) return false;
    return wanted_.any_in(static_cast<std::uint32_t>(std::max<std::int64_t>(first, 1)),
                          static_cast<std::uint32_t>(
                              std::min<std::int64_t>(last, std::int64_t{UINT32_MAX})));
  }
  if (records_dropped_) return false;
  if (!read_once_ && kept_records_ == kKeptRecords) {
    // Too many to keep: the sets judge, and a second reading finds the
    // lines of the few grid points the findings name.
    records_dropped_ = true;
    dependents_ = {};
    constraints_.clear();
    return false;
  }
  ++kept_records_;
  return true;
}

std::vector<double> ModalCheck::frequencies_of(std::int64_t set, bool* capped) const {
  std::vector<double> result;
  auto found = freqs_.find(set);
  if (found == freqs_.end()) return result;
  for (const Freq& freq : found->second) {
    const std::span<const std::string> fields = freq.fields;
    switch (freq.form) {
      case FreqForm::kFreq:
        for (std::size_t n = 2; n <= fields.size(); ++n) {
          if (std::optional<double> f = number_of(fields[n - 1])) result.push_back(*f);
        }
        break;
      case FreqForm::kFreq1: {
        if (!freq.range.valid) break;
        const double f1 = real_at(fields, 2).value_or(0);
        const double df = real_at(fields, 3).value_or(0);
        const std::size_t steps = step_count(real_at(fields, 4).value_or(1));
        for (std::size_t i = 0; i <= steps; ++i) {
          if (i == kMostFrequencies / 2 && steps > kMostFrequencies) {
            i = steps - kMostFrequencies / 2;
            *capped = true;
          }
          result.push_back(f1 + static_cast<double>(i) * df);
        }
        break;
      }
      case FreqForm::kFreq2: {
        if (!freq.range.valid) break;
        const double f1 = real_at(fields, 2).value_or(0);
        const double f2 = real_at(fields, 3).value_or(0);
        const std::size_t steps = step_count(real_at(fields, 4).value_or(1));
        const double ratio = std::log(f2 / f1) / static_cast<double>(steps);
        for (std::size_t i = 0; i <= steps; ++i) {
          if (i == kMostFrequencies / 2 && steps > kMostFrequencies) {
            i = steps - kMostFrequencies / 2;
            *capped = true;
          }
          result.push_back(f1 * std::exp(ratio * static_cast<double>(i)));
        }
        break;
      }
      default:
        break;
    }
  }
  // A field of 1.+999 reads as infinite: such frequencies are no
  // frequencies, and would not sort.
  std::erase_if(result, [](double f) { return !std::isfinite(f); });
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

std::vector<const ModalCheck::DynamicLoad*> ModalCheck::loads_of(std::int64_t set) const {
  std::vector<const DynamicLoad*> result;
  auto add = [&](std::int64_t id) {
    auto found = dynamic_loads_.find(id);
    if (found == dynamic_loads_.end()) return;
    for (const DynamicLoad& load : found->second) result.push_back(&load);
  };
  auto dload = dloads_.find(set);
  if (dload != dloads_.end()) {
    for (std::int64_t id : dload->second.loads) add(id);
  } else {
    add(set);
  }
  return result;
}

void ModalCheck::check_subcase(const Subcase& subcase, bool frequency_response) {
  Context context(subcase, frequency_response, subcase_words(subcase.number));
  context.figures.subcase = subcase.number;
  context.figures.frequency_response = frequency_response;
  if (const auto& method = subcase.selects[kMethod]) {
    auto found = eigen_.find(method->id);
    if (found != eigen_.end()) {
      context.eigen = &found->second;
      context.eigen_id = method->id;
      if (context.eigen->v1) {
        context.figures.has_v1 = true;
        context.figures.v1 = *context.eigen->v1;
      }
      if (context.eigen->v2) {
        context.figures.has_v2 = true;
        context.figures.v2 = *context.eigen->v2;
      }
    }
  }
  if (frequency_response) {
    const std::int64_t set = subcase.selects[kFrequency]->id;
    context.frequencies = frequencies_of(set, &context.frequencies_capped);
    auto found = freqs_.find(set);
    if (found != freqs_.end()) {
      for (const Freq& freq : found->second) {
        if (!freq.range.highest || !std::isfinite(*freq.range.highest)) continue;
        context.highest =
            std::max(context.highest.value_or(*freq.range.highest), *freq.range.highest);
      }
    }
    if (context.highest) {
      context.figures.has_highest_frequency = true;
      context.figures.highest_frequency = *context.highest;
    }
    check_modes(context);
  }
  check_rigid_mode(context);
  if (!records_missing_) {
    check_point_mass(context);
    check_exclusive_sets(context);
  }
  check_damping(context);
  if (frequency_response) {
    const auto& sdamping = subcase.selects[kSdamping];
    auto damping = sdamping ? damping_.find(sdamping->id) : damping_.end();
    if (damping != damping_.end())
      check_resolution(context, &damping->second.table, sdamping->id);
    check_load_tables(context);
  } else {
    check_time_step(context);
  }
  figures_.push_back(context.figures);
}

// Rule: the modes reach past the excitation.
void ModalCheck::check_modes(Context& context) {
  const Eigen* eigen = context.eigen;
  if (eigen == nullptr) return;
  const std::string name = eigen->eigr ? "EIGR" : "EIGRL";
  const std::string top = eigen->eigr ? "F2" : "V2";
  const std::string head =
      context.where + ": " + name + ' ' + std::to_string(context.eigen_id) + ' ';
  if (!eigen->v2) {
    if (eigen->nd && context.highest) {
      report(Severity::kNote, rules::codes::M001, eigen->at, name,
             head + "asks for " + std::to_string(*eigen->nd) + " modes and no " + top +
                 ": whether they reach the highest excitation frequency, " +
                 shown(*context.highest) + " Hz, is known only after the run; give " +
                 top + " = " + shown(thresholds_.modes_factor * *context.highest) +
                 " to be sure",
             context.eigen_id, true);
    }
    return;
  }
  if (!context.highest) return;
  const double v2 = *eigen->v2, highest = *context.highest;
  const double wanted = thresholds_.modes_factor * highest;
  if (v2 < highest) {
    report(Severity::kError, rules::codes::M002, eigen->at, name,
           head + top + " = " + shown(v2) +
               " Hz is below the highest excitation frequency, " + shown(highest) +
               " Hz: the response above " + shown(v2) + " Hz has no modes; raise " + top +
               " to " + shown(wanted) + " Hz at least",
           context.eigen_id, true);
  } else if (v2 < wanted) {
    report(Severity::kWarning, rules::codes::M003, eigen->at, name,
           head + top + " = " + shown(v2) + " Hz is below " +
               shown(thresholds_.modes_factor) +
               " times the highest excitation frequency, " + shown(highest) +
               " Hz: modes above the excitation are missing from the response; raise " +
               top + " to " + shown(wanted) + " Hz",
           context.eigen_id, true);
  }
}

const ModalCheck::Conm2* ModalCheck::point_mass(const Context& context,
                                                std::vector<const Drive*>* drives) const {
  const auto& dload = context.subcase.selects[kDload];
  if (!dload) return nullptr;
  // The loads of the excitation sets of the selected dynamic loads, each
  // set once, and the nodes they drive.
  std::vector<const Drive*> driven;
  std::set<std::int64_t> sets, driven_nodes;
  for (const DynamicLoad* load : loads_of(dload->id)) {
    if (!sets.insert(load->excite).second) continue;
    auto found = drives_.find(load->excite);
    if (found == drives_.end()) continue;
    for (const Drive& drive : found->second) {
      driven.push_back(&drive);
      driven_nodes.insert(drive.node);
    }
  }
  if (driven.empty()) return nullptr;
  for (const Conm2& conm2 : conm2s_) {
    const std::optional<std::uint32_t> node = id_of(conm2.node);
    if (!driven_nodes.contains(conm2.node) || !node || !linked_.contains(*node)) continue;
    if (drives != nullptr) {
      for (const Drive* drive : driven) {
        if (drive->node == conm2.node) drives->push_back(drive);
      }
    }
    return &conm2;
  }
  return nullptr;
}

ModalCheck::Constraint ModalCheck::constraint(bool spc1, std::int64_t first,
                                              std::int64_t last, Components components,
                                              const Place& at) {
  // Files come one after another: the last one is looked at first.
  std::size_t file = files_.size();
  if (file == 0 || files_.back() != at.file) {
    file = 0;
    while (file < files_.size() && files_[file] != at.file) ++file;
    if (file == files_.size()) files_.push_back(at.file);
  } else {
    file = files_.size() - 1;
  }
  return {first,
          last,
          at.line,
          static_cast<std::uint32_t>(file),
          static_cast<std::uint16_t>(components),
          spc1};
}

std::vector<const ModalCheck::Constraint*> ModalCheck::constraints_of(
    std::int64_t set) const {
  std::vector<const Constraint*> result;
  std::vector<std::int64_t> sets = {set};
  auto added = spcadds_.find(set);
  if (added != spcadds_.end()) sets = added->second;
  for (std::int64_t each : sets) {
    auto found = constraints_.find(each);
    if (found == constraints_.end()) continue;
    for (const Constraint& constraint : found->second) result.push_back(&constraint);
  }
  return result;
}

std::vector<const ModalCheck::Held*> ModalCheck::dependents_of(
    const Context& context) const {
  // The MPC sets the subcase selects, MPCADD followed.
  std::vector<std::int64_t> sets;
  if (const auto& mpc = context.subcase.selects[kMpc]) {
    auto added = mpcadds_.find(mpc->id);
    sets = added != mpcadds_.end() ? added->second : std::vector<std::int64_t>{mpc->id};
  }
  std::vector<const Held*> result;
  for (const Held& dependent : dependents_) {
    if (dependent.name == "MPC" &&
        std::find(sets.begin(), sets.end(), dependent.id) == sets.end()) {
      continue;
    }
    result.push_back(&dependent);
  }
  return result;
}

namespace {

// Dependents in deck order, and their order by grid point (deck order
// among those of one point): a sorted list, where a map by grid point
// cost a tenth of the run on decks of many rigid elements.
template <class Held>
std::vector<std::size_t> by_node(const std::vector<const Held*>& dependents) {
  std::vector<std::size_t> order(dependents.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return dependents[a]->node < dependents[b]->node;
  });
  return order;
}

// For each dependent, the first one before it on its grid point that
// makes one of its components dependent too (null: none).
template <class Held>
std::vector<const Held*> earlier_overlaps(const std::vector<const Held*>& dependents,
                                          const std::vector<std::size_t>& order) {
  std::vector<const Held*> overlap(dependents.size(), nullptr);
  std::size_t group = 0;  // where the grid point at hand starts in order
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Held* later = dependents[order[i]];
    if (i > 0 && dependents[order[i - 1]]->node != later->node) group = i;
    for (std::size_t j = group; j < i; ++j) {
      if ((dependents[order[j]]->components & later->components) == 0) continue;
      overlap[order[i]] = dependents[order[j]];
      break;
    }
  }
  return overlap;
}

}  // namespace

// Rule: a degree of freedom is dependent in one rigid element at most.
void ModalCheck::check_rigid_elements() {
  // Only the grid points wanted can hold a finding.
  std::vector<const Held*> rigid;
  for (const Held& dependent : dependents_) {
    if (dependent.name == "MPC") continue;
    const std::optional<std::uint32_t> node = id_of(dependent.node);
    if (node && wanted_.contains(*node)) rigid.push_back(&dependent);
  }
  const std::vector<const Held*> overlap = earlier_overlaps(rigid, by_node(rigid));
  for (std::size_t i = 0; i < rigid.size(); ++i) {
    const Held* first = overlap[i];
    if (first == nullptr) continue;
    const Held& dependent = *rigid[i];
    const Components both = first->components & dependent.components;
    report(Severity::kError, rules::codes::M071, dependent.at, dependent.name,
           std::string(dependent.name) + ' ' + std::to_string(dependent.id) +
               " makes grid point " + std::to_string(dependent.node) + " dependent in " +
               components_text(both) + ", which " + std::string(first->name) + ' ' +
               std::to_string(first->id) + " (line " + std::to_string(first->at.line) +
               ") already makes dependent: a degree of freedom can be dependent once "
               "only, and the solver stops at input; take " +
               components_text(both) + " out of one of them",
           dependent.node, true);
  }
}

// Rule: a degree of freedom that an MPC of the subcase makes dependent is
// dependent nowhere else, and the subcase's SPC set holds no dependent
// degree of freedom.
void ModalCheck::check_exclusive_sets(Context& context) {
  std::vector<const Held*> dependents;
  for (const Held* dependent : dependents_of(context)) {
    const std::optional<std::uint32_t> node = id_of(dependent->node);
    if (node && wanted_.contains(*node)) dependents.push_back(dependent);
  }
  const std::vector<std::size_t> order = by_node(dependents);
  // Each MPC against the first other dependent of its grid point that
  // shares a component: one before it, or a rigid element after it (an
  // MPC after it is judged in its turn).
  std::vector<const Held*> other(dependents.size(), nullptr);
  std::vector<bool> after(dependents.size(), false);
  std::size_t group = 0;  // where the grid point at hand starts in order
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && dependents[order[i - 1]]->node != dependents[order[i]]->node) group = i;
    const Held* mpc = dependents[order[i]];
    if (mpc->name != "MPC") continue;
    for (std::size_t j = group; j < order.size(); ++j) {
      const Held* each = dependents[order[j]];
      if (each->node != mpc->node) break;
      if (j == i || (j > i && each->name == "MPC")) continue;
      if ((each->components & mpc->components) == 0) continue;
      other[order[i]] = each;
      after[order[i]] = j > i;
      break;
    }
  }
  for (std::size_t i = 0; i < dependents.size(); ++i) {
    const Held* first = other[i];
    if (first == nullptr) continue;
    const Held* dependent = dependents[i];
    const Components both = first->components & dependent->components;
    report(Severity::kError, rules::codes::M071, dependent->at, "MPC",
           context.where + ": MPC " + std::to_string(dependent->id) +
               " makes grid point " + std::to_string(dependent->node) + " dependent in " +
               components_text(both) + ", which " + std::string(first->name) + ' ' +
               std::to_string(first->id) + " (line " + std::to_string(first->at.line) +
               (after[i] ? ") also makes" : ") already makes") +
               " dependent: a degree of freedom can be dependent once only, and the "
               "solver stops at input; make another of the MPC's points its dependent "
               "one",
           dependent->node, true);
  }
  const auto& spc = context.subcase.selects[kSpc];
  if (!spc) return;
  for (const Constraint* constraint : constraints_of(spc->id)) {
    if (constraint->components == 0) continue;
    // The dependents on the constraint's grid points, a point at a time.
    auto at = std::lower_bound(order.begin(), order.end(), constraint->first,
                               [&](std::size_t index, std::int64_t node) {
                                 return dependents[index]->node < node;
                               });
    while (at != order.end() && dependents[*at]->node <= constraint->last) {
      const std::int64_t node = dependents[*at]->node;
      for (; at != order.end() && dependents[*at]->node == node; ++at) {
        const Held* dependent = dependents[*at];
        const Components both = constraint->components & dependent->components;
        if (both == 0) continue;
        report(Severity::kError, rules::codes::M072, place_of(*constraint),
               constraint->name(),
               context.where + ": this " + constraint->name() + " holds grid point " +
                   std::to_string(node) + " in " + components_text(both) + ", which " +
                   std::string(dependent->name) + ' ' + std::to_string(dependent->id) +
                   " (line " + std::to_string(dependent->at.line) +
                   ") makes dependent: a degree of freedom cannot be both, and the "
                   "solver stops at input; take " +
                   components_text(both) + " out of the " + constraint->name() +
                   " (the rigid element moves the point)",
               node, true);
        // One finding a grid point: the rest of its dependents are passed.
        while (at != order.end() && dependents[*at]->node == node) ++at;
        break;
      }
    }
  }
}

// Rule: the point mass's load, link and constraints agree: the load drives
// the structure through the RBE2, and the SPC holds only what is left.
void ModalCheck::check_point_mass(Context& context) {
  std::vector<const Drive*> drives;
  const Conm2* mass = point_mass(context, &drives);
  if (mass == nullptr) return;
  const std::int64_t node = mass->node;
  const Components linked = components_in(rbe2_independent_, node);
  // What the SPC set holds, from its sets; the lines that hold it, from
  // those kept (each kept where a finding names it).
  Components held = 0;
  std::vector<const Constraint*> holding;
  if (const auto& spc = context.subcase.selects[kSpc]) {
    ComponentSets held_sets;
    held_of(spc->id, &held_sets);
    held = components_in(held_sets, node);
    for (const Constraint* constraint : constraints_of(spc->id)) {
      if (constraint->first > node || node > constraint->last) continue;
      if (constraint->components == 0) continue;
      holding.push_back(constraint);
    }
  }
  Components driven = 0;
  const std::string head = context.where + ": the point mass on node " +
                           std::to_string(node) + " (CONM2 " + std::to_string(mass->id) +
                           ")";
  for (const Drive* drive : drives) {
    if (!drive->directions_known) continue;
    driven |= drive->components;
    for (const Constraint* constraint : holding) {
      const Components both = drive->components & constraint->components;
      if (both == 0) continue;
      report(Severity::kError, rules::codes::M021, place_of(*constraint),
             constraint->name(),
             head + " is loaded in " + components_text(both) + " by the " + drive->name +
                 " at line " + std::to_string(drive->at.line) + ", and this " +
                 constraint->name() +
                 " holds it there: the base motion is held fixed; take " +
                 components_text(both) + " out of the constraint on node " +
                 std::to_string(node),
             node, true);
    }
    const Components loose = drive->components & ~linked & ~held;
    if (loose != 0) {
      report(Severity::kError, rules::codes::M022, drive->at, drive->name,
             head + " is loaded in " + components_text(loose) + " by this " +
                 drive->name + ", which no RBE2 from it links" +
                 (linked != 0 ? " (they link " + components_text(linked) + ")" : "") +
                 ": the load moves the mass, not the structure; add " +
                 components_text(loose) + " to the RBE2's CM",
             node, true);
    }
  }
  const Components free = 7u & ~linked & ~held & ~driven;
  if (free != 0) {
    report(Severity::kWarning, rules::codes::M023, mass->at, "CONM2",
           head + " is neither linked, constrained nor loaded in " +
               components_text(free) +
               ": the whole model is free to move that way; link it with the RBE2 or "
               "hold it with the SPC",
           node, true);
  }
  for (const Held* dependent_of_subcase : dependents_of(context)) {
    const Held& dependent = *dependent_of_subcase;
    if (dependent.node != node || dependent.components == 0) continue;
    report(Severity::kError, rules::codes::M024, dependent.at, dependent.name,
           head + " is made dependent in " + components_text(dependent.components) +
               " by " + std::string(dependent.name) + ' ' + std::to_string(dependent.id) +
               ", beside the RBE2 from it: a dependent point cannot carry the base "
               "motion; take the mass node out of the " +
               std::string(dependent.name),
           node, true);
  }
}

// Rule: the rigid-body mode of a point mass linked by an RBE2 and loaded
// (the large-mass method) is kept.
void ModalCheck::check_rigid_mode(Context& context) {
  const Eigen* eigen = context.eigen;
  if (eigen == nullptr || !eigen->v1 || *eigen->v1 < 0) return;
  const Conm2* mass = point_mass(context);
  if (mass == nullptr) return;
  const std::string name = eigen->eigr ? "EIGR" : "EIGRL";
  const std::string low = eigen->eigr ? "F1" : "V1";
  const std::string head =
      context.where + ": " + name + ' ' + std::to_string(context.eigen_id) + ' ' + low +
      " = " + shown(*eigen->v1) + " Hz, and the point mass on node " +
      std::to_string(mass->node) + " (CONM2 " + std::to_string(mass->id) +
      ") is linked by an RBE2 and loaded: ";
  if (*eigen->v1 > 0) {
    report(Severity::kError, rules::codes::M011, eigen->at, name,
           head +
               "its rigid-body mode at 0 Hz, which carries the base motion, is left "
               "out; leave " +
               low + " blank or below 0",
           context.eigen_id, true);
  } else {
    report(Severity::kWarning, rules::codes::M012, eigen->at, name,
           head + "a rigid-body root computed slightly below 0 is dropped; leave " + low +
               " blank or below 0",
           context.eigen_id, true);
  }
}

// Rule: the modes are damped, by a damping table that covers them.
void ModalCheck::check_damping(Context& context) {
  const Subcase& subcase = context.subcase;
  const auto& sdamping = subcase.selects[kSdamping];
  if (!sdamping) {
    if (subcase.damping_parameter || bulk_damping_) return;
    const auto& command =
        subcase.selects[context.frequency_response ? kFrequency : kTstep];
    const Place at = subcase.number != 0 ? subcase.at : command->at;
    report(
        Severity::kWarning, rules::codes::M031, at, {},
        context.where +
            ": no SDAMPING, and no PARAM,G, KDAMP, ALPHA1 or ALPHA2, GE or damper: the "
            "resonances are undamped and their peaks unbounded; select a TABDMP1 with "
            "SDAMPING",
        subcase.number, subcase.number != 0);
    return;
  }
  auto found = damping_.find(sdamping->id);
  if (found == damping_.end()) return;  // the reference checks say so
  const DampingTable& table = found->second.table;
  const Place& at = found->second.at;
  const std::string head = context.where + ": TABDMP1 " + std::to_string(sdamping->id);
  if (table.type == DampingTable::Type::kOther) {
    report(Severity::kError, rules::codes::M032, at, "TABDMP1",
           head + " TYPE = \"" + table.type_text +
               "\" is not G, CRIT or Q: the solver stops; write G, CRIT, Q or leave it "
               "blank (G)",
           sdamping->id, true);
    return;
  }
  if (table.points.x.empty()) return;
  // The range the modes take their damping from: V1 (or 0) to V2, or to
  // the highest excitation frequency where V2 is not given.
  const double low =
      context.eigen && context.eigen->v1 ? std::max(0.0, *context.eigen->v1) : 0.0;
  std::optional<double> high;
  if (context.eigen && context.eigen->v2) high = *context.eigen->v2;
  if (context.highest) high = std::max(high.value_or(0.0), *context.highest);
  if (!high || *high <= low) return;
  // Piecewise linear: its extremes are at the range's ends and at the
  // points inside it.
  std::vector<double> at_x = {low, *high};
  for (double x : table.points.x) {
    if (x > low && x < *high) at_x.push_back(x);
  }
  // Values written to a few digits land a hair below 0 where the table
  // runs to 0 at its end: below 0 means below a thousandth of its largest.
  double largest = 0;
  for (double y : table.points.y) largest = std::max(largest, std::fabs(y));
  const double tolerance = 1e-3 * largest;
  double least = 0, most = 0;
  bool first = true, negative = false, extrapolated = false;
  double negative_at = 0;
  std::string wanted_range;
  for (double x : at_x) {
    const Lookup value = table.at(x);
    const double zeta = table.critical(value.value);
    if (first || zeta < least) least = zeta;
    if (first || zeta > most) most = zeta;
    first = false;
    if (value.value < -tolerance && !negative) {
      negative = true;
      negative_at = x;
    }
  }
  // An end that slopes is extrapolated along its slope; a flat one is held,
  // which is what the table means. Below the first point, only down to V1
  // when it is given, or to the lowest excitation frequency: modes under
  // both are rarely there, and at 0 Hz damping has nothing to act on.
  const double first_x = table.points.x.front(), last_x = table.points.x.back();
  std::optional<double> low_end;
  if (context.eigen && context.eigen->v1 && *context.eigen->v1 > 0) {
    low_end = *context.eigen->v1;
  } else if (!context.frequencies.empty()) {
    low_end = std::max(0.0, context.frequencies.front());
  }
  auto sloped = [&](double x) {
    const Lookup value = table.at(x);
    return value.outside &&
           value.value != (x < first_x ? table.points.y.front() : table.points.y.back());
  };
  const bool extrapolated_high = *high > last_x && sloped(*high);
  const bool extrapolated_low = low_end && *low_end < first_x && sloped(*low_end);
  if (extrapolated_high || extrapolated_low) {
    extrapolated = true;
    wanted_range = shown(extrapolated_low ? *low_end : first_x) + " to " +
                   shown(extrapolated_high ? *high : last_x) + " Hz";
  }
  context.figures.has_damping = true;
  context.figures.damping_low = least;
  context.figures.damping_high = most;
  const std::string range = shown(low) + " to " + shown(*high) + " Hz";
  if (negative) {
    report(Severity::kError, rules::codes::M033, at, "TABDMP1",
           head + " is negative at " + shown(negative_at) +
               " Hz, inside the modes' range " + range +
               " (the solver extrapolates from the table's end points): a negative "
               "damping feeds energy in; add points so that it stays at 0 or above",
           sdamping->id, true);
  } else if (extrapolated) {
    report(Severity::kWarning, rules::codes::M034, at, "TABDMP1",
           head + " covers " + shown(first_x) + " to " + shown(last_x) +
               " Hz and the modes' range is " + range +
               ": the solver extrapolates its sloped end; extend the table to " +
               wanted_range,
           sdamping->id, true);
  }
  if (most > thresholds_.max_damping) {
    report(Severity::kWarning, rules::codes::M035, at, "TABDMP1",
           head + " reaches " + shown(100 * most) + " % of critical damping in " + range +
               ", above " + shown(100 * thresholds_.max_damping) +
               " %: check its TYPE (G is twice the critical fraction, Q its inverse "
               "halved) and its values",
           sdamping->id, true);
  }
}

// Rule: evenly or logarithmically spaced excitation frequencies resolve
// each resonance's half-power band, 2ζf wide.
void ModalCheck::check_resolution(Context& context, const DampingTable* damping,
                                  std::int64_t damping_id) {
  if (damping == nullptr || damping->type == DampingTable::Type::kOther ||
      damping->points.x.empty() || context.frequencies.size() < 2) {
    return;
  }
  const std::int64_t set = context.subcase.selects[kFrequency]->id;
  auto found = freqs_.find(set);
  if (found == freqs_.end()) return;
  const Freq* first = nullptr;
  for (const Freq& freq : found->second) {
    if (freq.range.at_modes) return;  // FREQ3, FREQ4, FREQ5 place points at the modes
    if (first == nullptr) first = &freq;
  }
  // The highest frequency below which the points are too far apart, and
  // the damping there.
  const std::vector<double>& f = context.frequencies;
  std::optional<double> short_below;
  double zeta_there = 0;
  for (std::size_t i = 1; i < f.size(); ++i) {
    const double gap = f[i] - f[i - 1];
    const double middle = (f[i] + f[i - 1]) / 2;
    const double zeta = damping->critical(damping->at(middle).value);
    if (gap <= 0 || zeta <= 0) continue;
    // A band 2ζf wide holds 2ζf/gap + 1 points when one falls on its edge.
    if (2 * zeta * middle / gap + 1 < thresholds_.band_points) {
      short_below = f[i];
      zeta_there = zeta;
    }
  }
  if (!short_below) return;
  // A peak halfway between two points (band_points - 1 gaps to the band)
  // is read short by this much.
  const double gaps = thresholds_.band_points - 1;
  const std::string miss =
      gaps > 0
          ? shown(std::round(100 * (1 - 1 / std::sqrt(1 + 1 / (gaps * gaps))))) + " %"
          : "more";
  const std::int64_t id = integer_at(first->fields, 1).value_or(set);
  // Where the modes lie is known only after the run, and an evenly spaced
  // set is always coarse at its low end: a note, not a warning.
  report(Severity::kNote, rules::codes::M041, first->at, first->name,
         context.where + ": FREQUENCY set " + std::to_string(set) +
             " spaces its frequencies evenly or logarithmically, and below " +
             shown(*short_below) + " Hz the half-power band of a resonance (2 x " +
             shown(zeta_there) + " x f wide, from TABDMP1 " + std::to_string(damping_id) +
             ") holds fewer than " + shown(thresholds_.band_points) +
             " of them: a peak there may be read short by up to " + miss +
             "; add a FREQ4 " + std::to_string(set) + " with FSPD = " + shown(zeta_there),
         id, true);
}

// Rule: the load tables excite at the excitation frequencies.
void ModalCheck::check_load_tables(Context& context) {
  const auto& dload = context.subcase.selects[kDload];
  if (!dload) return;
  for (const DynamicLoad* load : loads_of(dload->id)) {
    if (load->name != "RLOAD1" && load->name != "RLOAD2") continue;
    const bool first_form = load->name == "RLOAD1";
    const std::int64_t id = integer_at(load->fields, 1).value_or(0);
    const std::string head = context.where + ": " + load->name + ' ' + std::to_string(id);
    // RLOAD1: TC and TD (fields 5, 6); RLOAD2: TB (field 5). An integer is
    // a table; a real a constant value.
    std::vector<std::size_t> numbers = {5};
    if (first_form) numbers.push_back(6);
    std::vector<const Table*> tables;
    bool constant = false, any = false, unknown = false;
    for (std::size_t n : numbers) {
      std::string_view text = field_at(load->fields, n);
      const model::Form form = model::form_of(text);
      if (form == model::Form::kInteger && model::integer_value(text) > 0) {
        any = true;
        auto found = tables_.find(model::integer_value(text));
        if (found != tables_.end() && found->second.table.valid()) {
          tables.push_back(&found->second);
        } else {
          unknown = true;  // the reference checks report a table missing
        }
      } else if (form == model::Form::kReal && model::real_value(text) != 0) {
        any = constant = true;
      }
    }
    if (!any) {
      report(Severity::kError, rules::codes::M051, load->at, load->name,
             head + (first_form ? " has TC and TD blank or 0" : " has TB blank or 0") +
                 ": the load is zero at every frequency; name a TABLED1 to TABLED4",
             id, true);
      continue;
    }
    if (context.frequencies.empty()) continue;
    const double low = context.frequencies.front(), high = context.frequencies.back();
    bool nonzero = constant || unknown;
    for (const Table* table : tables) {
      std::size_t outside = 0;
      const Points& points = table->table.points;
      for (double f : context.frequencies) {
        const Lookup value = table->table.at(f);
        if (value.value != 0) nonzero = true;
        // A flat end is held as it is; a sloped one is extrapolated.
        if (value.outside &&
            value.value !=
                (f < table->table.first_x() ? points.y.front() : points.y.back())) {
          ++outside;
        }
      }
      if (outside > 0) {
        const std::int64_t tid = table->id;
        report(Severity::kWarning, rules::codes::M052, table->at, table->name,
               head + ": " + table->name + ' ' + std::to_string(tid) + " covers " +
                   shown(table->table.first_x()) + " to " + shown(table->table.last_x()) +
                   " Hz and the excitation runs from " + shown(low) + " to " +
                   shown(high) + " Hz: at " + std::to_string(outside) + " of the " +
                   std::to_string(context.frequencies.size()) +
                   " excitation frequencies" +
                   (context.frequencies_capped ? " evaluated" : "") +
                   " the solver extrapolates its sloped end; "
                   "extend the table to " +
                   shown(low) + " to " + shown(high) + " Hz",
               tid, true);
      }
    }
    if (!nonzero) {
      std::string names;
      for (const Table* table : tables) {
        if (!names.empty()) names += " and ";
        names += table->name + ' ' + std::to_string(table->id);
      }
      report(Severity::kError, rules::codes::M053, load->at, load->name,
             head + ": " + names + (tables.size() > 1 ? " are" : " is") +
                 " zero at every excitation frequency (" + shown(low) + " to " +
                 shown(high) +
                 " Hz): there is no excitation; give the table values there",
             id, true);
    }
  }
}

// Rule: the time step resolves the highest mode, and the run outlasts the
// load.
void ModalCheck::check_time_step(Context& context) {
  const auto& selected = context.subcase.selects[kTstep];
  auto found = tsteps_.find(selected->id);
  if (found == tsteps_.end()) return;
  const Tstep& tstep = found->second;
  double duration = 0, largest = 0;
  for (const auto& [count, dt] : tstep.steps) {
    duration += static_cast<double>(count) * dt;
    largest = std::max(largest, dt);
  }
  if (largest <= 0) return;
  context.figures.has_time_step = true;
  context.figures.time_step = largest;
  context.figures.duration = duration;
  const std::string head = context.where + ": TSTEP " + std::to_string(selected->id);
  if (context.eigen && context.eigen->v2 && *context.eigen->v2 > 0) {
    const double v2 = *context.eigen->v2;
    const double wanted = 1 / (thresholds_.steps_per_period * v2);
    if (largest > wanted * (1 + 1e-9)) {
      report(Severity::kWarning, rules::codes::M061, tstep.at, "TSTEP",
             head + " DT = " + shown(largest) + " s gives " + shown(1 / (largest * v2)) +
                 " steps per period of the highest mode kept (" +
                 (context.eigen->eigr ? "F2" : "V2") + " = " + shown(v2) +
                 " Hz), fewer than " + shown(thresholds_.steps_per_period) +
                 ": its response is lost between steps; take DT = " + shown(wanted) +
                 " s or less",
             selected->id, true);
    }
  }
  const auto& dload = context.subcase.selects[kDload];
  if (!dload) return;
  for (const DynamicLoad* load : loads_of(dload->id)) {
    const std::int64_t id = integer_at(load->fields, 1).value_or(0);
    const double delay = number_of(load->delay).value_or(0) *
                         (model::form_of(load->delay) == model::Form::kReal ? 1 : 0);
    const std::string load_words = load->name + ' ' + std::to_string(id);
    if (load->name == "TLOAD2") {
      const double t2 = real_at(load->fields, 6).value_or(0) + delay;
      if (t2 > duration) {
        report(Severity::kWarning, rules::codes::M062, tstep.at, "TSTEP",
               head + " ends at " + shown(duration) + " s, before " + load_words +
                   " ends at T2 = " + shown(t2) + " s: lengthen the run to " + shown(t2) +
                   " s at least",
               selected->id, true);
      }
      continue;
    }
    if (load->name != "TLOAD1") continue;
    std::optional<std::int64_t> tid = integer_at(load->fields, 5);
    if (!tid) continue;
    auto table_found = tables_.find(*tid);
    if (table_found == tables_.end()) continue;
    const Table& table = table_found->second;
    if (!table.table.valid() || table.table.form == 4) continue;
    const double end = table.table.last_x() + delay;
    const std::string table_words = table.name + ' ' + std::to_string(*tid);
    if (end > duration) {
      report(Severity::kWarning, rules::codes::M062, tstep.at, "TSTEP",
             head + " ends at " + shown(duration) + " s, before the load of " +
                 load_words + " (" + table_words + ") ends at " + shown(end) +
                 " s: lengthen the run to " + shown(end) + " s at least",
             selected->id, true);
    } else {
      const double last = table.table.points.y.back();
      if (last != 0 && duration > end) {
        report(Severity::kWarning, rules::codes::M063, table.at, table.name,
               head + " runs to " + shown(duration) + " s, past the last point of " +
                   table_words + " at " + shown(end) + " s, where the load of " +
                   load_words + " is " + shown(last) +
                   ", not 0: the solver extrapolates it; end the table with a point at 0 "
                   "or extend it to the run's end",
               *tid, true);
      }
    }
    // The shortest interval of the table, against the time step.
    const std::vector<double>& x = table.table.points.x;
    double shortest = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
      const double interval =
          (x[i] - x[i - 1]) * (table.table.form == 3 ? table.table.x2 : 1);
      if (interval > 0 && (shortest == 0 || interval < shortest)) shortest = interval;
    }
    if (shortest > 0 && shortest < largest * (1 - 1e-9)) {
      report(Severity::kWarning, rules::codes::M064, table.at, table.name,
             head + " DT = " + shown(largest) +
                 " s is longer than the shortest interval of " + table_words + ", " +
                 shown(shortest) + " s (load of " + load_words +
                 "): the load's shape is lost between steps; take DT = " +
                 shown(shortest) + " s or less",
             *tid, true);
    }
  }
}

}  // namespace torvex::modal
