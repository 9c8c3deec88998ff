#pragma once

#include <functional>
#include <string_view>

#include "engine/flow/variables.h"
#include "screens/actions/screen_actions.h"
#include "screens/template/game_services.h"
#include "screens/template/screen_template.h"

struct GameOverScreenControllerOption {
  std::function<void()> onRestart;
  std::function<void()> onHome;
};

// Closes a level: cleared or failed, the level played with its goal, the score, and one play
// button that continues, retries or, after the last level, goes home.
class GameOverScreenController
    : public Porrel::ScreenTemplate<GameOverScreenController, GameOverScreenControllerOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Goal Screen";
  static constexpr std::string_view SCREEN_NAME = "GameOverScreenController";

  void Start() override;

 protected:
  void Draw() override;

 private:
  // Read again at each use, from the game controller and the game client.
  bool GoalCleared();
  bool GoesHome();
  void PlayClicked();

  Porrel::GameServices game_{this};
};

class OpenGameOverScreenController : public Porrel::OpenScreenAction<GameOverScreenController> {
 public:
  engine::FsmEvent* onRestart = nullptr;
  engine::FsmEvent* onHome = nullptr;

  template <class V>
  void VisitFields(V& v) {
    OpenScreenAction::VisitFields(v);
    v("onRestart", onRestart);
    v("onHome", onHome);
  }

 protected:
  GameOverScreenControllerOption MakeOption() override;
};
