#pragma once

#include <cstdint>
#include <string_view>

#include "screens/template/game_services.h"
#include "screens/template/screen_template.h"

struct InnerGameHeaderScreenOption {};

// The level and the score against the level's goal, following the game controller.
class InnerGameHeaderScreenController
    : public Porrel::ScreenTemplate<InnerGameHeaderScreenController, InnerGameHeaderScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Header Menu";
  static constexpr std::string_view SCREEN_NAME = "InnerGameHeaderScreen";

  void UpdateScore(int32_t score);
  void UpdateLevelLobby(int32_t level);
  void UpdateTotalPlateLeft(int32_t count);

  void Start() override;
  void OnDestroy() override;

 private:
  Porrel::GameServices game_{this};
  // The controller subscribed to.
  engine::Ref<Porrel::GameController> controller_;
};
