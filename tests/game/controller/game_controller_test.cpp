#include <gtest/gtest.h>

#include "engine/core/log.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/flow/action.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "game/board/board_controller.h"
#include "game/board/card.h"
#include "game/controller/card_lane_controller.h"
#include "game/controller/game_controller.h"
#include "online/client/game_client.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::Content;
using engine::GameObject;
using Porrel::CardLaneController;
using Porrel::GameController;
using Tovrin::Common::GameClient;

int finishes = 0;

// Counts the "GAME_FINISH" broadcasts that reach a graph.
class CountFinish : public engine::FsmStateAction {
 public:
  void OnEnter() override {
    ++finishes;
    Finish();
  }
  template <class V>
  void VisitFields(V&) {}
};
ENGINE_REGISTER_ACTION(CountFinish, "Tests.CountFinish");

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sample game scene with a game client on the fixture level table, a game controller and
// a graph that counts the level ends.
class GameControllerTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    finishes = 0;
    engine::SystemRandom::SetPlatformSeed(7);
    ASSERT_TRUE(Content::Initialize(porrel::testing::SourceDir() / "content"));
    ASSERT_TRUE(engine::SceneManager::LoadScene("Game Scene"));
    table = std::make_unique<engine::TextAsset>(
        ReadFile(porrel::testing::SourceDir() / "tests/fixtures/game/levels.json"));
    GameObject* clientObject = GameObject::Create("GameClient");
    clientObject->SetActive(false);
    client = clientObject->AddComponent<GameClient>();
    client->jsonFile = table.get();
    clientObject->SetActive(true);
    game = GameObject::Create("GameController")->AddComponent<GameController>();
    graph = engine::FlowGraphAsset::FromText(R"({
      "start": "Wait", "events": ["GAME_FINISH"],
      "globalTransitions": [{"event": "GAME_FINISH", "to": "Over"}],
      "states": [{"name": "Wait"},
                 {"name": "Over", "actions": [{"type": "Tests.CountFinish"}],
                  "transitions": [{"event": "FINISHED", "to": "Wait"}]}]})",
                                             "count.graph.json");
    counter = engine::Fsm::Create(*graph, nullptr);
    counter->Start();
    Frames(1);
    lane = game->cardLaneController();
    ASSERT_NE(lane, nullptr);
  }

  void TearDown() override {
    engine::SystemRandom::SetPlatformSeed(std::nullopt);
    EngineTest::TearDown();
  }

  // Runs frames until the lane has nothing queued or running.
  void Settle(int limit = 600) {
    for (int i = 0; i < limit && (!lane->AnimationTaskList2.empty() || lane->AnimationSortBlock);
         ++i)
      Frames(1);
    Frames(30);
  }

  // Analytics go out as messages; each announces itself with this line first.
  int Sent(const std::string& type) const {
    return static_cast<int>(log.Count("===== Analytic Event : " + type + " /"));
  }

  engine::LogCapture log;
  std::unique_ptr<engine::TextAsset> table;
  std::unique_ptr<engine::FlowGraphAsset> graph;
  std::unique_ptr<engine::Fsm> counter;
  GameClient* client = nullptr;
  GameController* game = nullptr;
  CardLaneController* lane = nullptr;
};

TEST_F(GameControllerTest, TheControllerMakesItsSubControllersUnderItsObject) {
  EXPECT_EQ(GameController::Current.get(), game);
  ASSERT_NE(game->boardController(), nullptr);
  EXPECT_EQ(game->boardController()->transform()->parent(), game->transform());
  EXPECT_EQ(lane->transform()->parent(), game->transform());
  EXPECT_EQ(lane->gameObject()->name(), "CardLaneController");
  EXPECT_TRUE(lane->StovePrefab && lane->PanPrefab && lane->PlainIngredient);
}

// Pans placed straight into a rebuilt lane, one code a placement.
TEST_F(GameControllerTest, PlacementsGroupAlikePansAndEliminateTriples) {
  struct Case {
    const char* what;
    std::vector<int> lane, result;
  };
  for (const Case& c :
       {Case{"groups beside the first alike", {1, 2, 3, 1}, {1, 1, 2, 3}},
        Case{"a triple goes, the rest collapses", {1, 1, 2, 1}, {2}},
        Case{"same as the last stays", {2, 1, 1}, {2, 1, 1}},
        Case{"a seventh completing a triple", {1, 2, 3, 4, 6, 6, 6}, {1, 2, 3, 4}}}) {
    SCOPED_TRACE(c.what);
    lane->InstantiateStove(7);
    game->TotalTile = 99;  // keeps the end checks quiet
    for (int code : c.lane) lane->ActivateStove(code);
    Settle();
    EXPECT_EQ(lane->PanCodes(), c.result);
    for (size_t i = 0; i < lane->PanVCs.size(); ++i) {
      const auto at = lane->PanVCs[i]->transform()->position();
      const auto slot = lane->GetStovePosition(static_cast<int32_t>(i));
      EXPECT_NEAR(at.x, slot.x, 0.01f) << "pan " << i << " sits on its slot";
    }
  }
  EXPECT_EQ(finishes, 0);
}

TEST_F(GameControllerTest, AFullLaneEndsTheLevelOnceAndLeavesThePlacementQueued) {
  game->RestartGame();
  lane->InstantiateStove(6);
  game->TotalTile = 99;
  for (int code : {1, 2, 3, 4, 5, 6, 1}) lane->ActivateStove(code);
  Frames(200);
  EXPECT_EQ(lane->PanCodes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(lane->AnimationTaskList2.size(), 1u) << "the seventh stays first in the queue";
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(game->IsGameRunning);
  EXPECT_TRUE(game->GoalCleared) << "level 1 has goal 0";
  EXPECT_EQ(client->CurrentLevel, 2) << "the stored level advanced once";
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_1"), 0) << "not on the full-lane path";
  EXPECT_EQ(Sent("PLAY_ATTEMPT"), 1);
}

}  // namespace
