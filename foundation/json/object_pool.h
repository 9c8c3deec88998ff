#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "foundation/util/string_builder_extension.h"

namespace TovrinJSON::Utilities {

// One static pool per type: a stack of idle instances, guarded by a lock, never trimmed.
template <class T>
class ObjectPool {
 public:
  static std::unique_ptr<T> Spawn() {
    {
      std::lock_guard lock(mutex());
      auto& s = stack();
      if (!s.empty()) {
        std::unique_ptr<T> item = std::move(s.back());
        s.pop_back();
        return item;
      }
    }
    return std::make_unique<T>();
  }
  static void Despawn(std::unique_ptr<T> item) {
    if (!item) return;
    std::lock_guard lock(mutex());
    stack().push_back(std::move(item));
  }
  static size_t IdleCount() {
    std::lock_guard lock(mutex());
    return stack().size();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::unique_ptr<T>>& stack() {
    static std::vector<std::unique_ptr<T>> s = [] {
      std::vector<std::unique_ptr<T>> v;
      v.reserve(100);
      return v;
    }();
    return s;
  }
};

using StringBuilderExtensions = Tovrin::StringBuilderExtension;

// A text builder taken from its pool, cleared, and given back when this goes.
class PooledBuilder {
 public:
  PooledBuilder() : builder_(ObjectPool<std::string>::Spawn()) {
    StringBuilderExtensions::Clear(*builder_);
  }
  ~PooledBuilder() { ObjectPool<std::string>::Despawn(std::move(builder_)); }
  PooledBuilder(const PooledBuilder&) = delete;
  PooledBuilder& operator=(const PooledBuilder&) = delete;
  std::string& operator*() { return *builder_; }

 private:
  std::unique_ptr<std::string> builder_;
};

}  // namespace TovrinJSON::Utilities
