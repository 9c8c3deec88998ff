#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/assets/assets.h"
#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "online/client/game_client.h"
#include "tests/support/current_probe.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_stage.h"

namespace {
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::SceneManager;
using engine::Settings;
using Tovrin::Common::GameClient;

constexpr const char* kLevel = "porrel.current.level";
constexpr const char* kCleared = "porrel.allLevel.cleared";
constexpr int kLastLevel = 12;

// The splash scene of the sample content holds the game client with its level table: levels 1
// to kLastLevel, the first two with the goals 30 and 60.
class GameClientTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(engine::Content::Initialize(porrel::testing::SourceDir() / "content"));
  }
  // Wakes the client, then runs its first frame, which reads the stored level.
  static GameClient* Boot() {
    EXPECT_TRUE(SceneManager::LoadScene("Splash Scene"));
    GameClient* client = GameClient::Current.get();
    Frames(1);
    return client;
  }
};

TEST_F(GameClientTest, WakesWithTheLevelTableKeepsTheScreenOnAndOutlivesSceneLoads) {
  ASSERT_NE(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
  GameClient* client = Boot();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->LevelConfig.size(), static_cast<size_t>(kLastLevel));
  EXPECT_EQ(client->GetCurrentLevelGoal(), 30.0);
  EXPECT_EQ(client->gameObject()->scene(), SceneManager::persistentScene());
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
  EXPECT_EQ(client->SocketPort, -1);
  EXPECT_EQ(client->HttpPort, -1);
  EXPECT_EQ(client->HTTPClient, nullptr);
  // A first start: level 1 and no mark of all levels cleared.
  EXPECT_EQ(client->CurrentLevel, 1);
  EXPECT_FALSE(Settings::HasKey(kCleared));

  ASSERT_TRUE(porrel::testing::LoadGameStage());
  Frames(1);
  EXPECT_EQ(GameClient::Current.get(), client);
}

TEST_F(GameClientTest, ASecondClientInALaterSceneRemovesItself) {
  GameClient* client = Boot();
  client->LevelConfig.Levels->pop_back();  // a mark that the first table is kept
  ASSERT_TRUE(SceneManager::LoadScene("Splash Scene"));
  Frames(1);
  EXPECT_EQ(GameClient::Current.get(), client);
  EXPECT_EQ(client->LevelConfig.size(), static_cast<size_t>(kLastLevel - 1));
  EXPECT_EQ(GameObject::Find("GameClient"), client->gameObject()) << "the copy's object is gone";
}

TEST_F(GameClientTest, ProgressAdvancesUpToTheLastLevelThenMarksAllCleared) {
  Settings::SetInt(kLevel, 2);
  GameClient* client = Boot();
  EXPECT_EQ(client->CurrentLevel, 2);
  EXPECT_FALSE(client->IsLastLevel());
  EXPECT_EQ(client->GetCurrentLevelGoal(), 60.0);

  client->IncreaseStageLevel();
  EXPECT_EQ(client->CurrentLevel, 3);
  EXPECT_EQ(Settings::GetInt(kLevel), 3);
  EXPECT_FALSE(Settings::HasKey(kCleared));

  client->CurrentLevel = kLastLevel - 1;
  client->IncreaseStageLevel();
  EXPECT_EQ(client->CurrentLevel, kLastLevel);
  EXPECT_EQ(Settings::GetInt(kLevel), kLastLevel);
  EXPECT_TRUE(client->IsLastLevel());
  EXPECT_FALSE(Settings::HasKey(kCleared));

  client->IncreaseStageLevel();
  EXPECT_EQ(client->CurrentLevel, kLastLevel);
  EXPECT_EQ(Settings::GetInt(kLevel), kLastLevel);
  EXPECT_EQ(Settings::GetInt(kCleared), 1);
}

TEST_F(GameClientTest, AStoredLevelBeyondTheTableStaysAndPlaysTheFirstGoal) {
  for (const int stored : {kLastLevel + 5, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(stored);
    Settings::DeleteAll();
    engine::Engine::Reset();
    ASSERT_TRUE(engine::Content::Initialize(porrel::testing::SourceDir() / "content"));
    Settings::SetInt(kLevel, stored);
    GameClient* client = Boot();
    EXPECT_EQ(client->CurrentLevel, stored);
    EXPECT_FALSE(client->IsLastLevel());
    EXPECT_EQ(client->GetCurrentLevelGoal(), 30.0);
    client->IncreaseStageLevel();  // past the table, and never past the integer range
    EXPECT_EQ(client->CurrentLevel, stored);
    EXPECT_EQ(Settings::GetInt(kCleared), 1);
  }
}

TEST_F(GameClientTest, AnUnreadableTableIsLoggedAndTheWakeUpGoesOn) {
  struct Case {
    const char* what;
    const char* text;  // null: no text asset set
    const char* logged;
  };
  for (const Case& c : {Case{"not JSON", "{\"LevelDesignObjects\": [", "not valid JSON"},
                        Case{"a number beyond the double range", "{\"LevelDesignObjects\": 1e400}",
                             "Level Table: level table: text: not valid JSON: number overflow"},
                        Case{"a wrong type", R"({"LevelDesignObjects": [{"Level": "one"}]})",
                             "LevelDesignObjects[0].Level"},
                        Case{"no asset", nullptr, "no level table is set"}}) {
    SCOPED_TRACE(c.what);
    engine::Engine::Reset();
    LogCapture log;
    std::unique_ptr<engine::TextAsset> text;
    if (c.text) {
      text = std::make_unique<engine::TextAsset>(c.text);
      text->SetName("Level Table");
    }
    GameObject* object = GameObject::Create("GameClient");
    object->SetActive(false);
    auto* client = object->AddComponent<GameClient>();
    client->jsonFile = text.get();
    object->SetActive(true);

    EXPECT_EQ(log.Count(c.logged, nullptr), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(GameClient::Current.get(), client);
    EXPECT_EQ(client->LevelConfig.size(), 0u);
    EXPECT_EQ(object->scene(), SceneManager::persistentScene());
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
    EXPECT_THROW(client->GetCurrentLevelGoal(), Porrel::LevelTableError);
    Frames(1);
    EXPECT_EQ(client->CurrentLevel, 1);
  }
}

TEST_F(GameClientTest, DestroyingTheCurrentClientClearsCurrent) {
  GameClient* client = Boot();
  GameClient* seen = client;
  porrel::testing::CurrentProbe<GameClient>::Watch(client->gameObject(), &seen);
  engine::Destroy(client->gameObject());
  Frames(1);
  EXPECT_FALSE(GameClient::Current);
  EXPECT_EQ(seen, nullptr) << "released in its own OnDestroy, before its memory went";
}

}  // namespace
