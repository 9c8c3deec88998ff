#pragma once

#include <string_view>

#include "screens/template/screen_template.h"

struct LoadingScreenOption {};

// Shows its template while content loads; nothing else.
class LoadingScreenController
    : public Porrel::ScreenTemplate<LoadingScreenController, LoadingScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Loading Screen";
  static constexpr std::string_view SCREEN_NAME = "LoadingScreen";
};
