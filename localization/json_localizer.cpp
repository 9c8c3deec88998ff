/*
 * Parses a JSON text asset into the dictionary when enabled, and joins the registry only if
 * ReadFile allows it.
 */
#include "localization/json_localizer.h"

#include <exception>
#include <memory>
#include <typeinfo>

#include "engine/core/log.h"
#include "foundation/json/json.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_DATA_ASSET(JsonLocalizer, "Tovrin.Localizables.JsonLocalizer");

void JsonLocalizer::OnEnable() {
  DictionaryLocalizer::OnEnable();
  if (ReadFile()) Register();
}

bool JsonLocalizer::ReadFile() {
  const engine::TextAsset* file = jsonTextFile.get();
  if (!file) {
    engine::Log::Warning("JsonLocalizer " + name() + " has no json file attached", this);
    return true;
  }
  const std::string where = "JsonLocalizer " + name() + " cannot read " + file->name() + ": ";
  std::shared_ptr<TovrinJSON::JSONClass> root;
  try {
    root = TovrinJSON::JSON::Parse<TovrinJSON::JSONClass>(file->text());
  } catch (const std::bad_cast&) {
    engine::Log::Error(where + "the text is not one JSON object", this);
    return false;
  } catch (const std::exception& e) {
    engine::Log::Error(where + e.what(), this);
    return false;
  }
  // Emptied first, so keys of an earlier read do not survive beside the new ones.
  dictionary.clear();
  // A null root counts as a missing "_lang", so the return below also keeps the loop from
  // dereferencing it.
  const TovrinJSON::JSONNode lang = root ? (*root)["_lang"] : TovrinJSON::JSONNode();
  if (lang.IsNone()) {
    language_.reset();
    engine::Log::Error(where + "there is no \"_lang\" entry", this);
    return false;
  }
  language_ = lang.Value();
  // An object with "_lang": "loc_en" and "ok": "Yes" gives two dictionary entries and the language
  // loc_en. If a key comes twice, the later value wins.
  for (const auto& entry : root->obj) dictionary[entry.key] = entry.value.Value();
  return true;
}

}  // namespace Tovrin::Localizables
