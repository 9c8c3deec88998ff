// The localization actions over the sample content's localizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/flow/flow_graph.h"
#include "game/powerups/power_up_controller.h"
#include "localization/localizable.h"
#include "online/discovery/check_server_status.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {

using Tovrin::Localizable;

class SampleTextsTest : public EngineTest {};

TEST_F(SampleTextsTest, TheStartUpsLocalizationStepsWorkOnTheSampleTexts) {
  ASSERT_TRUE(engine::Content::Initialize(SourceDir() / "content"));
  // Load by label and wait, set the language, look a text up, then an empty language keeps it
  // and a quick text falls back to its default for a language it lacks.
  const std::string text = R"({"name": "Texts", "start": "Load",
    "variables": [{"name": "language", "type": "String"}, {"name": "play", "type": "String"},
                  {"name": "kept", "type": "String"}, {"name": "quick", "type": "String"}],
    "events": ["LOADED", "FAILED"],
    "states": [
      {"name": "Load", "actions": [{"type": "Tovrin.Common.Actions.LoadLocalizer",
         "fields": {"label": "localizers", "waitForComplete": true, "OnComplete": "LOADED",
                    "OnError": "FAILED"}}],
       "transitions": [{"event": "LOADED", "to": "Chinese"}, {"event": "FAILED", "to": "Failed"}]},
      {"name": "Chinese", "actions": [
         {"type": "Tovrin.Localizables.Action.SetLanguage", "fields": {"language": "loc_cn"}},
         {"type": "Tovrin.Localizables.Action.LocalizeText",
          "fields": {"localizeKey": "common.play.label", "result": {"var": "play"}}},
         {"type": "Tovrin.Localizables.Action.SetLanguage", "fields": {"language": {"var": "kept"}}},
         {"type": "Tovrin.Localizables.Action.GetLanguage", "fields": {"language": {"var": "language"}}},
         {"type": "Tovrin.Localizables.Action.QuickLocalizeText",
          "fields": {"locLanguages": ["loc_en"], "locValues": ["Hello"], "defaultValue": "Ni hao",
                     "result": {"var": "quick"}}}],
       "transitions": [{"event": "FINISHED", "to": "Done"}]},
      {"name": "Done"}, {"name": "Failed"}]})";
  auto asset = engine::FlowGraphAsset::FromText(text, "texts.graph.json");
  ASSERT_NE(asset, nullptr);
  auto* graph = engine::GameObject::Create("Graph")->AddComponent<engine::FlowGraph>();
  graph->SetGraph(asset.get());
  Frames(1);
  // The load may take several frames, so up to ten more are run while the graph stands in Load.
  // Either event ends the wait, and the assertion below then tells Done from Failed.
  for (int i = 0; i < 10 && graph->Fsm()->ActiveStateName() == "Load"; ++i) Frames(1);
  ASSERT_EQ(graph->Fsm()->ActiveStateName(), "Done");
  const auto& vars = graph->Fsm()->Variables();
  // The expected text is written as its UTF-8 bytes, so the comparison does not depend on the
  // encoding the compiler takes for the source file.
  EXPECT_EQ(vars.GetFsmString("play")->Value(), "\xE5\xBC\x80\xE5\xA7\x8B");
  EXPECT_EQ(vars.GetFsmString("kept")->Value(), "loc_cn")
      << "an empty text writes back the language";
  EXPECT_EQ(vars.GetFsmString("language")->Value(), "loc_cn");
  // The language is loc_cn by the time this action runs and its list has only loc_en, so the
  // default is the result.
  EXPECT_EQ(vars.GetFsmString("quick")->Value(), "Ni hao");
  EXPECT_EQ(Localizable::Localize("loc_en", "common.play.label", {}, std::nullopt), "Play");
}

// The keys that the program's own code looks up.
const std::set<std::string>& KeysOfTheCode() {
  // The first three come from the classes that define them and follow a change there; the literals
  // must be kept in step with the code by hand. The set is built on the first call and lives on,
  // so the returned reference stays valid.
  static const std::set<std::string> keys = {
      Tovrin::Common::Actions::CheckServerStatus::kMaintenanceKey,
      Porrel::PowerUpController::kUndoFailed,
      Porrel::PowerUpController::kReserveFailed,
      // The player controller's name checks.
      "register.error.insufficientCharacters",
      "register.error.tooMuchCharacters",
      "register.error.invalidChar",
      "register.error.insufficientValidChar",
      "register.note.leadTrailSpaces",
      // The dialog presets.
      "loc.splash.server_check.maintenance.title",
      "common.maintenance.redirect.msg",
      "common.inform.ok.label",
      "common.error.title.label",
      "ERR_UNAUTHORIZED",
      // The home, in-game and goal screens.
      "common.level.label",
      "common.level.goal.label",
      "common.continue.label",
      "common.retry.label",
      "common.home.label",
  };
  return keys;
}

// The keys that the shipped templates and graphs name: the key fields of the localized
// components and of the text actions, wherever they stand as a text.
void CollectContentKeys(const nlohmann::json& node, std::set<std::string>& keys) {
  // The names are compared with their case, which is why LocalizeKey and localizeKey both stand
  // here. A component with a key field of another name needs it added, or its keys are not
  // collected.
  static const std::set<std::string> kKeyFields = {"LocalizeKey", "localizeKey",
                                                   "ChineseLocalizeKey", "EnglishLocalizeKey"};
  if (node.is_object()) {
    for (const auto& [name, value] : node.items()) {
      // A key given as an object such as {"var": "play"} is known only at run time and is passed
      // over, and an empty text names no key.
      if (kKeyFields.count(name) && value.is_string() && !value.get<std::string>().empty())
        keys.insert(value.get<std::string>());
      // The search goes on below each member, so {"fields": {"localizeKey": "common.play.label"}}
      // gives its key on the second level. Texts and numbers end it, as neither branch takes them.
      CollectContentKeys(value, keys);
    }
  } else if (node.is_array()) {
    for (const auto& value : node) CollectContentKeys(value, keys);
  }
}

// The shipped files whose names end so, each read as JSON, by path.
std::map<std::filesystem::path, nlohmann::json> ShippedFiles(const std::vector<std::string>& ends) {
  std::map<std::filesystem::path, nlohmann::json> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(SourceDir() / "content/base")) {
    const std::string name = entry.path().filename().string();
    if (std::none_of(ends.begin(), ends.end(),
                     [&](const std::string& end) { return name.ends_with(end); }))
      continue;
    std::ifstream in(entry.path());
    // A malformed file makes parse throw, which fails the calling test instead of leaving the file
    // out unnoticed.
    files[entry.path()] = nlohmann::json::parse(in);
  }
  return files;
}

// A value that is not a text is stored as an empty one, so the key still counts as present while
// the check for a non-empty text fails on it.
std::map<std::string, std::string> Texts(const std::filesystem::path& file) {
  std::ifstream in(file);
  const nlohmann::json texts = nlohmann::json::parse(in);
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : texts.items())
    out[key] = value.is_string() ? value.get<std::string>() : "";
  return out;
}

TEST_F(SampleTextsTest, EveryKeyThatTheProgramAsksForIsInEnglishAndInChinese) {
  std::set<std::string> asked = KeysOfTheCode();
  const std::filesystem::path content = SourceDir() / "content";
  const auto files = ShippedFiles({".template.json", ".graph.json"});
  ASSERT_GT(files.size(), 10u);
  for (const auto& [path, json] : files) CollectContentKeys(json, asked);
  // None of these four is a literal in KeysOfTheCode; they show that the walk over the content
  // really reaches the nested key fields.
  for (const char* key : {"login.guest.label", "game.pause.title", "loc.splash.no_connection.msg",
                          "loc.splash.starting.msg"})
    EXPECT_TRUE(asked.count(key)) << key
                                  << ": the screens', dialogs' and splash texts are looked up";

  const auto english = Texts(content / "base/localization/en.json");
  const auto chinese = Texts(content / "base/localization/cn.json");
  for (const std::string& key : asked) {
    SCOPED_TRACE(key);
    // A missing key and an empty text fail alike. The count comes first because at() throws for a
    // key that is not there.
    EXPECT_FALSE(english.count(key) ? english.at(key).empty() : true) << "no English text";
    EXPECT_FALSE(chinese.count(key) ? chinese.at(key).empty() : true) << "no Chinese text";
  }
  // Neither language has a key that the other lacks.
  std::set<std::string> englishKeys, chineseKeys;
  // The loop above saw only the keys asked for; comparing the whole sets also finds a leftover key
  // in one language that nothing asks for.
  for (const auto& [key, text] : english) englishKeys.insert(key);
  for (const auto& [key, text] : chinese) chineseKeys.insert(key);
  EXPECT_EQ(englishKeys, chineseKeys);
}

// The dialogs and splash messages of the shipped graphs show only texts looked up by key, and
// the default each lookup gives before the texts are loaded is the English text, so an English
// player sees the same either way.
TEST_F(SampleTextsTest, TheGraphsShowOnlyLookedUpTextsWithTheEnglishTextsAsDefaults) {
  // An action of a type not listed here is not checked for written texts, so a new one that shows
  // text needs its fields entered.
  const std::map<std::string, std::vector<std::string>> kShownFields = {
      {"Tovrin.Common.UI.OpenNotificationScreen",
       {"title", "message", "acceptLabel", "acceptOtherLabel", "cancelLabel"}},
      {"Tovrin.Vesko.UI.OpenSplashScreen", {"message"}},
      {"Tovrin.Vesko.UI.SetSplashScreenMessage", {"message"}},
  };
  const auto english = Texts(SourceDir() / "content/base/localization/en.json");
  size_t shown = 0, lookups = 0;
  for (const auto& [path, graph] : ShippedFiles({".graph.json"})) {
    for (const nlohmann::json& state : graph.value("states", nlohmann::json::array())) {
      for (const nlohmann::json& action : state.value("actions", nlohmann::json::array())) {
        SCOPED_TRACE(path.filename().string() + ": " + state.value("name", ""));
        const std::string type = action.value("type", "");
        const nlohmann::json fields = action.value("fields", nlohmann::json::object());
        if (const auto it = kShownFields.find(type); it != kShownFields.end()) {
          ++shown;
          // A field may be absent or an object such as {"var": "title"}; only a text written in
          // place fails. contains() must come first, as reading a missing member of a constant
          // JSON object is undefined.
          for (const std::string& field : it->second)
            EXPECT_FALSE(fields.contains(field) && fields[field].is_string())
                << field << " is written in: " << fields[field];
        }
        if (type == "Tovrin.Localizables.Action.LocalizeText") {
          ++lookups;
          const std::string key = fields.value("localizeKey", "");
          // The two fallbacks differ, so a lookup with neither an English text nor a default fails
          // instead of comparing equal.
          EXPECT_EQ(english.count(key) ? english.at(key) : "<no English text>",
                    fields.value("defaultValue", "<no default>"))
              << key;
        }
      }
    }
  }
  // The floor keeps the loop from passing with nothing to look at. Twelve shown actions need at
  // least twelve lookups, one text or more for each.
  EXPECT_GE(shown, 12u);
  EXPECT_GE(lookups, shown);
}

}  // namespace
}  // namespace porrel::testing
