/*
 * Carries user settings and the content folder's configuration into the engine before the game
 * flow begins. Server address and language become global flow variables, the bundle port becomes a
 * catalog variable, and the configuration file goes to the application. Unusable addresses and
 * ports are logged and passed over.
 */
#include "app/start_up_settings.h"

#include <memory>
#include <system_error>

#include "app/options.h"
#include "engine/base/number_text.h"
#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/flow/variables.h"

namespace porrel::app {
namespace {

// An existing variable is changed in place, keeping its identity in the graph; a new one is added
// only when the name is unknown.
void SetGlobalString(const std::string& name, const std::string& value) {
  engine::FsmVariables& globals = engine::FsmVariables::GlobalVariables();
  if (engine::FsmString* existing = globals.GetFsmString(name)) {
    existing->SetValue(value);
    return;
  }
  auto variable = engine::MakeVariable(engine::VariableType::String, name);
  static_cast<engine::FsmString&>(*variable).SetValue(value);
  globals.Add(std::move(variable));
}

}  // namespace

// Strips every trailing slash first, so "host//" and "host" both give "host/serverList".
std::string ServerListUrl(std::string_view serverUrl) {
  while (!serverUrl.empty() && serverUrl.back() == '/') serverUrl.remove_suffix(1);
  return std::string(serverUrl) + "/serverList";
}

bool LoadApplicationConfiguration(const std::filesystem::path& content) {
  const std::filesystem::path file = content / kApplicationConfigurationFile;
  std::error_code ec;
  // The error code keeps exists from throwing; a path that cannot be examined counts as absent.
  if (!std::filesystem::exists(file, ec)) return true;
  return engine::Application::LoadConfiguration(file);
}

void SetStartUpGlobals() {
  if (engine::Settings::HasKey(kServerUrlKey)) {
    const std::string url = engine::Settings::GetString(kServerUrlKey);
    if (IsServerUrl(url))
      SetGlobalString("serverListURL", ServerListUrl(url));
    else
      engine::Log::Warning(std::string("The setting \"") + kServerUrlKey +
                           "\" is no http or https address; the default server is used");
  }
  if (engine::Settings::HasKey(kLanguageKey)) {
    const std::string language = engine::Settings::GetString(kLanguageKey);
    if (!language.empty()) SetGlobalString("language", language);
  }
}

// The catalog variable is set in every case, with 8766 when the setting is absent or unusable.
void SetCatalogVariables() {
  std::string port = "8766";
  if (engine::Settings::HasKey(kBundlesPortKey)) {
    // A number, or a text that holds one.
    int32_t number = engine::Settings::GetInt(kBundlesPortKey, 0);
    // 0 stands for "no number yet", so the text is tried next: "9000" gives 9000, while "abc"
    // leaves 0 and ends in the warning, as does 70000.
    if (number == 0 && !engine::TryParseInt32(engine::Settings::GetString(kBundlesPortKey), number))
      number = 0;
    if (number > 0 && number < 65536)
      port = std::to_string(number);
    else
      engine::Log::Warning(std::string("The setting \"") + kBundlesPortKey +
                           "\" is no port number; the bundle server is looked for on " + port);
  }
  engine::Content::SetCatalogVariable(kBundlesPortKey, port);
}

}  // namespace porrel::app
