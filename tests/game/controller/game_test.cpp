/*
 * Opens the sample scene for each test, then plays it by advancing frames and tapping screen
 * points. SetUp has to succeed before the helpers run, since they read the game and lane pointers
 * it fills in last. A small flow graph listens beside the game and adds up level ends in a counter
 * shared by the whole process, so each SetUp sets it back to zero.
 */
#include "tests/game/controller/game_test.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/flow/action.h"
#include "engine/ui/event_system.h"
#include "game/board/board_controller.h"
#include "screens/goal/game_over_screen_controller.h"

namespace porrel::testing {
namespace {
int finishCount = 0;

// Counts the "GAME_FINISH" broadcasts that reach a graph.
class CountFinish : public engine::FsmStateAction {
 public:
  // Finishing at once sends the graph back to Wait, ready for the next broadcast.
  void OnEnter() override {
    ++finishCount;
    Finish();
  }
  template <class V>
  void VisitFields(V&) {}
};
ENGINE_REGISTER_ACTION(CountFinish, "Tests.CountFinish");
}  // namespace

int GameTest::finishes() { return finishCount; }

void GameTest::SetUp() {
  EngineTest::SetUp();
  finishCount = 0;
  engine::SystemRandom::SetPlatformSeed(7);
  scene.Open();
  // A failed ASSERT in Open returns from Open alone, so the failure has to be looked for here.
  if (HasFatalFailure()) return;
  client = scene.client;
  graph = engine::FlowGraphAsset::FromText(R"({
      "start": "Wait", "events": ["GAME_FINISH"],
      "globalTransitions": [{"event": "GAME_FINISH", "to": "Over"}],
      "states": [{"name": "Wait"},
                 {"name": "Over", "actions": [{"type": "Tests.CountFinish"}],
                  "transitions": [{"event": "FINISHED", "to": "Wait"}]}]})",
                                           "count.graph.json");
  counter = engine::Fsm::Create(*graph, nullptr);
  // Listening starts ahead of the first frame, so that no level end can come before it.
  counter->Start();
  BeforeTheFirstFrame();
  Frames(1);  // the scene's own graph starts the stored level
  game = Porrel::GameController::Current.get();
  ASSERT_NE(game, nullptr);
  lane = game->cardLaneController();
  ASSERT_NE(lane, nullptr);
}

void GameTest::TearDown() {
  // Drops the fixed seed, which would otherwise carry over into later tests of the process.
  engine::SystemRandom::SetPlatformSeed(std::nullopt);
  EngineTest::TearDown();
}

void GameTest::Settle(int limit) {
  // Reaching the limit is not reported; the caller's own checks have to notice a lane still busy.
  for (int i = 0; i < limit && (!lane->AnimationTaskList2.empty() || lane->AnimationSortBlock); ++i)
    Frames(1);
  Frames(30);
}

std::vector<Porrel::Card*> GameTest::Uncovered() const {
  std::vector<Porrel::Card*> out;
  engine::Transform* area = game->boardController()->BoardArea();
  for (int i = 0; i < area->childCount(); ++i) {
    engine::GameObject* object = area->GetChild(i)->gameObject();
    auto* card = object->GetComponent<Porrel::Card>();
    // A restart's old tiles stay children until the frame's destroy phase.
    if (card && !object->IsDestroyed() && object->activeInHierarchy() && !card->IsFaded)
      out.push_back(card);
  }
  return out;
}

void GameTest::StartLevel() {
  // The goal screen of a level that ended would cover the new board.
  if (GameOverScreenController* goal = GameOverScreenController::Current())
    goal->CloseImmediately();
  game->RestartGame();
  // Stops at the first uncovered tile; a test that needs the whole board also waits on PlacedCard.
  for (int i = 0; i < 600 && Uncovered().empty(); ++i) Frames(1);
  ASSERT_FALSE(Uncovered().empty()) << "the board was laid out";
}

bool GameTest::Tap(Porrel::Card* card) {
  const engine::Vector3 at = card->transform()->position();
  return engine::Input::Tap({at.x, at.y}) == card->gameObject();
}

bool GameTest::Shown(const Porrel::NewCustomerViewController* slot, const char* name) {
  const engine::GameObject* child = (*slot)[name];
  return child && child->activeSelf();
}

bool GameTest::TapServe(const Porrel::NewCustomerViewController* slot) {
  engine::GameObject* serve = (*slot)["[Serve Btn]"];
  const engine::Vector3 at = serve->transform()->position();
  return engine::Input::Tap({at.x, at.y}) == serve;
}

int GameTest::Play(const std::function<int(const std::vector<Porrel::Card*>&)>& pick) {
  int taps = 0;
  // At most 100 taps a call, so a longer level needs repeated calls.
  while (!game->levelEnded() && taps < 100) {
    const std::vector<Porrel::Card*> tiles = Uncovered();
    if (tiles.empty()) break;
    const int chosen = pick(tiles);
    if (chosen < 0) break;
    // The tile is destroyed once played, so a Ref, not the raw pointer, tells when it is gone.
    const engine::Ref<Porrel::Card> tapped(tiles[chosen]);
    EXPECT_TRUE(Tap(tapped.get())) << "tap " << taps << " reached its tile";
    ++taps;
    for (int i = 0; i < 120 && tapped.IsAlive(); ++i) Frames(1);
    Settle();
  }
  return taps;
}

int GameTest::Sent(const std::string& type) const {
  // The closing slash ends the type, so "Level" does not also count "LevelUp".
  return static_cast<int>(log.Count("===== Analytic Event : " + type + " /"));
}

}  // namespace porrel::testing
