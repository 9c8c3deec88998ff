/*
 * Sends a text to Android's chooser in two steps: the click starts a task, which waits for the end
 * of the frame and then builds the intent and starts the chooser.
 */
#include "actions/device/share.h"

#include "engine/device/activity.h"
#include "engine/device/intent.h"

using engine::device::Intent;

ENGINE_REGISTER_COMPONENT(Share, "Share");

void Share::OnAndroidTextSharingClick(std::string subject, std::string body) {
  engine::Run(this, ShareAtEndOfFrame(std::move(subject), std::move(body)));
}

// Takes the strings by value, since the coroutine goes on after the click's call has returned.
engine::Task<> Share::ShareAtEndOfFrame(std::string subject, std::string body) {
  co_await engine::EndOfFrame();
  ShareAndroidText(subject, body);
}

void Share::ShareAndroidText(const std::string& subject, const std::string& body) {
  Intent intent;
  intent.SetAction(Intent::ACTION_SEND);
  intent.SetType("text/plain");
  intent.PutExtra(Intent::EXTRA_SUBJECT, subject);
  intent.PutExtra(Intent::EXTRA_TEXT, body);
  const Intent chooser = Intent::CreateChooser(intent, kChooserTitle);
  if (auto* activity = engine::device::Activity::Current()) activity->StartActivity(chooser);
}
