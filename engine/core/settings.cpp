/*
 * Keeps a flat table of numbers and strings in memory and mirrors it in a JSON file. The first
 * access loads the default file unless Open has already chosen another. Getters read memory only,
 * while a change rewrites the whole file at once. A file that does not hold such a table is moved
 * aside if possible, and the table starts empty. The one Store has no lock, so calls from several
 * threads must not overlap.
 */
#include "engine/core/settings.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/file_io.h"
#include "engine/core/json_text_file.h"
#include "engine/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// An empty path means that nothing has been loaded yet; dirty means that memory holds a change the
// file does not.
struct Store {
  std::optional<fs::path> path;
  Json values = Json::object();
  bool dirty = false;
};

Store& GetStore() {
  static Store s;
  return s;
}

// Reads the flat object of settings in one pass. Each key is found through a hash index, so
// loading takes time in proportion to the number of keys (the ordered tree's own insertion
// searches its keys one by one). A repeated key keeps its first place and its last value. A
// syntax error is what a broken file is reported for; else the first value of the wrong kind.
class FlatObjectReader {
 public:
  explicit FlatObjectReader(Json& out) : out_(out) { out_ = Json::object(); }

  bool null() { return Wrong(); }
  bool boolean(bool) { return Wrong(); }
  bool number_integer(Json::number_integer_t v) { return Put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return Put(v); }
  bool string(std::string& v) { return Put(std::move(v)); }
  bool binary(Json::binary_t&) { return Wrong(); }
  // Only an object at depth 0 is the settings table; one nested inside it is a value of the wrong
  // kind. Depth is still counted there, so that the matching end brings the reader back to the
  // right level.
  bool start_object(size_t) {
    if (depth_ == 0)
      topIsObject_ = true;
    else
      Wrong();
    ++depth_;
    return true;
  }
  bool start_array(size_t) {
    Wrong();
    ++depth_;
    return true;
  }
  bool end_object() { return Leave(); }
  bool end_array() { return Leave(); }
  bool key(std::string& key) {
    if (depth_ == 1) key_ = std::move(key);
    return true;
  }
  // Returning false ends the parse; the other handlers return true and let it go on.
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntax_ = JsonErrorText(e);
    return false;
  }

  // Empty when the file holds settings.
  std::string why() const { return !syntax_.empty() ? syntax_ : wrong_; }

 private:
  // Records the first complaint but lets parsing continue, so that a syntax error further on is
  // still found and wins in why(). In {"a": [true]} the array is reported as 'a' at depth 1, and
  // the true inside it, at depth 2, adds nothing.
  bool Wrong() {
    if (wrong_.empty() && depth_ <= 1)
      wrong_ = depth_ == 0 || !topIsObject_ ? "it is not a JSON object"
                                            : "'" + key_ + "' is not a number or a string";
    return true;
  }

  bool Leave() {
    --depth_;
    return true;
  }

  template <class V>
  bool Put(V&& value) {
    if (depth_ != 1 || !topIsObject_) return Wrong();
    auto& members = out_.get_ref<Json::object_t&>();
    // The index a new member would get is its count before the append. Members are only appended,
    // so stored indexes stay valid. For {"a":1,"b":2,"a":3} the second "a" finds index 0 and
    // overwrites it, giving a = 3, b = 2.
    const auto [at, added] = index_.try_emplace(key_, members.size());
    if (added)
      members.emplace_back(key_, std::forward<V>(value));
    else
      (members.begin() + static_cast<std::ptrdiff_t>(at->second))->second = std::forward<V>(value);
    return true;
  }

  Json& out_;
  int depth_ = 0;
  bool topIsObject_ = false;
  std::string key_, syntax_, wrong_;
  std::unordered_map<std::string, size_t> index_;
};

void Load(Store& s, const fs::path& path) {
  // Set before anything can go wrong, so that later writes have a target even when the file is
  // absent or bad. Values of a previously opened file are dropped, unsaved ones included.
  s.path = path;
  s.values = Json::object();
  s.dirty = false;
  std::error_code ec;
  fs::remove(fs::path(path.string() + ".tmp"), ec);  // a write that never finished
  // A missing file is not an error: the settings are simply empty and nothing is logged.
  if (!fs::exists(path, ec)) return;
  std::string why;
  const std::optional<std::string> text = ReadFileBytes(path);
  Json parsed;
  if (!text) {
    why = "it cannot be read";
  } else {
    FlatObjectReader reader(parsed);
    // The result is not needed, because the reader keeps the reason for a failure. It fills a
    // separate tree, so a half-read file never reaches the store.
    Json::sax_parse(text->begin(), text->end(), &reader);
    why = reader.why();
  }
  if (why.empty()) {
    s.values = std::move(parsed);
    return;
  }
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const fs::path aside = path.string() + ".corrupt-" + std::to_string(stamp);
  // Moving the bad file away keeps its content from being overwritten by the next write to the
  // same path.
  fs::rename(path, aside, ec);
  if (ec) {
    Log::Error("Settings file " + path.string() + " is unreadable (" + why +
               ") and could not be kept aside (" + ec.message() + "); empty settings are used");
  } else {
    Log::Error("Settings file " + path.string() + " is unreadable (" + why + "); kept aside as " +
               aside.filename().string() + " and replaced by empty settings");
  }
}

// Other functions reach the store through here, so the default path is asked for only if Open has
// not run before the first use.
Store& Opened() {
  Store& s = GetStore();
  if (!s.path) Load(s, Application::persistentDataPath() / "settings.json");
  return s;
}

void Persist(Store& s) {
  // Marked before the write and cleared only on success, so after a failure Save, or the next
  // change, tries again with the full table.
  s.dirty = true;
  if (WriteFileAtomically(*s.path, s.values.dump(1))) {
    s.dirty = false;
  } else {
    Log::Error("Settings could not be written to " + s.path->string() +
               "; the previous file is unchanged");
  }
}

template <class T>
void Set(std::string_view key, T value) {
  Store& s = Opened();
  s.values[std::string(key)] = value;
  Persist(s);
}
}  // namespace

// True for a value of either kind: a key holding a string exists, yet GetInt returns the default
// for it.
bool Settings::HasKey(std::string_view key) { return Opened().values.contains(key); }

int Settings::GetInt(std::string_view key, int defaultValue) {
  Store& s = Opened();
  auto it = s.values.find(key);
  return it != s.values.end() && it->is_number_integer() ? it->get<int>() : defaultValue;
}

void Settings::SetInt(std::string_view key, int value) { Set(key, value); }

float Settings::GetFloat(std::string_view key, float defaultValue) {
  Store& s = Opened();
  auto it = s.values.find(key);
  // A number written without a fraction or exponent is an integer to the parser, so 2 in the file
  // yields the default here. SetFloat(2) is written as 2.0 and reads back.
  return it != s.values.end() && it->is_number_float() ? it->get<float>() : defaultValue;
}

void Settings::SetFloat(std::string_view key, float value) { Set(key, static_cast<double>(value)); }

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
  Store& s = Opened();
  auto it = s.values.find(key);
  return it != s.values.end() && it->is_string() ? it->get<std::string>()
                                                 : std::string(defaultValue);
}

void Settings::SetString(std::string_view key, std::string_view value) {
  Set(key, std::string(value));
}

void Settings::DeleteKey(std::string_view key) {
  Store& s = Opened();
  // Deleting an absent key leaves the file untouched.
  if (s.values.erase(std::string(key)) > 0) Persist(s);
}

void Settings::DeleteAll() {
  Store& s = Opened();
  s.values = Json::object();
  Persist(s);
}

void Settings::Save() {
  Store& s = Opened();
  // Changes are already written as they are made, so this does work only after a failed write.
  if (s.dirty) Persist(s);
}

void Settings::Open(const std::filesystem::path& file) { Load(GetStore(), file); }

// May itself trigger the first load, since the path is unknown until then.
std::filesystem::path Settings::file() { return *Opened().path; }

}  // namespace engine
