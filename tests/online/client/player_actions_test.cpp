#include "online/client/player_actions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/settings.h"
#include "engine/flow/flow_graph.h"
#include "engine/flow/fsm.h"
#include "online/client/game_client.h"
#include "online/player/player_controller.h"
#include "tests/support/engine_fixture.h"

namespace {
using Tovrin::Common::GameClient;
using Tovrin::Vesko::Logic::Player;
using Tovrin::Vesko::Logic::PlayerController;

class PlayerActionsTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(
        engine::Content::Initialize(porrel::testing::SourceDir() / "tests/fixtures/online"));
    client_ = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
  }
  void LogIn(int retentionDay) {
    auto model = std::make_shared<Player>("p1");
    model->playerRetentionDay = retentionDay;
    client_->Player = PlayerController::Create(model, client_);
  }
  // The state a graph of the catalog is in after its first frame.
  std::string Run(const std::string& address) {
    auto load = engine::Content::LoadAssetAsync<engine::FlowGraphAsset>(address);
    held_.push_back(load);
    auto* graph = engine::GameObject::Create(address)->AddComponent<engine::FlowGraph>();
    graph->SetGraph(load.WaitForCompletion());
    Frames(2);
    fsm_ = graph->Fsm();
    return fsm_->ActiveStateName();
  }

  GameClient* client_ = nullptr;
  engine::Fsm* fsm_ = nullptr;
  std::vector<engine::AsyncOperationHandle<>> held_;
};

TEST_F(PlayerActionsTest, IsNewPlayerKeepsTheFirstAnswer) {
  EXPECT_EQ(Run("New Player"), "Check") << "no player, no event";
  EXPECT_FALSE(engine::Settings::HasKey(Tovrin::Common::Actions::IsNewPlayer::kSettingKey));

  LogIn(1);
  EXPECT_EQ(Run("New Player"), "New");
  EXPECT_TRUE(fsm_->Variables().GetFsmBool("isNew")->Value());
  EXPECT_EQ(engine::Settings::GetInt("game.isNewPlayer", -1), 1);

  LogIn(5);
  EXPECT_EQ(Run("New Player"), "Known");
  EXPECT_FALSE(fsm_->Variables().GetFsmBool("isNew")->Value());
  EXPECT_EQ(engine::Settings::GetInt("game.isNewPlayer", -1), 1) << "never changed";
}

TEST_F(PlayerActionsTest, FreeRenameFollowsThePlayer) {
  EXPECT_EQ(Run("Free Rename"), "Check");
  LogIn(1);
  EXPECT_EQ(Run("Free Rename"), "Paid");
  client_->Player->PlayerFreeRename = true;
  EXPECT_EQ(Run("Free Rename"), "Free");
}

}  // namespace
