/*
 * Answers from a semicolon-separated list in the settings and records every name asked about, the
 * empty one included, until a static reset.
 */
#include "engine/device/installed_applications.h"

#include "engine/core/engine.h"
#include "engine/core/settings.h"

namespace engine {
namespace {

std::vector<std::string>& Queries() {
  static std::vector<std::string> queries;
  return queries;
}
void ResetQueries() { Queries().clear(); }
ENGINE_STATIC_RESET(ResetQueries);

}  // namespace

bool InstalledApplications::IsInstalled(std::string_view packageName) {
  Queries().emplace_back(packageName);
  // Without this, an empty entry, as between the separators of a;;b, would match an empty name.
  if (packageName.empty()) return false;
  const std::string installed = Settings::GetString(kSettingKey, "");
  std::string_view rest = installed;
  while (!rest.empty()) {
    const size_t split = rest.find(';');
    if (rest.substr(0, split) == packageName) return true;
    if (split == std::string_view::npos) break;
    rest.remove_prefix(split + 1);
  }
  return false;
}

const std::vector<std::string>& InstalledApplications::queries() { return Queries(); }

}  // namespace engine
