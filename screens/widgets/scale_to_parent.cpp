/*
 * Scales an object so that its rectangle fits its parent's, with its children hidden until then.
 * Awake moves the children into an inactive container, Start launches a task that waits for the
 * end of the frame, and Fit sets the scale and shows the container. Static initialization also
 * hands GameObjectExtensions a function that adds the component.
 */
#include "screens/widgets/scale_to_parent.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Common::UI {
namespace {

void MakeScaleToParent(engine::GameObject* gameObject, bool maintainAspectRatio) {
  // Awake does not read the flag and Fit runs later, so setting it after AddComponent is in time.
  gameObject->AddComponent<ScaleToParent>()->MaintainAspectRatio = maintainAspectRatio;
}

[[maybe_unused]] const bool kMakerInstalled =
    (GameObjectExtensions::SetScaleFitToParentMaker(&MakeScaleToParent), true);

}  // namespace

ENGINE_REGISTER_COMPONENT(ScaleToParent, "Tovrin.Common.UI.ScaleToParent");

void ScaleToParent::Awake() {
  engine::GameObject* self = gameObject();
  std::vector<engine::Transform*> children;
  // Listed before the container exists and before a child moves: reparenting changes childCount
  // and the indices, and the container must not become its own child.
  for (int i = 0; i < transform()->childCount(); ++i) children.push_back(transform()->GetChild(i));

  const auto kind =
      self->rectTransform() ? engine::TransformKind::Rect : engine::TransformKind::Plain;
  engine::GameObject* made = engine::GameObject::Create(kContainerName, nullptr, kind);
  made->transform()->SetParent(transform(), true);
  made->transform()->SetLocalPosition({});
  for (engine::Transform* child : children) child->SetParent(made->transform(), true);
  made->SetActive(false);
  container_ = made;
}

void ScaleToParent::Start() { engine::Run(this, FitAfterLayout()); }

engine::Task<void> ScaleToParent::FitAfterLayout() {
  co_await engine::EndOfFrame();
  Fit();
}

void ScaleToParent::Fit() {
  const engine::RectTransform* own = gameObject()->rectTransform();
  const engine::Transform* parent = transform()->parent();
  const auto* parentRect = dynamic_cast<const engine::RectTransform*>(parent);
  const engine::Rect ownArea = own ? own->rect() : engine::Rect{};
  if (!own || !parentRect || ownArea.width == 0 || ownArea.height == 0) {
    engine::Log::Warning(
        "ScaleToParent: no own rectangle with a size or no parent rectangle; the scale is kept",
        this);
  } else {
    const engine::Rect parentArea = parentRect->rect();
    float x = parentArea.width / ownArea.width;
    float y = parentArea.height / ownArea.height;
    // An own area of 200 by 100 in a parent of 400 by 300 gives 2 and 3; keeping the ratio uses 2
    // for both, so neither side exceeds the parent.
    if (MaintainAspectRatio) x = y = std::min(x, y);
    transform()->SetLocalScale({x, y, transform()->localScale().z});
  }
  // Reached without a fit too, or the children would stay hidden.
  if (container_.IsAlive()) container_->SetActive(true);
}

}  // namespace Tovrin::Common::UI
