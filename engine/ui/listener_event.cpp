#include "engine/ui/listener_event.h"

#include "engine/base/linked_files.h"
#include "engine/core/game_object.h"

namespace engine {

std::map<std::string, std::vector<Methods::Binder>, std::less<>>& Methods::Entries() {
  // A local static, so that registrations run by static initialisers of other files find the map
  // built.
  static std::map<std::string, std::vector<Binder>, std::less<>> entries;
  return entries;
}

std::function<void()> Methods::Find(Object* target, std::string_view name) {
  auto it = Entries().find(name);
  if (it == Entries().end()) {
    linkage::CheckLinkedWhole();  // the method may be one the program lost at its link
    return {};
  }
  for (const Binder& bind : it->second)
    if (auto call = bind(target)) return call;
  // Templates can name only objects, so a game object stands for its components, in order.
  if (auto* object = dynamic_cast<GameObject*>(target))
    for (const auto& component : object->components())
      for (const Binder& bind : it->second)
        if (auto call = bind(component.get())) return call;
  return {};
}

void PersistentCall::Invoke() const {
  Object* object = target.get();
  if (!object || object->IsDestroyed()) return;
  const std::function<void()> call = Methods::Find(object, methodName);
  if (!call) {
    Log::Error("Persistent call: the target has no method " + methodName, object);
    return;
  }
  LogExceptions("a persistent call to " + methodName, call, object);
}

}  // namespace engine
