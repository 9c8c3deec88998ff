#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

// A component kind whose enabled instances can be listed, in the order they were enabled.
// Derive as `class Canvas : public Listed<Canvas>`; an override of OnEnable or OnDisable calls
// this one.
template <class T, class Base = Component>
class Listed : public Base {
 public:
  static std::vector<T*> All() {
    auto& items = List();
    std::erase_if(items, [](const Ref<T>& r) { return !r; });
    std::vector<T*> out;
    out.reserve(items.size());
    for (const Ref<T>& r : items) out.push_back(r.get());
    return out;
  }

  // Calls f with each enabled instance in order, without gathering them first. f must not
  // enable or disable any.
  template <class F>
  static void ForEach(F&& f) {
    for (const Ref<T>& r : List())
      if (T* t = r.get()) f(t);
  }

  void OnEnable() override {
    Base::OnEnable();
    List().emplace_back(static_cast<T*>(this));
  }
  void OnDisable() override {
    const T* self = static_cast<const T*>(this);
    std::erase_if(List(), [self](const Ref<T>& r) { return !r || r.get() == self; });
    Base::OnDisable();
  }

 private:
  static std::vector<Ref<T>>& List() {
    static std::vector<Ref<T>> items;
    return items;
  }
};

}  // namespace engine
