#pragma once

// Interface events (a button's click, a toggle's change): persistent calls that designers wire
// in templates, by target object and method name, and listeners added at run time.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/macros.h"
#include "engine/core/object.h"

namespace engine {

// Parameterless methods that persistent calls may name, registered per type.
class Methods {
 public:
  template <class T>
  static bool Register(std::string name, void (T::*method)()) {
    Entries()[std::move(name)].push_back([method](Object* target) -> std::function<void()> {
      auto* typed = dynamic_cast<T*>(target);
      if (!typed) return {};
      return [typed, method] { (typed->*method)(); };
    });
    return true;
  }
  // The target's method of that name, bound to it; empty when its type registered none.
  static std::function<void()> Find(Object* target, std::string_view name);

 private:
  using Binder = std::function<std::function<void()>(Object*)>;
  static std::map<std::string, std::vector<Binder>, std::less<>>& Entries();
};

struct PersistentCall {
  Ref<Object> target;
  std::string methodName;

  // A gone target is skipped; a method its type does not have is logged.
  void Invoke() const;

  template <class V>
  void VisitFields(V& v) {
    v("target", target);
    v("methodName", methodName);
  }
};

template <class... Args>
class ListenerEvent {
 public:
  using Handler = std::function<void(Args...)>;

  ListenerEvent() = default;
  // Copies (Instantiate's among them) carry the persistent calls, never run-time listeners.
  ListenerEvent(const ListenerEvent& other) : persistentCalls(other.persistentCalls) {}
  ListenerEvent& operator=(const ListenerEvent& other) {
    persistentCalls = other.persistentCalls;
    return *this;
  }

  Subscription AddListener(Handler handler) { return listeners_.Add(std::move(handler)); }
  template <class C>
  Subscription AddListener(C* owner, void (C::*method)(Args...)) {
    return listeners_.Add(owner, method);
  }
  void RemoveListener(Subscription token) { listeners_.Remove(token); }
  template <class C>
  void RemoveListener(C* owner, void (C::*method)(Args...)) {
    listeners_.Remove(owner, method);
  }
  // Removes the run-time listeners; persistent calls stay.
  void RemoveAllListeners() { listeners_.Clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  size_t GetPersistentEventCount() const { return persistentCalls.size(); }

  // Persistent calls first, then the run-time listeners. An exception is logged and ends the
  // run-time listeners of this call.
  void Invoke(Args... args) const {
    for (const PersistentCall& call : persistentCalls) call.Invoke();
    LogExceptions("an interface event listener", [&] { listeners_.Raise(args...); });
  }

  std::vector<PersistentCall> persistentCalls;

  template <class V>
  void VisitFields(V& v) {
    v("persistentCalls", persistentCalls);
  }

 private:
  Event<Args...> listeners_;
};

}  // namespace engine

// Lets persistent calls name Type::Method.
#define ENGINE_REGISTER_METHOD(Type, Method)                                      \
  [[maybe_unused]] static const bool ENGINE_CONCAT(engine_method_, __COUNTER__) = \
      ::engine::Methods::Register<Type>(#Method, &Type::Method)
