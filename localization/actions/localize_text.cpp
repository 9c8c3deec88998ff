/*
 * Text lookup for flow graphs that runs once on entering a state or again on each update. Each run
 * rebuilds the placeholders, asks the subclass's Lookup for a text, stores it or the default in
 * result, and then shows it on the target. An empty string from Lookup means no text was found.
 */
#include "localization/actions/localize_text.h"

#include <utility>

#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Localizables::Action {

ENGINE_REGISTER_ACTION(LocalizeText, "Tovrin.Localizables.Action.LocalizeText");
ENGINE_REGISTER_ACTION(QuickLocalizeText, "Tovrin.Localizables.Action.QuickLocalizeText");

void TextActionBase::Reset() {
  defaultValue = engine::FsmString::None();
  everyFrame = false;
  target = engine::FsmGameObject::None();
  onSuccess = nullptr;
}

void TextActionBase::OnEnter() {
  DoWork();
  if (!everyFrame) Finish();
}

const std::vector<Localizables::Parameter>& TextActionBase::Parameters() {
  parameters_.clear();
  bool missing = false;
  // Pairs go by index, so a skipped key still uses up its value: keys "a", "", "b" with values
  // "1", "2" give a=1 and an empty b, with the warning.
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string& key = keys[i].Value();
    if (key.empty()) continue;
    // A designer may leave the values shorter than the keys; the missing ones read as empty.
    missing |= i >= values.size();
    parameters_.emplace_back(key, i < values.size() ? values[i].Value() : std::string());
  }
  if (missing) WarnOnce("Fewer values than keys; the missing values are empty");
  return parameters_;
}

// A designer's short array is one line, not one a frame for a repeating action.
void TextActionBase::WarnOnce(const std::string& text) {
  // Both warnings share this flag, so whichever comes first silences the other.
  if (std::exchange(warned_, true)) return;
  LogWarning(text);
}

void TextActionBase::DoWork() {
  const std::string found = Lookup(Parameters());
  result.SetValue(found.empty() ? defaultValue.Value() : found);
  if (engine::GameObject* object = target.Value().get(); object && !object->IsDestroyed())
    GameObjectExtensions::SetText(object, result.Value());
  // Sent last, so the graph finds result already written.
  if (everyFrame && !found.empty()) SendEvent(onSuccess);
}

void LocalizeText::Reset() {
  TextActionBase::Reset();
  localizeKey = engine::FsmString::None();
}

std::string LocalizeText::Lookup(const std::vector<Localizables::Parameter>& parameters) {
  return Localizable::Localize(localizeKey.Value(), parameters).value_or("");
}

void QuickLocalizeText::Reset() {
  TextActionBase::Reset();
  locLanguages.clear();
  locValues.clear();
}

std::string QuickLocalizeText::Lookup(const std::vector<Localizables::Parameter>& parameters) {
  const std::optional<std::string>& language = Localizable::Language;
  for (size_t i = 0; i < locLanguages.size(); ++i) {
    // With no language set nothing matches; among duplicate languages the first wins.
    if (!language || locLanguages[i] != *language) continue;
    if (i >= locValues.size()) {
      WarnOnce("Fewer values than languages; the missing value is empty");
      return {};
    }
    return Localizable::ReplaceParameters(locValues[i], parameters);
  }
  // Unlike the fallback in DoWork, this default has its placeholders filled and, unless empty,
  // counts as found.
  return Localizable::ReplaceParameters(defaultValue.Value(), parameters);
}

}  // namespace Tovrin::Localizables::Action
