#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Persistent key-value settings of the device. A write is readable at once and reaches the
// disk atomically (temporary file, flush, rename): a crash leaves the old or the new file.
// A broken file found on load is logged, kept aside and replaced by empty settings.
class Settings {
 public:
  static bool HasKey(std::string_view key);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetString(std::string_view key, std::string_view value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes are saved as they happen; this retries a write that failed.
  static void Save();

  // Reads the settings from this file, which later writes replace. By default the file is
  // settings.json in the application's persistent data folder.
  static void Open(const std::filesystem::path& file);
  static std::filesystem::path file();
};

}  // namespace engine
