#pragma once

// Fits an interface object into its parent's rectangle once layout has run in its first frame,
// keeping the aspect ratio unless told otherwise. Its children wait, hidden in a container,
// until the fit is done, so they first show at the fitted scale.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/tasks/task.h"

namespace Tovrin::Common::UI {

class ScaleToParent : public engine::Component {
 public:
  static constexpr const char* kContainerName = "ScaleToParent Container";

  bool MaintainAspectRatio = true;

  engine::GameObject* container() const { return container_.get(); }

  void Awake() override;
  void Start() override;

  template <class V>
  void VisitFields(V& v) {
    v("MaintainAspectRatio", MaintainAspectRatio);
  }

 private:
  engine::Task<void> FitAfterLayout();
  void Fit();

  engine::Ref<engine::GameObject> container_;
};

}  // namespace Tovrin::Common::UI
