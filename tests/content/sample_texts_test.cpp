// The localization actions over the sample content's localizers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/flow/flow_graph.h"
#include "localization/localizable.h"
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
  for (int i = 0; i < 10 && graph->Fsm()->ActiveStateName() == "Load"; ++i) Frames(1);
  ASSERT_EQ(graph->Fsm()->ActiveStateName(), "Done");
  const auto& vars = graph->Fsm()->Variables();
  EXPECT_EQ(vars.GetFsmString("play")->Value(), "\xE5\xBC\x80\xE5\xA7\x8B");
  EXPECT_EQ(vars.GetFsmString("kept")->Value(), "loc_cn")
      << "an empty text writes back the language";
  EXPECT_EQ(vars.GetFsmString("language")->Value(), "loc_cn");
  EXPECT_EQ(vars.GetFsmString("quick")->Value(), "Ni hao");
  EXPECT_EQ(Localizable::Localize("loc_en", "common.play.label", {}, std::nullopt), "Play");
}

}  // namespace
}  // namespace porrel::testing
