/*
 * Fills the lobby from the game client and the saved settings, and wires its play button. The
 * shared start draws once before the button is wired, and a later Initialize on the started screen
 * draws again. Without a client the amount and level texts stay as the template has them.
 */
#include "screens/home/home_screen_controller.h"

#include <cmath>

#include "engine/base/number_text.h"
#include "engine/core/settings.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "screens/actions/screen_actions.h"
#include "screens/template/scene_load.h"
#include "sound/sound_manager.h"

using Tovrin::Common::GameClient;
using Tovrin::GameObjectExtensions::SetText;

[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<HomeScreenController>("", "HomeScreenController");

void HomeScreenController::Draw() {
  if (GameClient* client = game_.client()) {
    const auto goal = static_cast<int64_t>(std::llround(game_.CurrentLevelGoal()));
    // The goal is a double, rounded to the nearest whole amount before grouping: 799.6 shows as
    // 800.
    WithChild("[Goal Amount]",
              [goal](engine::GameObject* child) { SetText(child, engine::FormatGrouped(goal)); });
    const int32_t level = client->CurrentLevel;
    WithChild("[Goal Level]", [level](engine::GameObject* child) {
      SetText(child, Porrel::LocalizedLevelText("common.level.goal.label", level));
    });
    WithChild("[Current Level]", [level](engine::GameObject* child) {
      SetText(child, Porrel::LocalizedLevelText("common.level.label", level));
    });
  }
  // The flag is read even without a client; an unset key counts as not cleared. Exactly one of the
  // two children below is active.
  const bool cleared = engine::Settings::GetInt(GameClient::kAllLevelClearedKey, 0) != 0;
  WithChild("[Goal Cleared]", [cleared](engine::GameObject* child) { child->SetActive(cleared); });
  WithChild("[Goal Detail]", [cleared](engine::GameObject* child) { child->SetActive(!cleared); });
}

void HomeScreenController::Start() {
  ScreenTemplate::Start();
  WithChild("[Play Btn]", [](engine::GameObject* button) {
    // The click captures nothing from the screen, so it does not depend on its state.
    Tovrin::GameObjectExtensions::OnClick(button, [] {
      Tovrin::SoundManager::PostEvent("BtnSFX", 1);
      Porrel::LoadSceneReplacing("Game Scene");
    });
  });
}
