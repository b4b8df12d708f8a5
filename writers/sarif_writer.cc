#include "writers/sarif_writer.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "rules/rules.h"
#include "suppressions/suppressions.h"
#include "writers/json_line.h"

#ifndef TORVEX_VERSION
#define TORVEX_VERSION "unknown"
#endif

namespace torvex {
namespace {

// FNV-1a, 64 bits: stable across platforms and versions.
std::uint64_t fnv1a(std::string_view bytes,
                    std::uint64_t hash = 14695981039346656037ull) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The text of each line wanted of a file's bytes, its blanks at the end
// left out (a line's end, CR LF or LF, is no part of it).
std::map<LineNumber, std::string> lines_of(std::string_view bytes,
                                           const std::set<LineNumber>& wanted) {
  std::map<LineNumber, std::string> lines;
  LineNumber number = 1;
  for (std::size_t start = 0; start < bytes.size() && !wanted.empty(); ++number) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (wanted.count(number) != 0) {
      std::string_view line = bytes.substr(start, end - start);
      while (!line.empty() &&
             (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
      lines.emplace(number, line);
      if (number >= *wanted.rbegin()) break;
    }
    start = end + 1;
  }
  return lines;
}

const char* level_of(Severity severity) { return rules::severity_name(severity); }

std::string message_object(std::string_view text) {
  std::string json = "{\"text\": ";
  append_json_string(&json, text);
  json += '}';
  return json;
}

}  // namespace

std::string uri_of_path(std::string_view path, bool* relative) {
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  const bool drive = slashed.size() >= 2 && slashed[1] == ':';
  *relative = !(slashed.starts_with('/') || drive);
  std::string uri = *relative ? "" : drive ? "file:///" : "file://";
  for (unsigned char c : slashed) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/' || (c == ':' && drive);
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

std::string SarifWriter::results_json() {
  // The texts of the lines that results point at, file by file.
  std::map<std::string, std::set<LineNumber>> wanted;
  for (const Result& r : results_) {
    if (r.line > 0 && can_read_again_) wanted[r.file].insert(r.line);
  }
  std::map<std::string, std::map<LineNumber, std::string>> texts;
  for (const auto& [file, lines] : wanted) {
    std::string bytes;
    // Read whole, once: only files with findings.
    if (suppressions::read_whole_file(file, &bytes, true))
      texts[file] = lines_of(bytes, lines);
  }
  std::map<std::string, int> seen;  // by rule, file and text: how often
  std::string json;
  for (const Result& r : results_) {
    // The line's text; without one, the message.
    std::string_view text = r.message;
    if (auto file = texts.find(r.file); file != texts.end()) {
      if (auto line = file->second.find(r.line); line != file->second.end())
        text = line->second;
    }
    std::string key(r.code);
    key += '\0';
    key += r.file;
    key += '\0';
    key += text;
    const int occurrence = seen[key]++;
    key += '\0';
    key += std::to_string(occurrence);

    const rules::Rule* rule = rules::find(r.code);
    std::string object;
    JsonLine result(&object);
    result.text("ruleId", r.code);
    if (rule != nullptr) result.integer("ruleIndex", rule - rules::all().data());
    result.text("level", level_of(r.level));
    result.raw("message", message_object(r.message));
    bool relative = true;
    std::string location = "{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
    append_json_string(&location, uri_of_path(r.file, &relative));
    if (relative) location += ", \"uriBaseId\": \"SRCROOT\"";
    location += '}';
    if (r.line > 0)
      location += ", \"region\": {\"startLine\": " + std::to_string(r.line) + '}';
    location += "}}";
    result.raw("locations", '[' + location + ']');
    result.raw("partialFingerprints",
               "{\"torvexEntry/v1\": \"" + hex(fnv1a(key)) + "\"}");
    result.finish();
    object.pop_back();  // the line end
    if (!json.empty()) json += ",\n";
    json += "        ";
    json += object;
  }
  return json;
}

std::string sarif_log(std::span<const std::string> deck_results) {
  std::string log =
      "{\n"
      "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
      "  \"version\": \"2.1.0\",\n"
      "  \"runs\": [\n"
      "    {\n"
      "      \"tool\": {\"driver\": {\"name\": \"torvex\", \"version\": \"" TORVEX_VERSION
      "\", \"semanticVersion\": \"" TORVEX_VERSION "\", \"rules\": [\n";
  bool first = true;
  for (const rules::Rule& rule : rules::all()) {
    std::string object;
    JsonLine json(&object);
    json.text("id", rule.code);
    json.text("name", rule.name);
    json.raw("shortDescription", message_object(rule.summary));
    json.raw("fullDescription", message_object(rule.finds));
    std::string help = "{\"text\": ";
    append_json_string(&help, rules::explain_text(rule));
    help += ", \"markdown\": ";
    append_json_string(&help, rules::page_text(rule));
    help += '}';
    json.raw("help", help);
    json.raw("defaultConfiguration",
             std::string("{\"level\": \"") + level_of(rule.severity) + "\"}");
    json.finish();
    object.pop_back();
    log += first ? "        " : ",\n        ";
    first = false;
    log += object;
  }
  log += "\n      ]}},\n";
  // The working folder, which the results' relative URIs stand in.
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).generic_string();
  if (error) folder = ".";
  if (!folder.ends_with('/')) folder += '/';
  bool relative = true;
  std::string root = uri_of_path(folder, &relative);
  log += "      \"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": ";
  append_json_string(&log, relative ? "file:///" + root : root);
  log += "}},\n      \"results\": [";
  first = true;
  for (const std::string& results : deck_results) {
    if (results.empty()) continue;
    log += first ? "\n" : ",\n";
    first = false;
    log += results;
  }
  log += first ? "]\n" : "\n      ]\n";
  log += "    }\n  ]\n}\n";
  return log;
}

}  // namespace torvex
