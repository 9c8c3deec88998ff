#pragma once

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/event_system.h"

namespace porrel::testing {

// Loads the sample "Game Scene" without its game controller, for tests that bring their own
// controller or none: a scene of that name with "EventSystem" and a copy of the template
// "Game Stage". Once called, "Game Scene" in this test program is that scene; the sample
// content must be initialized. False when the stage did not load.
inline bool LoadGameStage() {
  static const bool registered = [] {
    engine::SceneManager::RegisterScene("Game Scene", [](engine::Scene&) {
      engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
      engine::Content::InstantiateAsync("Game Stage").WaitForCompletion();
    });
    return true;
  }();
  // The copy of the stage is the scene's second root.
  return registered && engine::SceneManager::LoadScene("Game Scene") &&
         engine::SceneManager::GetActiveScene()->rootCount() == 2;
}

}  // namespace porrel::testing
