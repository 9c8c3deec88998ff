/*
 * Builds intents and reads their text extras back; a chooser holds its own copy of the target, so
 * changing the original later leaves the chooser as it was.
 */
#include "engine/device/intent.h"

namespace engine::device {

Intent Intent::CreateChooser(const Intent& target, std::string title) {
  Intent chooser;
  chooser.SetAction(ACTION_CHOOSER);
  chooser.PutExtra(EXTRA_TITLE, std::move(title));
  chooser.target_ = std::make_shared<const Intent>(target);
  return chooser;
}

std::string Intent::GetStringExtra(const std::string& name) const {
  auto found = extras_.find(name);
  return found == extras_.end() ? std::string() : found->second;
}

}  // namespace engine::device
