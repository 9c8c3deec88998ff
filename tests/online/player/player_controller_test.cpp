/*
 * Loads player models into controllers, replaces and clears them, and judges new player names.
 * Create takes a returned controller from the static pool if there is one and loads the model;
 * UpdateController later swaps the model and raises the update event; Dispose empties the
 * controller. An update needs an initialized controller and a model with a last login date,
 * otherwise it throws.
 */
#include "online/player/player_controller.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "foundation/pools/simple_object_pool.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::DateTime;
using Tovrin::Vesko::Logic::Player;
using Tovrin::Vesko::Logic::PlayerController;

class PlayerControllerTest : public porrel::testing::EngineTest {};

std::shared_ptr<Player> Model(std::string id, int offset = 0) {
  auto model = std::make_shared<Player>(std::move(id));
  // The login date is required by Create and UpdateController; a test that wants a bad model
  // resets it.
  model->playerLastLoginDate = DateTime(2026, 5, 6);
  model->playerLocalTimeOffset = offset;
  return model;
}

TEST_F(PlayerControllerTest, CreateThenUpdateTheSameController) {
  auto host = engine::GameObject::Create("Client")->AddComponent<engine::Component>();
  auto controller = PlayerController::Create(Model("p1", 7), host);
  EXPECT_TRUE(controller->Initialized);
  EXPECT_EQ(controller->GameClient.get(), host);
  EXPECT_EQ(controller->Id, "p1");
  EXPECT_EQ(controller->PlayerLocalTimeOffset, 7);
  EXPECT_EQ(controller->PlayerLastLoginDate, DateTime(2026, 5, 6));

  int updates = 0;
  // Added after Create, so the count covers later updates only.
  controller->OnPlayerUpdateEvent().Add([&] { ++updates; });
  auto second = Model("p1", 9);
  controller->UpdateController(second);
  EXPECT_EQ(updates, 1);
  // Compares pointers: the controller keeps the given model itself, not a copy.
  EXPECT_EQ(controller->model(), second);
  EXPECT_EQ(controller->PlayerLocalTimeOffset, 9);
}

TEST_F(PlayerControllerTest, BadModelsChangeNothing) {
  auto controller = PlayerController::Create(Model("p1"));
  int updates = 0;
  controller->OnPlayerUpdateEvent().Add([&] { ++updates; });
  // The id differs from p1, so an update that wrote fields before checking the date would show up
  // in Id.
  auto undated = Model("p2");
  undated->playerLastLoginDate.reset();
  EXPECT_THROW(controller->UpdateController(nullptr), std::invalid_argument);
  EXPECT_THROW(controller->UpdateController(undated), std::invalid_argument);
  EXPECT_EQ(controller->Id, "p1");
  EXPECT_EQ(controller->model()->_id, "p1");
  EXPECT_EQ(updates, 0);

  // Made without Create, so it is not initialized and refuses even a good model.
  PlayerController fresh;
  EXPECT_THROW(fresh.UpdateController(Model("p3")), std::logic_error);
  EXPECT_FALSE(fresh.model());
  EXPECT_THROW(PlayerController::Create(undated), std::invalid_argument);
}

TEST_F(PlayerControllerTest, PoolHandsBackReturnedControllers) {
  auto returned = std::make_shared<PlayerController>();
  ObjectPools::SimpleObjectPool<std::shared_ptr<PlayerController>>::Despawn(returned);
  EXPECT_EQ(PlayerController::Create(Model("p1")), returned);
  // The first Create took the pooled controller out. The test still holds it, so a new one cannot
  // land at the same address.
  EXPECT_NE(PlayerController::Create(Model("p2")), returned);
}

TEST_F(PlayerControllerTest, DisposeClearsAllButRank) {
  auto controller = PlayerController::Create(Model("p1"));
  controller->Rank = 4;
  controller->Gems = 10;
  controller->PlayerAvatars["cat"] = 3;
  EXPECT_EQ(controller->GetAvatarLevel("cat"), 3);
  EXPECT_EQ(controller->GetAvatarLevel("dog"), 0);
  controller->cachedPlayerModel = Model("p9");
  // Applies the waiting model and empties the slot, so the same model is not applied twice.
  controller->UpdateCachedController();
  EXPECT_EQ(controller->Id, "p9");
  EXPECT_FALSE(controller->cachedPlayerModel);

  controller->Dispose();
  EXPECT_FALSE(controller->Initialized);
  EXPECT_FALSE(controller->model());
  EXPECT_EQ(controller->Id, "");
  EXPECT_EQ(controller->Gems, 0);
  EXPECT_EQ(controller->GetAvatarLevel("cat"), 0);
  // Rank keeps its 4 through Dispose, while Gems goes from 10 back to 0.
  EXPECT_EQ(controller->Rank, 4);
}

TEST_F(PlayerControllerTest, NewNames) {
  // The rows show the separate rules. "a b" has three characters but only two valid ones, as the
  // space does not count; "abc!" has three valid ones and fails on the fourth. The long name has
  // 20 letters, one over the limit. Names with outer spaces pass and still carry a reason, so
  // callers must look at result and not at whether reason is empty.
  const struct {
    const char* name;
    bool ok;
    const char* reason;
  } cases[] = {
      {"ab", false, "Please use at least 3 characters."},
      {"abcdefghijklmnopqrst", false, "Name is too long. Maximum of 19 characters allowed."},
      {"a b", false,
       "Name must contain at least 3 valid characters (A-Z, a-z, 0-9 or Chinese characters)."},
      {"abc!", false,
       "Name must only contain English alphanumeric characters (A-Z, a-z or 0-9), whitespace or "
       "Chinese characters"},
      {" abc", true, "Please note that leading/trailing whitespaces will be removed."},
      {"abc ", true, "Please note that leading/trailing whitespaces will be removed."},
      {"abc", true, ""},
      {"\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89", true, ""},  // three CJK ideographs
      {"ab\xd9\xa3", true, ""},  // an Arabic-Indic digit is a decimal digit
  };
  for (const auto& c : cases) {
    const auto verdict = PlayerController::ValidateNewName(c.name);
    EXPECT_EQ(verdict.result, c.ok) << c.name;
    EXPECT_EQ(verdict.reason, c.reason) << c.name;
  }
}

}  // namespace
