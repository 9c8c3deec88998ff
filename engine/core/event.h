/*
 * Keeps an event's handlers in a shared vector that is replaced, not edited, on each change. Raise
 * holds the vector it started with, so adding, removing or clearing during a call leaves that walk
 * intact. There is no lock, so one event must not be used from several threads at once.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Token of one handler added to an Event.
struct Subscription {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// A multicast event. Raise walks a snapshot taken at its start, so a handler may remove itself
// or add another; an added handler runs from the next Raise.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Subscription Add(Handler handler) { return AddEntry(std::move(handler), nullptr, {}); }

  // Member-function handlers can also be removed by identity.
  template <class C>
  Subscription Add(C* owner, void (C::*method)(Args...)) {
    // Holds the owner as a raw pointer, so the handler must be removed before the owner dies.
    return AddEntry([owner, method](Args... args) { (owner->*method)(args...); }, owner,
                    Identity(method));
  }

  void Remove(Subscription token) {
    RemoveIf([&](const Entry& e) { return e.id == token.id; });
  }
  template <class C>
  void Remove(C* owner, void (C::*method)(Args...)) {
    const auto key = Identity(method);
    RemoveIf([&](const Entry& e) { return e.owner == owner && e.method == key; });
  }
  // lastId_ carries on, so tokens from before the clear cannot match later handlers.
  void Clear() { entries_.reset(); }

  size_t size() const { return entries_ ? entries_->size() : 0; }
  bool empty() const { return size() == 0; }

  void Raise(Args... args) const {
    const auto snapshot = entries_;
    if (!snapshot) return;
    // Arguments are passed as lvalues, so one handler cannot move a value away from the next. A
    // handler removed by an earlier one in this walk is still called.
    for (const Entry& e : *snapshot) e.handler(args...);
  }
  void operator()(Args... args) const { Raise(args...); }

 private:
  using MethodKey = std::vector<unsigned char>;
  struct Entry {
    uint64_t id;
    Handler handler;
    const void* owner;
    MethodKey method;
  };

  // Member pointers of different classes have different types, so their bytes are stored to
  // compare them in one form.
  template <class M>
  static MethodKey Identity(M method) {
    MethodKey key(sizeof(M));
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }

  Subscription AddEntry(Handler handler, const void* owner, MethodKey method) {
    auto next = entries_ ? std::make_shared<std::vector<Entry>>(*entries_)
                         : std::make_shared<std::vector<Entry>>();
    const uint64_t id = ++lastId_;
    next->push_back(Entry{id, std::move(handler), owner, std::move(method)});
    entries_ = std::move(next);
    return Subscription{id};
  }

  template <class Pred>
  void RemoveIf(Pred pred) {
    if (!entries_) return;
    auto next = std::make_shared<std::vector<Entry>>();
    next->reserve(entries_->size());
    for (const Entry& e : *entries_)
      if (!pred(e)) next->push_back(e);
    // When nothing matched, the current vector stays.
    if (next->size() != entries_->size()) entries_ = std::move(next);
  }

  std::shared_ptr<const std::vector<Entry>> entries_;
  uint64_t lastId_ = 0;
};

}  // namespace engine
