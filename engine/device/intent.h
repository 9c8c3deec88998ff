#pragma once

// An Android intent as the share sheet needs it: an action, a MIME type and text extras. A
// chooser is an intent of its own that carries the target intent and a title.

#include <map>
#include <memory>
#include <string>

namespace engine::device {

class Intent {
 public:
  static constexpr const char* ACTION_SEND = "android.intent.action.SEND";
  static constexpr const char* ACTION_CHOOSER = "android.intent.action.CHOOSER";
  static constexpr const char* EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
  static constexpr const char* EXTRA_TEXT = "android.intent.extra.TEXT";
  static constexpr const char* EXTRA_TITLE = "android.intent.extra.TITLE";

  // The system's chooser for the target, under the title.
  static Intent CreateChooser(const Intent& target, std::string title);

  const std::string& action() const { return action_; }
  void SetAction(std::string action) { action_ = std::move(action); }
  const std::string& type() const { return type_; }
  void SetType(std::string type) { type_ = std::move(type); }
  void PutExtra(const std::string& name, std::string value) { extras_[name] = std::move(value); }
  // The text extra of that name; empty when it has none.
  std::string GetStringExtra(const std::string& name) const;
  // The intent a chooser chooses for; null for any other intent.
  const Intent* target() const { return target_.get(); }

 private:
  std::string action_;
  std::string type_;
  std::map<std::string, std::string> extras_;
  std::shared_ptr<const Intent> target_;
};

}  // namespace engine::device
