/*
 * Keeps one process-wide list of localizers, highest priority first, and answers key lookups from
 * it. Localizers enter through AddLocalizer, while RegisterAllLocalizables loads the assets of a
 * label and reports the end through one of two events. The list and the load handles sit in one
 * State, apart from the static language and events, and ResetState clears them all together.
 */
#include "localization/localizable.h"

#include <algorithm>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/content/data_asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace Tovrin {

namespace {
using LabelLoad = engine::AsyncOperationHandle<std::vector<engine::ScriptableObject*>>;

struct State {
  // Borrowed pointers: a localizer has to be removed before it is freed, as the destructor of
  // LocalizerAsset does.
  std::vector<Localizable::ILocalizer*> localizers;
  std::string assetLabel;
  std::string placeholder;  // shared builder of "{key}"
  // Held for the life of the process; their completions also need them alive.
  std::vector<LabelLoad> loads;
};

State& S() {
  // Built on first use, so code that runs during static initialization can call S() in any order.
  static State state;
  return state;
}

void ResetState() {
  S() = State{};
  Localizable::Language.reset();
  Localizable::OnAllLocalizablesLoaded.Clear();
  Localizable::OnLocalizablesError.Clear();
}
ENGINE_STATIC_RESET(ResetState);

// Every occurrence, left to right; what is put in is not searched again.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The searched text must not be empty, or the loop would never advance; a placeholder has at
  // least its two braces.
  size_t at = text.find(what);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // Replacing "{n}" by "5" in "a{n}b" finds it at 1, appends "a" and "5", and resumes at 4, where
  // the rest "b" is appended after the loop.
  for (; at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + what.size();
  }
  out.append(text, from);
  text = std::move(out);
}

void OnLocalisersLoaded(const LabelLoad& load, const std::string& label) {
  // The exception is tested before the status, so each completion raises exactly one of the two
  // events.
  if (const auto& error = load.OperationException()) {
    engine::Log::Warning("Failed due to: " + *error);
    Localizable::OnLocalizablesError.Raise(std::runtime_error(*error));
  } else if (load.Status() == engine::AsyncOperationStatus::Succeeded) {
    engine::Log::Info("Successfully loaded localizables with " + label);
    Localizable::OnAllLocalizablesLoaded.Raise();
  } else {
    engine::Log::Warning("Cannot load localizables with label: " + label);
    Localizable::OnLocalizablesError.Raise(std::runtime_error("status unsucessful."));
  }
}
}  // namespace

bool Localizable::SetLanguage(std::optional<std::string_view> language) {
  if (!language || language->empty()) return false;
  Language = std::string(*language);
  return true;
}

bool Localizable::AddLocalizer(ILocalizer* localizer) {
  auto& list = S().localizers;
  if (!localizer || std::find(list.begin(), list.end(), localizer) != list.end()) return false;
  // Appending before the stable sort puts a newcomer behind its equals: adding a 5 to 9, 5, 1
  // gives 9, 5, new 5, 1. Priorities are read only here, so a later change moves nothing until the
  // next localizer is added.
  list.push_back(localizer);
  // Comparing, never subtracting, priorities: a difference overflows at the extremes.
  std::stable_sort(list.begin(), list.end(), [](const ILocalizer* a, const ILocalizer* b) {
    return a->Priority() > b->Priority();
  });
  return true;
}

bool Localizable::RemoveLocalizer(ILocalizer* localizer) {
  auto& list = S().localizers;
  auto it = std::find(list.begin(), list.end(), localizer);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

const std::vector<Localizable::ILocalizer*>& Localizable::localizers() { return S().localizers; }

std::optional<std::string> Localizable::Localize(std::string_view key,
                                                 const std::vector<Parameter>& parameters,
                                                 std::optional<std::string> defaultValue) {
  return Localize(Language, key, parameters, std::move(defaultValue));
}

std::optional<std::string> Localizable::Localize(std::optional<std::string_view> language,
                                                 std::string_view key,
                                                 const std::vector<Parameter>& parameters,
                                                 std::optional<std::string> defaultValue) {
  for (const ILocalizer* localizer : S().localizers) {
    // An absent language matches only a localizer whose own language is absent too.
    if (localizer->Language() != language || !localizer->CanLocalize(key)) continue;
    std::optional<std::string> text = localizer->Localize(key, parameters);
    // The first match decides: an empty text leads to the default, and localizers of lower
    // priority are not asked.
    if (!text || text->empty()) return defaultValue;
    return text;
  }
  return defaultValue;
}

std::string Localizable::ReplaceParameters(std::string value,
                                           const std::vector<Parameter>& parameters) {
  // One buffer serves all calls and keeps its capacity, which relies on the registry being used
  // from the main thread only.
  std::string& placeholder = S().placeholder;
  // With a = "{b}" and then b = "x", the value "{a}" ends as "x"; with the two parameters swapped
  // it ends as "{b}".
  for (const Parameter& parameter : parameters) {
    placeholder.clear();
    placeholder += '{';
    placeholder += parameter.Key;
    placeholder += '}';
    ReplaceAll(value, placeholder, parameter.Value ? std::string_view(*parameter.Value) : "");
  }
  return value;
}

void Localizable::RegisterAllLocalizables(std::string_view label) {
  S().assetLabel = label;
  LabelLoad load = engine::Content::LoadAssetsAsync<engine::ScriptableObject>(label);
  S().loads.push_back(load);
  // The callback owns a copy of the label, since the caller's view may be gone when the load ends.
  load.Completed(
      [label = std::string(label)](const LabelLoad& done) { OnLocalisersLoaded(done, label); });
}

const std::string& Localizable::assetLabel() { return S().assetLabel; }

}  // namespace Tovrin
