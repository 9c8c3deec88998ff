/*
 * Flow actions that hand sprite work to SpriteLibrary and then finish their state. Neither waits
 * for sprite downloads; the first can wait for the libraries themselves.
 */
#include "ui_toolkit/sprites/sprite_actions.h"

#include "ui_toolkit/sprites/sprite_library.h"

namespace UIToolKit {

ENGINE_REGISTER_ACTION(RegisterSpriteLibraries, "UIToolKit.RegisterSpriteLibraries");
ENGINE_REGISTER_ACTION(DownloadAllSprites, "UIToolKit.DownloadAllSprites");

void RegisterSpriteLibraries::Reset() {
  label = engine::FsmString::None();
  warmup = false;
  waiUntilLoaded = false;
}

void RegisterSpriteLibraries::OnEnter() {
  if (label.Value().empty()) {
    Finish();
    return;
  }
  // Read once and captured, so Finish runs either here or in the completion, even if the variable
  // changes during the load.
  const bool wait = waiUntilLoaded.Value();
  if (!wait) Finish();
  // A completion after the state was left (or the graph went) finishes nothing.
  SpriteLibrary::RegisterSpriteLibraries(label.Value(), Guard([this, wait] {
                                           if (wait) Finish();
                                         }),
                                         warmup.Value());
}

void DownloadAllSprites::OnEnter() {
  // An unknown library is skipped and the action still finishes.
  if (const SpriteLibrary* library = SpriteLibrary::GetLibrary(libraryName.Value()))
    library->DownloadDependencies();
  Finish();
}

}  // namespace UIToolKit
