#pragma once

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace UIToolKit {

// Registers the sprite libraries of a label; with waiUntilLoaded it finishes once they are
// registered or their load failed, else at once.
class RegisterSpriteLibraries : public engine::FsmStateAction {
 public:
  engine::FsmString label;
  engine::FsmBool warmup;
  engine::FsmBool waiUntilLoaded;

  ENGINE_FIELDS(label, warmup, waiUntilLoaded);
  void Reset() override;
  void OnEnter() override;
};

// Starts the dependency downloads of a registered library.
class DownloadAllSprites : public engine::FsmStateAction {
 public:
  engine::FsmString libraryName;

  ENGINE_FIELDS(libraryName);
  void OnEnter() override;
};

}  // namespace UIToolKit
