#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// The animation controller, without animations to play: it keeps its triggers, so that what
// the code asked of it can be seen.
class Animator : public Component {
 public:
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  // Set and not reset since.
  bool IsTriggerSet(std::string_view name) const;
  // Every SetTrigger, in order.
  const std::vector<std::string>& triggerHistory() const { return history_; }

 private:
  std::set<std::string, std::less<>> set_;
  std::vector<std::string> history_;
};

}  // namespace engine
