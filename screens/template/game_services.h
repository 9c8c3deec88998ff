#pragma once

// The game's services that the home, in-game and goal screens draw from. A screen draws what
// it can without them; each missing service is one warning per screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/controller/game_controller.h"
#include "game/level/level_design.h"
#include "localization/localizable.h"
#include "online/client/game_client.h"

namespace Porrel {

class GameServices {
 public:
  explicit GameServices(const engine::Object* screen) : screen_(screen) {}

  Tovrin::Common::GameClient* client() {
    return Live(Tovrin::Common::GameClient::Current, warnedClient_, "no game client");
  }
  GameController* controller() {
    return Live(GameController::Current, warnedController_, "no game controller");
  }
  // The current level's goal; 0 without a client or a level table.
  double CurrentLevelGoal() {
    Tovrin::Common::GameClient* game = client();
    if (!game) return 0;
    try {
      return game->GetCurrentLevelGoal();
    } catch (const LevelTableError& e) {
      Warn(warnedTable_, e.what());
      return 0;
    }
  }

 private:
  template <class T>
  T* Live(const engine::Ref<T>& current, bool& warned, const char* missing) {
    if (current.IsAlive()) return current.get();
    Warn(warned, missing);
    return nullptr;
  }
  void Warn(bool& warned, const std::string& what) {
    if (warned) return;
    warned = true;
    engine::Log::Warning(screen_->name() + ": " + what + "; drawn without it");
  }

  const engine::Object* screen_;
  bool warnedClient_ = false;
  bool warnedController_ = false;
  bool warnedTable_ = false;
};

// The localized text of the key, empty when no localizer holds it.
inline std::string LocalizedText(std::string_view key) {
  return Tovrin::Localizable::Localize(key).value_or("");
}
// The same with the parameter "num" set to the level.
inline std::string LocalizedLevelText(std::string_view key, int32_t level) {
  return Tovrin::Localizable::Localize(key, {{"num", std::to_string(level)}}).value_or("");
}

}  // namespace Porrel
