#pragma once

#include <string_view>

#include "screens/template/screen_template.h"

struct MainScreenOption {};
struct InnerGameScreenOption {};

// The background behind the game's screens; shows its template and nothing else.
class MainScreenController : public Porrel::ScreenTemplate<MainScreenController, MainScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Background Screen";
  static constexpr std::string_view SCREEN_NAME = "MainScreen";
};

// The frame of the board during a level; shows its template and nothing else.
class InnerGameScreenController
    : public Porrel::ScreenTemplate<InnerGameScreenController, InnerGameScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Game Screen";
  static constexpr std::string_view SCREEN_NAME = "InnerGameScreen";
};
