#pragma once

#include <string>
#include <string_view>

namespace engine {

// A named flow-graph event. Events are interned: one object per name, for the whole process.
class FsmEvent {
 public:
  // The event of that name; null for an empty name.
  static FsmEvent* GetFsmEvent(std::string_view name);
  // "FINISHED", which a state raises when all its actions have finished.
  static FsmEvent* Finished();

  const std::string& Name() const { return name_; }

 private:
  explicit FsmEvent(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace engine
