/*
 * Builds a fresh engine for each screen test, with the sample content, English texts, an event
 * system and a sound manager, and offers helpers to run graphs, make a game client, read labels
 * and tap objects. SetUp leaves the building to Restart, which a test may call again between the
 * cases of a table. What happened is gathered in `heard`, which graphs fill through their own
 * action, and in `sounds`; Restart empties both. TearDown then goes through the captured log, so a
 * warning can fail a test whose own checks passed.
 */
#include "tests/screens/screens_fixture.h"

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/flow/action.h"
#include "engine/flow/flow_graph.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_renderer.h"
#include "screens/confirm/notification_screen_controller.h"
#include "screens/goal/game_over_screen_controller.h"
#include "screens/home/home_screen_controller.h"
#include "sound/sound_manager.h"

namespace porrel::testing {

// Global because the action that fills it is created by a graph and has no link to the test.
std::vector<std::string> heard;

namespace {
class Hear : public engine::FsmStateAction {
 public:
  std::string what;
  template <class V>
  void VisitFields(V& v) {
    v("what", what);
  }
  // Finishes within OnEnter, so each entry into the state adds one line and needs no later frame.
  void OnEnter() override {
    heard.push_back(what);
    Finish();
  }
};
ENGINE_REGISTER_ACTION(Hear, "Tests.Hear");
}  // namespace

// A fatal assertion cannot be used in a constructor, so an unreadable file is reported and then
// left by an explicit return, with no texts and an empty language. Malformed JSON or a value that
// is not a string throws instead.
FileLocalizer::FileLocalizer(const std::string& file) {
  const auto bytes = engine::ReadFileBytes(SourceDir() / "content/base/localization" / file);
  EXPECT_TRUE(bytes) << file;
  if (!bytes) return;
  const nlohmann::json entries = nlohmann::json::parse(*bytes);
  for (const auto& [key, value] : entries.items()) texts_[key] = value.get<std::string>();
  // The language name is an ordinary entry of the file, so it also stays among the texts; a file
  // without it gets an empty one.
  language_ = texts_["_lang"];
}

std::optional<std::string> FileLocalizer::Localize(
    std::string_view key, const std::vector<Tovrin::Localizables::Parameter>& parameters) const {
  const auto found = texts_.find(std::string(key));
  if (found == texts_.end()) return std::nullopt;
  return Tovrin::Localizable::ReplaceParameters(found->second, parameters);
}

void ScreensTest::SetUp() {
  EngineTest::SetUp();
  Restart();
}

void ScreensTest::Restart() {
  engine::Engine::Reset();
  sounds.clear();
  heard.clear();
  // A failed assertion returns from Restart only; the calling test goes on.
  ASSERT_TRUE(engine::Content::Initialize(SourceDir() / "content"));
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  engine::GameObject::Create("SoundManager")->AddComponent<Tovrin::SoundManager>();
  Tovrin::SoundManager::SoundEventPosted.Add(
      [this](const std::string& name) { sounds.push_back(name); });
  Tovrin::Localizable::AddLocalizer(&english);
  Tovrin::Localizable::SetLanguage("loc_en");
}

void ScreensTest::TearDown() {
  // A screen that misses a child or a service says so; the sample content lacks none. (The game
  // itself warns of its analytics, which have no server here.)
  for (const engine::LogEntry& entry : log.entries())
    EXPECT_FALSE(entry.level != engine::LogLevel::Info &&
                 entry.message.find("HTTP client is not started") == std::string::npos)
        << entry.message;
  // The localizer was registered by address and is a member of the fixture, so it has to be taken
  // out before the fixture is destroyed.
  Tovrin::Localizable::RemoveLocalizer(&english);
  EngineTest::TearDown();
}

// Levels are numbered from 1 in the order of `goals`: {10, 20} gives level 1 the goal 10 and level
// 2 the goal 20.
Tovrin::Common::GameClient* ScreensTest::MakeClient(const std::vector<int>& goals, int level) {
  nlohmann::json levels = nlohmann::json::array();
  for (size_t i = 0; i < goals.size(); ++i)
    levels.push_back({{"Level", i + 1},
                      {"Goal", goals[i]},
                      {"IngredientsSet", {{{"Type", 1}, {"Sets", 1}}}},
                      {"Recipes", nlohmann::json::array()},
                      {"GridSize", 5}});
  // The client holds only a raw pointer to this asset, so the fixture owns it. Another call
  // replaces the table, and a client made earlier must not read its own after that.
  table_ =
      std::make_unique<engine::TextAsset>(nlohmann::json{{"LevelDesignObjects", levels}}.dump());
  engine::Settings::SetInt(Tovrin::Common::GameClient::kCurrentLevelKey, level);
  engine::GameObject* object = engine::GameObject::Create("GameClient");
  object->SetActive(false);  // the table is set before the client wakes
  auto* client = object->AddComponent<Tovrin::Common::GameClient>();
  client->jsonFile = table_.get();
  object->SetActive(true);
  // Set again after waking, so the client stands at `level` whatever its start-up did with the
  // stored one.
  client->CurrentLevel = level;
  return client;
}

engine::Fsm* ScreensTest::RunGraph(const std::string& text) {
  // Each asset is kept until the fixture goes, because the component is given a raw pointer to it.
  graphs_.push_back(engine::FlowGraphAsset::FromText(text, "test.graph.json"));
  EXPECT_NE(graphs_.back(), nullptr);
  auto* component = engine::GameObject::Create("Graph")->AddComponent<engine::FlowGraph>();
  component->SetGraph(graphs_.back().get());
  return component->Fsm();
}

// A child that exists but has no label gives "<no text>", which keeps it apart from a label whose
// text is empty.
std::string TextOf(const engine::GameObject* child) {
  if (!child) return "<none>";
  auto* label = child->GetComponent<engine::TextLabel>();
  return label ? label->text() : "<no text>";
}

FrameWatch::FrameWatch() {
  hook_ = engine::Engine::AddPhaseHook(engine::Phase::Render, [this] { Look(); });
}

// The hook captured `this`, so it must not outlive the watch.
FrameWatch::~FrameWatch() { engine::Engine::RemovePhaseHook(hook_); }

// A screen that was never drawn gives 0. Check this next to an empty fault list, which is also
// what a screen that never appeared leaves behind.
int FrameWatch::framesShowing(const std::string& screen) const {
  auto it = shown_.find(screen);
  return it == shown_.end() ? 0 : it->second;
}

void FrameWatch::Look() {
  const int64_t frame = engine::Time::frameCount();
  auto fault = [&](const std::string& screen, const std::string& what) {
    faults_.push_back("frame " + std::to_string(frame) + ", " + screen + ": " + what);
  };
  auto shows = [](const engine::GameObject* child) { return child && child->activeInHierarchy(); };
  // A missing child counts as empty, but a child without a label does not.
  auto empty = [](const engine::GameObject* child) {
    const std::string text = TextOf(child);
    return text.empty() || text == "<none>";
  };
  if (HomeScreenController* home = HomeScreenController::Current();
      home && home->gameObject()->activeInHierarchy()) {
    ++shown_["Home Screen"];
    if (shows((*home)["[Goal Cleared]"]) && shows((*home)["[Goal Detail]"]))
      fault("Home Screen", "both the goal and the all-cleared mark");
    if (empty((*home)["[Current Level]"])) fault("Home Screen", "no level label");
    // The goal label matters only while the goal detail shows; with the all-cleared mark it may be
    // empty.
    if (shows((*home)["[Goal Detail]"]) && empty((*home)["[Goal Level]"]))
      fault("Home Screen", "no goal label");
  }
  if (GameOverScreenController* goal = GameOverScreenController::Current();
      goal && goal->gameObject()->activeInHierarchy()) {
    ++shown_["Goal Screen"];
    if (shows((*goal)["[Goal Cleared]"]) && shows((*goal)["[Goal Failed]"]))
      fault("Goal Screen", "both banners");
    for (const char* label : {"[Score]", "[Play Label]", "[Goal Level]"})
      if (empty((*goal)[label])) fault("Goal Screen", std::string("no text in ") + label);
  }
  using Tovrin::Common::UI::NotificationScreenController;
  if (NotificationScreenController* dialog = NotificationScreenController::Current();
      dialog && dialog->gameObject()->activeInHierarchy()) {
    ++shown_["Confirm Screen"];
    const engine::GameObject* panel = (*dialog)["[Screen Container]"];
    // A closing dialog has also left Appeared, so it is excluded. While opening, a panel scale of
    // 0.9 passes and a scale of 1 is a fault.
    if (dialog->state() != UIToolKit::UIScreenState::Appeared && !dialog->closing() && panel &&
        panel->transform()->localScale().x >= 1)
      fault("Confirm Screen", "at full size before its zoom");
  }
}

// The object must not be null. The result is false when the tap lands on something else, such as
// an object covering this one.
bool TapObject(const engine::GameObject* object) {
  const engine::Vector3 at = object->transform()->position();
  return engine::Input::Tap({at.x, at.y}) == object;
}

}  // namespace porrel::testing
