/*
 * Keeps the settings in one JSON object in memory and writes the whole object to disk on each
 * change. The first call through Opened() loads the default file, unless Open() has chosen
 * another; setters then go through Set() to Persist(), and getters read from memory. A failed
 * write leaves the store dirty with the new values still in memory, until Save() or a later change
 * writes them.
 */
#include "engine/core/settings.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/file_io.h"
#include "engine/core/json_text_file.h"
#include "engine/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Store {
  std::optional<fs::path> path;
  Json values = Json::object();
  bool dirty = false;
};

Store& GetStore() {
  static Store s;
  return s;
}

// Booleans, nulls, arrays and nested objects are refused, as no getter reads them.
bool IsValidValue(const Json& v) {
  return v.is_number_integer() || v.is_number_float() || v.is_string();
}

void Load(Store& s, const fs::path& path) {
  // Set before the file is read, so later writes go here even when loading fails.
  s.path = path;
  s.values = Json::object();
  s.dirty = false;
  std::error_code ec;
  fs::remove(fs::path(path.string() + ".tmp"), ec);  // a write that never finished
  // A missing file is no error: it means empty settings and no log line.
  if (!fs::exists(path, ec)) return;
  std::string why;
  const std::optional<std::string> text = ReadFileBytes(path);
  std::optional<Json> parsed;
  if (!text)
    why = "it cannot be read";
  else
    parsed = ParseJsonText<Json>(*text, why);
  if (parsed && !parsed->is_object()) why = "it is not a JSON object";
  // One bad value rejects the whole file; `why` names the last one found.
  if (parsed && parsed->is_object())
    for (auto& [key, value] : parsed->items())
      if (!IsValidValue(value)) why = "'" + key + "' is not a number or a string";
  // An empty reason stands for success, so ParseJsonText must give one whenever it returns no
  // value: *parsed is read next without another test.
  if (why.empty()) {
    s.values = std::move(*parsed);
    return;
  }
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // Moved away so that the next write does not replace it; the seconds since the epoch keep files
  // set aside at different times apart.
  const fs::path aside = path.string() + ".corrupt-" + std::to_string(stamp);
  fs::rename(path, aside, ec);
  if (ec) {
    Log::Error("Settings file " + path.string() + " is unreadable (" + why +
               ") and could not be kept aside (" + ec.message() + "); empty settings are used");
  } else {
    Log::Error("Settings file " + path.string() + " is unreadable (" + why + "); kept aside as " +
               aside.filename().string() + " and replaced by empty settings");
  }
}

Store& Opened() {
  Store& s = GetStore();
  if (!s.path) Load(s, Application::persistentDataPath() / "settings.json");
  return s;
}

void Persist(Store& s) {
  // Cleared only when the write succeeds, which is what Save() looks at.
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

bool Settings::HasKey(std::string_view key) { return Opened().values.contains(key); }

int Settings::GetInt(std::string_view key, int defaultValue) {
  Store& s = Opened();
  auto it = s.values.find(key);
  // A value of another type counts as missing: a stored 2.0 or "2" gives the default.
  return it != s.values.end() && it->is_number_integer() ? it->get<int>() : defaultValue;
}

void Settings::SetInt(std::string_view key, int value) { Set(key, value); }

float Settings::GetFloat(std::string_view key, float defaultValue) {
  Store& s = Opened();
  auto it = s.values.find(key);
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
  if (s.values.erase(std::string(key)) > 0) Persist(s);
}

void Settings::DeleteAll() {
  Store& s = Opened();
  s.values = Json::object();
  Persist(s);
}

void Settings::Save() {
  Store& s = Opened();
  if (s.dirty) Persist(s);
}

// Drops what the store holds, including changes that a failed write left unsaved.
void Settings::Open(const std::filesystem::path& file) { Load(GetStore(), file); }

std::filesystem::path Settings::file() { return *Opened().path; }

}  // namespace engine
