#pragma once

#include <string_view>

#include "screens/template/game_services.h"
#include "screens/template/screen_template.h"

struct HomeScreenOption {};

// The lobby between levels: the level the player is on, its goal or the mark that every level
// is cleared, and the play button that loads the game.
class HomeScreenController : public Porrel::ScreenTemplate<HomeScreenController, HomeScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Home Screen";
  static constexpr std::string_view SCREEN_NAME = "HomeScreen";

  void Start() override;

 protected:
  void Draw() override;

 private:
  Porrel::GameServices game_{this};
};
