#pragma once

#include <memory>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "ui_toolkit/views/children_lookup.h"

namespace UIToolKit {

// The base of every view: indexes its bracketed descendants once, when it wakes, and gets a
// slow update every slowUpdateRate seconds of unscaled time (so it runs on while the game is
// paused), or in the next frame on request.
class ViewController : public engine::Component {
 public:
  using GameObject = engine::GameObject;

  ChildrenLookup* childrenLookup() const { return childrenLookup_.get(); }
  bool Initialized() const { return initialized_; }
  bool Started() const { return started_; }
  // 0 or less switches slow updates off.
  float slowUpdateRate() const { return slowUpdateRate_; }
  void SetSlowUpdateRate(float seconds) { slowUpdateRate_ = seconds; }

  // The indexed child of that bracketed name, or null.
  GameObject* operator[](std::string_view name) const;

  void RequestSlowUpdate() { requestImmediateSlowUpdate_ = true; }

  GameObject* GetTemplate(std::string_view name) const;
  GameObject* CreateFromTemplate(std::string_view name, GameObject* parent = nullptr);
  // The parent is found by its bracketed name; a missing one means the root.
  GameObject* CreateFromTemplate(std::string_view name, std::string_view parentChildName);

  void Awake() override;
  void Start() override;
  void Update() override;
  virtual void SlowUpdate() {}

  template <class V>
  void VisitFields(V& v) {
    v("slowUpdateRate", slowUpdateRate_);
  }

 protected:
  ViewController() = default;

 private:
  std::unique_ptr<ChildrenLookup> childrenLookup_;
  bool initialized_ = false;
  bool started_ = false;
  float slowUpdateRate_ = 0.3f;
  bool requestImmediateSlowUpdate_ = false;
  float timeFromLastSlowUpdate_ = 0;
};

}  // namespace UIToolKit
