/*
 * Turns a pair of names into an address, loads the sprite there and shows it on the components
 * beside the setter. Request starts the load, OnLoaded moves its handle from loadingHandle_ to
 * currentHandle_, and Apply shows the result. Subclasses decide only how the address is formed and
 * which renderer is used.
 */
#include "ui_toolkit/sprites/sprite_setters.h"

#include "engine/content/content.h"
#include "ui_toolkit/sprites/sprite_library.h"

namespace UIToolKit {

ENGINE_REGISTER_COMPONENT(SetSpriteFromLibrary, "UIToolKit.SetSpriteFromLibrary");
ENGINE_REGISTER_COMPONENT(SetSpriteFromAtlas, "UIToolKit.SetSpriteFromAtlas");
ENGINE_REGISTER_COMPONENT(SetMaterialFromLibrary, "UIToolKit.SetMaterialFromLibrary");

namespace {
void ReleaseIfValid(SpriteSetter::SpriteHandle& handle) {
  if (handle.IsValid()) engine::Content::Release(handle);
  handle = {};
}
}  // namespace

void SpriteSetter::Start() {
  Component::Start();
  imageComp_ = GetComponent<engine::Image>();
  FindRenderer();
  // If SetSprite already loaded these names before Start, no component had been found to show the
  // sprite; this repeat then applies it without a second load.
  Request(first_, second_, nullptr);
}

void SpriteSetter::OnDestroy() {
  Component::OnDestroy();
  ReleaseIfValid(loadingHandle_);
  ReleaseIfValid(currentHandle_);
}

void SpriteSetter::Request(std::string first, std::string second, std::function<void()> callback) {
  first_ = std::move(first);
  second_ = std::move(second);
  if (previousNames_ && previousNames_->first == first_ && previousNames_->second == second_) {
    if (currentHandle_.IsValid()) Apply();
    return;
  }
  onSpriteSet_ = std::move(callback);
  const std::optional<std::string> address = AddressFor(first_, second_);
  // The names are not noted in this case, so the same request can try again later, for example
  // once the library is registered.
  if (!address) return;
  ReleaseIfValid(loadingHandle_);  // a released load never completes
  // Noted as the load starts: asking for the same names while it runs starts no second load.
  previousNames_.emplace(first_, second_);
  loadingHandle_ = engine::Content::LoadAssetAsync<engine::Sprite>(*address);
  // The handle is stored before the callback is attached because OnLoaded accepts only a handle
  // equal to loadingHandle_. The callback holds a Ref, as the component may be gone by then.
  loadingHandle_.Completed([self = engine::Ref<SpriteSetter>(this)](const SpriteHandle& done) {
    if (self.IsAlive()) self->OnLoaded(done);
  });
}

void SpriteSetter::OnLoaded(const SpriteHandle& handle) {
  if (!handle.IsValid() || !(handle == loadingHandle_)) return;
  // Cleared without a release: the load is now either released below as failed or handed to
  // currentHandle_.
  loadingHandle_ = {};
  if (handle.Status() != engine::AsyncOperationStatus::Succeeded) {
    engine::Content::Release(handle);
    // Forgotten, so that asking again loads again instead of showing the older sprite.
    previousNames_.reset();
    return;
  }
  ReleaseIfValid(currentHandle_);
  currentHandle_ = handle;
  Apply();
}

void SpriteSetter::Apply() {
  engine::Sprite* sprite = currentHandle_.Result();
  if (engine::Image* image = imageComp_.get()) image->SetSprite(sprite);
  ShowOnRenderer(sprite);
  // Runs after both targets are set, and stays stored, so a later Apply calls it again.
  if (onSpriteSet_) onSpriteSet_();
}

void SpriteSetter::FindRenderer() { spriteRenderer_ = GetComponent<engine::SpriteRenderer>(); }

void SpriteSetter::ShowOnRenderer(engine::Sprite* sprite) {
  if (engine::SpriteRenderer* renderer = spriteRenderer_.get()) renderer->SetSprite(sprite);
}

std::optional<std::string> LibrarySpriteSetter::AddressFor(const std::string& first,
                                                           const std::string& second) const {
  const SpriteLibrary* library = SpriteLibrary::GetLibrary(first);
  if (!library) return std::nullopt;
  // An unknown sprite name yields the library's default sprite, so it can still give an address.
  const engine::AssetReference& reference = library->GetSpriteReference(second);
  if (!reference.RuntimeKeyIsValid()) return std::nullopt;
  return reference.RuntimeKey();
}

std::optional<std::string> SetSpriteFromAtlas::AddressFor(const std::string& first,
                                                          const std::string& second) const {
  // "icons" and "coin" give "icons[coin]". Nothing is looked up here, so a wrong name shows only
  // when the load fails.
  return first + "[" + second + "]";
}

void SetMaterialFromLibrary::FindRenderer() {
  meshRenderer_ = GetComponent<engine::MeshRenderer>();
}

void SetMaterialFromLibrary::ShowOnRenderer(engine::Sprite* sprite) {
  engine::MeshRenderer* renderer = meshRenderer_.get();
  if (!renderer || !renderer->material()) return;
  renderer->material()->SetMainTexture(sprite ? sprite->texture() : nullptr);
}

}  // namespace UIToolKit
