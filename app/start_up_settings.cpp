/*
 * Turns two stored settings into string globals of the flow graph. A key that is absent writes
 * nothing, so whatever the globals already hold stays in force. The address must pass a check and
 * gains its path on the way, while the language is handed on as it stands.
 */
#include "app/start_up_settings.h"

#include <memory>

#include "app/options.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/flow/variables.h"

namespace porrel::app {
namespace {

// A global that exists is changed in place. A missing one gets its value before it is moved into
// the set.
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

// Trailing slashes go first, so "host//" gives "host/serverList".
std::string ServerListUrl(std::string_view serverUrl) {
  while (!serverUrl.empty() && serverUrl.back() == '/') serverUrl.remove_suffix(1);
  return std::string(serverUrl) + "/serverList";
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
    // An empty language is skipped without a warning.
    if (!language.empty()) SetGlobalString("language", language);
  }
}

}  // namespace porrel::app
