#pragma once

#include <mutex>
#include <stack>

namespace ObjectPools {

// A static stack of reusable plain objects per element type, safe across threads.
template <class T>
class SimpleObjectPool {
 public:
  // The most recently returned object, or a new one.
  static T Spawn() {
    {
      std::lock_guard lock(mutex());
      auto& s = stack();
      if (!s.empty()) {
        T top = std::move(s.top());
        s.pop();
        return top;
      }
    }
    return T();
  }

  static void Despawn(T item) {
    std::lock_guard lock(mutex());
    stack().push(std::move(item));
  }

  static int Count() { return static_cast<int>(stack().size()); }

 private:
  static std::stack<T>& stack() {
    static std::stack<T> s;
    return s;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
};

}  // namespace ObjectPools
