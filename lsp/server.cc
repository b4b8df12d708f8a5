#include "lsp/server.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console/file_access.h"
#include "lsp/field_index.h"
#include "lsp/includers.h"
#include "lsp/message_stream.h"
#include "lsp/model_files.h"
#include "lsp/model_findings.h"
#include "lsp/text_edits.h"
#include "model/entry_table.h"
#include "settings/deck_settings.h"

#ifndef TORVEX_VERSION
#define TORVEX_VERSION "unknown"
#endif

namespace torvex::lsp {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// JSON-RPC's error codes, and the protocol's.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// The pause after the last change before the model is checked.
constexpr auto kTypingPause = std::chrono::milliseconds(150);

// window/logMessage types.
constexpr int kLogError = 1;
constexpr int kLogWarning = 2;

// What the reading thread hands over: a message's body, a bad header,
// or the end of the input.
struct Incoming {
  Read kind;
  std::string body;
};

// The messages read, waiting for the server; shared with the reading
// thread, which may outlive the server while it waits on the input.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Incoming> messages;
};

// The folder of the rules' pages (doc/rules) beside the program: in its
// folder, the folder above (a build folder in the source tree), or the
// installed documents. Empty when there is none.
std::string rule_pages_folder(const char* program) {
  std::error_code error;
  std::filesystem::path exe;
#ifdef __linux__
  exe = std::filesystem::read_symlink("/proc/self/exe", error);
#endif
  if (exe.empty() || error) {
    error.clear();
    // The program's name is UTF-8 (on Windows too: see utf8_arguments).
    const std::string name = program != nullptr ? program : "";
    exe = std::filesystem::absolute(std::u8string(name.begin(), name.end()), error);
  }
  const std::filesystem::path folder = exe.parent_path();
  for (const char* below : {"doc/rules", "../doc/rules", "../share/doc/torvex/rules"}) {
    const std::filesystem::path pages = (folder / below).lexically_normal();
    if (std::filesystem::is_regular_file(pages / "E101.md", error)) {
      const std::u8string text = pages.generic_u8string();
      return std::string(text.begin(), text.end());
    }
  }
  return {};
}

int severity_number(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return 1;
    case Severity::kWarning:
      return 2;
    case Severity::kNote:
      return 3;
  }
  return 3;
}

class Server {
 public:
  Server(const char* program) : writer_(1), rule_pages_(rule_pages_folder(program)) {
    includers_ = std::make_unique<Includers>(files_, [this](const std::string& deck) {
      return settings_of(deck).include_search;
    });
  }

  int run(Inbox& inbox);

 private:
  void handle(const std::string& body);
  void request(const json& id, const std::string& method, const json& params);
  void notification(const std::string& method, const json& params);

  void respond(const json& id, json result) {
    send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
  }
  void respond_error(const json& id, int code, const std::string& message) {
    send(json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", {{"code", code}, {"message", message}}}});
  }
  void notify(const std::string& method, json params) {
    send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  void log(int type, const std::string& message) {
    notify("window/logMessage", {{"type", type}, {"message", "torvex: " + message}});
  }
  void send(const json& message) {
    // Texts from decks may hold bytes that are not UTF-8: replaced.
    writer_.write(message.dump(-1, ' ', false, json::error_handler_t::replace));
  }

  // The settings the command line would use for a deck.
  Options settings_of(const std::string& deck);
  // The document's path, from params.textDocument.uri.
  std::string document_path(const json& params);

  void did_open(const json& params);
  void did_change(const json& params);
  // Checks the models of path after delay.
  void schedule(const std::string& path, Clock::duration delay);
  void check_scheduled();
  void check_top(const std::string& top);
  void publish(const std::string& file);
  json diagnostic(const Finding& finding) const;

  // Navigation: the index of the model a file belongs to, made when first
  // asked for after a change; the field under a position.
  struct FieldAt {
    FieldIndex* index = nullptr;
    int file = -1;
    int entry = -1;
    ReadField field;
    FieldRole role;
    std::int64_t id = 0;  // 0: the field holds no ID
    // The range the field is part of (its THRU holds no ID).
    std::optional<IdRange> range;
    bool on_thru() const { return range && range->thru_number == field.number; }
  };
  // At most this many places are listed for a range's IDs (a range may
  // hold millions), and its IDs that resolve are counted so far.
  static constexpr std::size_t kRangeCap = 1000;
  FieldIndex* index_of(const std::string& file);
  bool field_at(const json& params, FieldAt* at);
  json range_of(const FieldIndex& index, std::uint32_t file, std::int64_t line,
                std::uint32_t begin, std::uint32_t end);
  json location(const FieldIndex& index, const FieldPlace& place) {
    return {{"uri", uri_of_path(index.files()[place.file])},
            {"range", range_of(index, place.file, place.line, place.begin, place.end)}};
  }
  json definition(const json& params);
  json references(const json& params);
  json hover(const json& params);
  json document_symbols(const json& params);

  std::map<std::string, std::unique_ptr<FieldIndex>> indexes_;

  MessageWriter writer_;
  std::string rule_pages_;
  ModelFiles files_;
  std::unique_ptr<Includers> includers_;
  std::string root_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exit_ = false;
  // The files whose models wait to be checked, and when.
  std::set<std::string> scheduled_;
  std::optional<Clock::time_point> check_at_;
  // The last check of each top deck, and the top decks each file was
  // last checked under.
  std::map<std::string, ModelFindings> models_;
  std::map<std::string, std::vector<std::string>> tops_of_;
};

Options Server::settings_of(const std::string& deck) {
  Options command_line;
  command_line.decks = {deck};
  settings::DeckSettings settings;
  std::string problem;
  if (!settings.prepare(command_line, &problem)) {
    log(kLogError, problem + "; the defaults are used");
    return Options();
  }
  return settings.of(0).options;
}

std::string Server::document_path(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const std::string path = path_of_uri(uri);
  if (path.empty()) throw std::invalid_argument("not a file: URI: " + uri);
  return normal_path(path);
}

json Server::diagnostic(const Finding& finding) const {
  const std::int64_t line = finding.line > 0 ? finding.line - 1 : 0;
  json d = {{"range",
             {{"start", {{"line", line}, {"character", 0}}},
              {"end", {{"line", line + 1}, {"character", 0}}}}},
            {"severity", severity_number(finding.severity)},
            {"code", finding.code},
            {"source", "torvex"},
            {"message", finding.message}};
  if (!rule_pages_.empty()) {
    d["codeDescription"] = {
        {"href", uri_of_path(rule_pages_ + "/" + finding.code + ".md")}};
  }
  return d;
}

void Server::publish(const std::string& file) {
  json list = json::array();
  std::set<std::string> written;
  for (const auto& [top, model] : models_) {
    for (const Finding& finding : model.findings) {
      if (finding.file != file) continue;
      json d = diagnostic(finding);
      // The same finding of two models that share the file, once.
      if (written.insert(d.dump(-1, ' ', false, json::error_handler_t::replace)).second)
        list.push_back(std::move(d));
    }
  }
  notify("textDocument/publishDiagnostics",
         {{"uri", uri_of_path(file)}, {"diagnostics", std::move(list)}});
}

void Server::check_top(const std::string& top) {
  std::set<std::string> touched;
  auto old = models_.find(top);
  if (old != models_.end())
    touched.insert(old->second.files.begin(), old->second.files.end());
  ModelFindings model = check_model(top, settings_of(top), &files_);
  if (!model.problem.empty()) log(kLogWarning, model.problem);
  touched.insert(model.files.begin(), model.files.end());
  for (const Finding& finding : model.findings) touched.insert(finding.file);
  models_[top] = std::move(model);
  for (const std::string& file : touched) publish(file);
}

void Server::schedule(const std::string& path, Clock::duration delay) {
  scheduled_.insert(path);
  // The fields may have changed: the indexes are made again when asked.
  indexes_.clear();
  const Clock::time_point at = Clock::now() + delay;
  // Each change puts the check back; an open or a save brings it forward.
  if (!check_at_ || delay > Clock::duration::zero() || at < *check_at_) check_at_ = at;
}

void Server::check_scheduled() {
  std::set<std::string> files = std::move(scheduled_);
  scheduled_.clear();
  check_at_.reset();
  std::set<std::string> tops;
  for (const std::string& file : files) {
    std::vector<std::string> now = includers_->top_decks(file, root_);
    // A model no longer checked for this file: its findings go.
    for (const std::string& before : tops_of_[file]) {
      if (std::find(now.begin(), now.end(), before) != now.end()) continue;
      auto old = models_.find(before);
      if (before == file && old != models_.end()) {
        const std::vector<std::string> gone = old->second.files;
        models_.erase(old);
        for (const std::string& path : gone) publish(path);
      }
    }
    tops_of_[file] = now;
    tops.insert(now.begin(), now.end());
  }
  for (const std::string& top : tops) check_top(top);
  // The copies of files on disk that no model checked holds go.
  std::set<std::string, std::less<>> held;
  for (const auto& [top, model] : models_)
    held.insert(model.files.begin(), model.files.end());
  files_.keep_only(held);
}

void Server::did_open(const json& params) {
  const std::string path = document_path(params);
  files_.open_text(path, params.at("textDocument").at("text").get<std::string>());
  schedule(path, Clock::duration::zero());
}

void Server::did_change(const json& params) {
  const std::string path = document_path(params);
  HeldText* text = files_.text(path);
  if (text == nullptr) {
    log(kLogWarning, "a change to a document not open: " + path);
    return;
  }
  for (const json& change : params.at("contentChanges")) {
    if (change.contains("range")) {
      const json& range = change.at("range");
      auto position = [](const json& at) {
        return Position{at.at("line").get<std::int64_t>(),
                        at.at("character").get<std::int64_t>()};
      };
      apply_edit(text, position(range.at("start")), position(range.at("end")),
                 change.at("text").get<std::string>());
    } else {
      text->assign(change.at("text").get<std::string>());
    }
  }
  files_.text_changed(path);
  schedule(path, kTypingPause);
}

void Server::notification(const std::string& method, const json& params) {
  if (method == "exit") {
    exit_ = true;
    return;
  }
  if (!initialized_) return;  // only exit counts before initialize
  if (method == "textDocument/didOpen") {
    did_open(params);
  } else if (method == "textDocument/didChange") {
    did_change(params);
  } else if (method == "textDocument/didSave") {
    schedule(document_path(params), Clock::duration::zero());
  } else if (method == "textDocument/didClose") {
    const std::string path = document_path(params);
    files_.close_text(path);
    // The file on disk counts again.
    schedule(path, Clock::duration::zero());
  }
  // initialized, $/cancelRequest, and notifications not known: nothing.
}

void Server::request(const json& id, const std::string& method, const json& params) {
  if (method == "initialize") {
    if (params.is_object()) {
      std::string root;
      if (params.contains("rootUri") && params["rootUri"].is_string()) {
        root = path_of_uri(params["rootUri"].get<std::string>());
      } else if (params.contains("rootPath") && params["rootPath"].is_string()) {
        root = params["rootPath"].get<std::string>();
      }
      if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
          !params["workspaceFolders"].empty() && root.empty()) {
        root = path_of_uri(params["workspaceFolders"][0].at("uri").get<std::string>());
      }
      if (!root.empty()) root_ = normal_path(root);
    }
    initialized_ = true;
    json capabilities = {
        {"positionEncoding", "utf-16"},
        {"textDocumentSync",
         {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"hoverProvider", true},
        {"documentSymbolProvider", true}};
    respond(id, {{"capabilities", capabilities},
                 {"serverInfo", {{"name", "torvex"}, {"version", TORVEX_VERSION}}}});
    return;
  }
  if (!initialized_) {
    respond_error(id, kServerNotInitialized, "the server is not initialized");
    return;
  }
  if (method == "shutdown") {
    shut_down_ = true;
    respond(id, nullptr);
    return;
  }
  if (shut_down_) {
    respond_error(id, kInvalidRequest, "the server is shut down");
    return;
  }
  if (method == "textDocument/definition") {
    respond(id, definition(params));
  } else if (method == "textDocument/references") {
    respond(id, references(params));
  } else if (method == "textDocument/hover") {
    respond(id, hover(params));
  } else if (method == "textDocument/documentSymbol") {
    respond(id, document_symbols(params));
  } else {
    respond_error(id, kMethodNotFound, "no such method: " + method);
  }
}

FieldIndex* Server::index_of(const std::string& file) {
  std::vector<std::string> tops = includers_->top_decks(file, root_);
  const std::string& top = tops.front();
  auto found = indexes_.find(top);
  if (found == indexes_.end()) {
    auto index = std::make_unique<FieldIndex>();
    index->build(top, settings_of(top).include_search, &files_);
    found = indexes_.emplace(top, std::move(index)).first;
  }
  // A file that its top deck does not reach after all: indexed alone.
  if (found->second->file_index(file) < 0 && top != file) {
    auto alone = indexes_.find(file);
    if (alone == indexes_.end()) {
      auto index = std::make_unique<FieldIndex>();
      index->build(file, settings_of(file).include_search, &files_);
      alone = indexes_.emplace(file, std::move(index)).first;
    }
    return alone->second.get();
  }
  return found->second.get();
}

json Server::range_of(const FieldIndex& index, std::uint32_t file, std::int64_t line,
                      std::uint32_t begin, std::uint32_t end) {
  const std::optional<std::string_view> text = files_.held(index.files()[file]);
  const std::string_view content = text ? line_of(*text, line) : std::string_view();
  auto units = [&](std::uint32_t byte) {
    return utf16_length(content.substr(0, std::min<std::size_t>(byte, content.size())));
  };
  return {{"start", {{"line", line}, {"character", units(begin)}}},
          {"end", {{"line", line}, {"character", units(end)}}}};
}

bool Server::field_at(const json& params, FieldAt* at) {
  const std::string path = document_path(params);
  const json& position = params.at("position");
  const std::int64_t line = position.at("line").get<std::int64_t>();
  const std::int64_t character = position.at("character").get<std::int64_t>();
  at->index = index_of(path);
  at->file = at->index->file_index(path);
  if (at->file < 0) return false;
  at->entry = at->index->entry_at(static_cast<std::uint32_t>(at->file), line);
  if (at->entry < 0) return false;
  const std::optional<std::string_view> text = files_.held(path);
  if (!text) return false;
  const std::string_view content = line_of(*text, line);
  const std::size_t byte = offset_of(content, Position{0, character});
  const std::vector<ReadField> fields = at->index->fields_of(at->entry, *text);
  for (const ReadField& field : fields) {
    // Anywhere in the field's columns, or just after its text.
    if (field.line == line && field.begin < field.end &&
        ((field.span_begin <= byte && byte < field.span_end) || byte == field.end)) {
      at->field = field;
      at->role = at->index->role(at->entry, at->field.number);
      at->range = at->index->range_of(at->entry, fields, at->field.number);
      // A range's fields do what its first does.
      if (at->range) at->role = at->range->role;
      if (at->role.kind != FieldRole::kNone && !at->on_thru()) {
        const std::size_t digits = at->field.text.find_first_not_of("+-");
        std::int64_t id = 0;
        bool whole = digits != std::string::npos;
        for (std::size_t i = digits; whole && i < at->field.text.size(); ++i) {
          const char c = at->field.text[i];
          if (c < '0' || c > '9' || id > 100000000000000000)
            whole = false;
          else
            id = id * 10 + (c - '0');
        }
        if (whole && at->field.text[0] != '-') at->id = id;
      }
      return true;
    }
  }
  return false;
}

json Server::definition(const json& params) {
  FieldAt at;
  if (!field_at(params, &at)) return nullptr;
  std::vector<FieldPlace> places;
  if (at.on_thru()) {
    // The definitions of the range's IDs, as many as kRangeCap.
    for (int space : at.role.spaces) {
      for (const FieldPlace& place : at.index->definitions_in(
               space, at.range->first, at.range->last, kRangeCap - places.size()))
        places.push_back(place);
    }
  } else if (at.id > 0) {
    for (int space : at.role.spaces) {
      if (const std::optional<FieldPlace> place = at.index->definition(space, at.id))
        places.push_back(*place);
    }
  }
  json found = json::array();
  for (const FieldPlace& place : places) {
    json where = location(*at.index, place);
    // The entry's line from its start: where the editor lands.
    where["range"]["start"]["character"] = 0;
    found.push_back(std::move(where));
  }
  return found.empty() ? json(nullptr) : found;
}

json Server::references(const json& params) {
  FieldAt at;
  if (!field_at(params, &at) || (at.id <= 0 && !at.on_thru())) return nullptr;
  const bool with_definition =
      params.contains("context") && params["context"].value("includeDeclaration", false);
  json found = json::array();
  if (at.on_thru()) {
    // The fields and ranges that use one of the range's IDs, as many as
    // kRangeCap, after their definitions when asked for.
    std::size_t listed = 0;
    for (int space : at.role.spaces) {
      std::vector<FieldPlace> places;
      if (with_definition)
        places = at.index->definitions_in(space, at.range->first, at.range->last,
                                          kRangeCap - listed);
      for (const FieldPlace& place :
           at.index->lookups_in(space, at.range->first, at.range->last,
                                kRangeCap - listed - places.size()))
        places.push_back(place);
      listed += places.size();
      for (const FieldPlace& place : places) found.push_back(location(*at.index, place));
    }
    return found;
  }
  for (int space : at.role.spaces) {
    if (with_definition) {
      if (const std::optional<FieldPlace> place = at.index->definition(space, at.id))
        found.push_back(location(*at.index, *place));
    }
    for (const FieldPlace& place : at.index->lookups(space, at.id))
      found.push_back(location(*at.index, place));
  }
  return found;
}

json Server::hover(const json& params) {
  FieldAt at;
  if (!field_at(params, &at)) return nullptr;
  const IndexedEntry& entry = at.index->entries()[static_cast<std::size_t>(at.entry)];
  const model::EntryTable& table = model::EntryTable::get();
  // Appended piece by piece: g++ 12 warns wrongly of "text" + std::string
  // (GCC bug 105329).
  std::string text;
  auto add = [&text](auto... pieces) { (text.append(pieces), ...); };
  add("**", entry.name);
  if (entry.section != Section::kCaseControl && entry.id > 0)
    add(" ", std::to_string(entry.id));
  add("**");
  if (at.field.number > 0) {
    add(", field ", std::to_string(at.field.number));
    const int row = table.find(entry.name);
    const model::FieldSpec* layout =
        row < 0 ? nullptr : table.entry(row).field(at.field.number);
    // A range's THRU, or a last ID in a field that is something else in
    // the entry's other form (PLOAD4), goes without a label of its own.
    const bool own_label = layout != nullptr && !at.on_thru() &&
                           (!at.range || at.field.number != at.range->last_number ||
                            layout->kind == model::FieldKind::kDefine ||
                            layout->kind == model::FieldKind::kLookUp);
    if (own_label) add(" ", table.entry(row).label(at.field.number, *layout));
  } else {
    add(", its set ID");
  }
  add(": `", at.field.text, "`");
  if (at.role.kind != FieldRole::kNone && at.id > 0) {
    std::optional<FieldPlace> place;
    for (int space : at.role.spaces) {
      if ((place = at.index->definition(space, at.id))) break;
    }
    const std::string noun = at.role.spaces.empty()
                                 ? std::string("ID")
                                 : std::string(table.space(at.role.spaces[0]).noun);
    const std::string id = std::to_string(at.id);
    if (at.role.kind == FieldRole::kDefines) {
      std::size_t uses = 0;
      for (int space : at.role.spaces) uses += at.index->lookups(space, at.id).size();
      add("\n\ndefines ", noun, " ", id, ", looked up ", std::to_string(uses),
          uses == 1 ? " time" : " times");
    } else if (!place) {
      add("\n\n", noun, " ", id, " resolves to nothing");
    } else {
      const IndexedEntry& target = at.index->entries()[place->entry];
      std::string file = at.index->files()[place->file];
      if (!root_.empty() && file.size() > root_.size() &&
          file.compare(0, root_.size(), root_) == 0 && file[root_.size()] == '/')
        file.erase(0, root_.size() + 1);
      add("\n\n", noun, " ", id, " resolves to ", target.name, " ",
          std::to_string(target.id), ", ", file, " line ",
          std::to_string(place->line + 1));
    }
  }
  if (at.range && !at.role.spaces.empty()) {
    const IdRange& range = *at.range;
    const int row = table.find(entry.name);
    const model::FieldSpec* layout =
        row < 0 ? nullptr : table.entry(row).field(range.first_number);
    const std::string label = layout == nullptr
                                  ? std::string("ID")
                                  : table.entry(row).label(range.first_number, *layout);
    const std::int64_t size = range.last - range.first + 1;
    const std::string ids = std::to_string(size) + " " +
                            std::string(table.space(at.role.spaces[0]).noun) +
                            (size == 1 ? " ID" : " IDs");
    add("\n\n", label, " = ", std::to_string(range.first), " THRU ",
        std::to_string(range.last), ": ");
    if (at.role.kind == FieldRole::kDefines) {
      std::size_t uses = 0;
      for (int space : at.role.spaces)
        uses += at.index->lookup_count(space, range.first, range.last);
      add("defines ", ids, ", looked up ", std::to_string(uses),
          uses == 1 ? " time" : " times");
    } else {
      // Counted up to kRangeCap IDs defined one by one.
      CappedCount resolved;
      for (int space : at.role.spaces) {
        const CappedCount in_space = at.index->defined_count(
            space, range.first, range.last, static_cast<std::int64_t>(kRangeCap));
        resolved.count += in_space.count;
        resolved.exact = resolved.exact && in_space.exact;
      }
      if (resolved.count == 0 && resolved.exact) {
        add("none of its ", ids, " resolves");
      } else {
        add(resolved.exact ? "" : "at least ", std::to_string(resolved.count), " of its ",
            ids, resolved.count == 1 && resolved.exact ? " resolves" : " resolve");
      }
    }
  }
  return {{"contents", {{"kind", "markdown"}, {"value", text}}},
          {"range", range_of(*at.index, static_cast<std::uint32_t>(at.file),
                             at.field.line, at.field.begin, at.field.end)}};
}

json Server::document_symbols(const json& params) {
  // The outline: the sections of a top deck, the subcases, and the bulk
  // data entries by kind (the first kShownPerKind of each).
  constexpr std::size_t kShownPerKind = 10000;
  constexpr int kNamespace = 3, kClass = 5, kModule = 2, kVariable = 13;
  const std::string path = document_path(params);
  FieldIndex* index = index_of(path);
  const int file = index->file_index(path);
  json symbols = json::array();
  const std::optional<std::string_view> held = files_.held(path);
  if (file < 0 || !held) return symbols;
  const LineTable lines(*held);
  auto range = [&](std::int64_t first, std::int64_t last) {
    return json{{"start", {{"line", first}, {"character", 0}}},
                {"end", {{"line", last}, {"character", utf16_length(lines.line(last))}}}};
  };
  auto symbol = [&](const std::string& name, int kind, std::int64_t first,
                    std::int64_t last) {
    return json{{"name", name},
                {"kind", kind},
                {"range", range(first, last)},
                {"selectionRange", range(first, first)}};
  };
  json subcases = json::array();
  std::map<std::string, json> kinds;
  std::map<std::string, std::size_t> counts;
  std::int64_t last_line = 0;
  for (std::size_t i = 0; i < index->entries().size(); ++i) {
    const IndexedEntry& e = index->entries()[i];
    if (e.file != static_cast<std::uint32_t>(file)) continue;
    last_line = std::max(last_line, e.last_line);
    if (e.subcase) {
      subcases.push_back(
          symbol("SUBCASE " + std::to_string(e.id), kModule, e.first_line, e.last_line));
    } else if (e.section == Section::kBulk) {
      if (counts[e.name]++ >= kShownPerKind) continue;
      json& list = kinds[e.name];
      if (list.is_null()) list = json::array();
      list.push_back(symbol(e.name + " " + std::to_string(e.id), kVariable, e.first_line,
                            e.last_line));
    }
  }
  // A subcase reaches to the line before the next, the last to the bulk
  // data.
  const std::int64_t case_end =
      file == 0 && index->bulk_line() > 0 ? index->bulk_line() - 1 : last_line;
  for (std::size_t i = 0; i < subcases.size(); ++i) {
    const std::int64_t first = subcases[i]["range"]["start"]["line"].get<std::int64_t>();
    const std::int64_t last =
        i + 1 < subcases.size()
            ? subcases[i + 1]["range"]["start"]["line"].get<std::int64_t>() - 1
            : std::max(first, case_end);
    subcases[i]["range"] = range(first, last);
  }
  json by_kind = json::array();
  for (auto& [name, list] : kinds) {
    const std::size_t count = counts[name];
    const std::int64_t first = list.front()["range"]["start"]["line"].get<std::int64_t>();
    const std::int64_t last = list.back()["range"]["end"]["line"].get<std::int64_t>();
    json group = symbol(name + " (" + std::to_string(count) + ")", kClass, first,
                        std::max(first, last));
    group["children"] = std::move(list);
    by_kind.push_back(std::move(group));
  }
  if (file == 0 && index->cend_line() >= 0) {
    const std::int64_t cend = index->cend_line();
    symbols.push_back(symbol("Executive control", kNamespace, 0, cend));
    const std::int64_t bulk = index->bulk_line();
    json case_control =
        symbol("Case control", kNamespace, cend + 1 <= case_end ? cend + 1 : cend,
               std::max(cend, case_end));
    case_control["children"] = std::move(subcases);
    symbols.push_back(std::move(case_control));
    if (bulk >= 0) {
      json bulk_data =
          symbol("Bulk data", kNamespace, bulk,
                 std::max<std::int64_t>(bulk, lines.line(0).empty() ? bulk : last_line));
      bulk_data["children"] = std::move(by_kind);
      symbols.push_back(std::move(bulk_data));
    }
    return symbols;
  }
  for (json& s : subcases) symbols.push_back(std::move(s));
  for (json& s : by_kind) symbols.push_back(std::move(s));
  return symbols;
}

void Server::handle(const std::string& body) {
  json message;
  try {
    message = json::parse(body);
  } catch (const json::exception& error) {
    respond_error(nullptr, kParseError, std::string("not JSON: ") + error.what());
    return;
  }
  if (!message.is_object() || !message.contains("method") ||
      !message["method"].is_string() ||
      (message.contains("id") && !message["id"].is_string() &&
       !message["id"].is_number_integer())) {
    // A response from the client (to nothing the server asks) is no error.
    if (message.is_object() && message.contains("id") &&
        (message.contains("result") || message.contains("error")))
      return;
    json id = message.is_object() && message.contains("id") &&
                      (message["id"].is_string() || message["id"].is_number_integer())
                  ? message["id"]
                  : json(nullptr);
    respond_error(id, kInvalidRequest, "not a JSON-RPC request or notification");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const json params = message.contains("params") ? message["params"] : json::object();
  const bool is_request = message.contains("id");
  try {
    if (is_request) {
      request(message["id"], method, params);
    } else {
      notification(method, params);
    }
  } catch (const json::exception& error) {
    if (is_request) {
      respond_error(message["id"], kInvalidParams, error.what());
    } else {
      log(kLogError, method + ": " + error.what());
    }
  } catch (const std::invalid_argument& error) {
    if (is_request) {
      respond_error(message["id"], kInvalidParams, error.what());
    } else {
      log(kLogError, method + ": " + error.what());
    }
  } catch (const std::exception& error) {
    if (is_request) {
      respond_error(message["id"], kInternalError, error.what());
    } else {
      log(kLogError, method + ": " + error.what());
    }
  }
}

int Server::run(Inbox& inbox) {
  for (;;) {
    std::optional<Incoming> next;
    {
      std::unique_lock<std::mutex> lock(inbox.mutex);
      if (check_at_) {
        inbox.arrived.wait_until(lock, *check_at_,
                                 [&] { return !inbox.messages.empty(); });
      } else {
        inbox.arrived.wait(lock, [&] { return !inbox.messages.empty(); });
      }
      if (!inbox.messages.empty()) {
        next = std::move(inbox.messages.front());
        inbox.messages.pop_front();
      }
    }
    if (!next) {
      if (check_at_ && Clock::now() >= *check_at_) {
        try {
          check_scheduled();
        } catch (const std::exception& error) {
          log(kLogError, std::string("the check failed: ") + error.what());
        }
      }
      continue;
    }
    switch (next->kind) {
      case Read::kEnd:
        return shut_down_ ? 0 : 1;
      case Read::kBadHeader:
        log(kLogError, "a message skipped: " + next->body);
        break;
      case Read::kMessage:
        handle(next->body);
        if (exit_) return shut_down_ ? 0 : 1;
        break;
    }
    // Checks wait while messages are at hand; a check is due once its
    // time has come, whatever comes after.
    if (check_at_ && Clock::now() >= *check_at_) {
      try {
        check_scheduled();
      } catch (const std::exception& error) {
        log(kLogError, std::string("the check failed: ") + error.what());
      }
    }
  }
}

}  // namespace

int run_server(const char* program) {
  binary_standard_streams();
  auto inbox = std::make_shared<Inbox>();
  // The reading thread waits on the input; it is left behind at exit.
  std::thread([inbox] {
    MessageReader reader(0);
    for (;;) {
      Incoming incoming;
      std::string problem;
      incoming.kind = reader.next(&incoming.body, &problem);
      if (incoming.kind == Read::kBadHeader) incoming.body = problem;
      const bool end = incoming.kind == Read::kEnd;
      {
        std::lock_guard<std::mutex> lock(inbox->mutex);
        inbox->messages.push_back(std::move(incoming));
      }
      inbox->arrived.notify_one();
      if (end) return;
    }
  }).detach();
  Server server(program);
  return server.run(*inbox);
}

}  // namespace torvex::lsp
