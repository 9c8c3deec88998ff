/*
 * Exercises the components and helpers that talk to the device: text sharing, toasts, deep links
 * and tracking permission. The device side records intents, toasts and requests, and the tests
 * read those records or the captured log. Sharing and showing Android toasts need a current
 * activity, which a test switches on first. Sharing and deep link registration also need a frame
 * to run before they take effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "actions/device/att_support.h"
#include "actions/device/deep_link_init.h"
#include "actions/device/notification_manager.h"
#include "actions/device/share.h"
#include "actions/device/toast.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/device/activity.h"
#include "engine/device/app_tracking.h"
#include "engine/device/deep_links.h"
#include "engine/device/system_toast.h"
#include "tests/actions/action_graph.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using engine::device::Activity;
using engine::device::Intent;
using engine::device::SystemToast;

// The notification manager schedules nothing in this build; it only has to exist.
static_assert(std::is_default_constructible_v<TVKNotifications::NotificationManager>);

class DeviceServicesTest : public EngineTest {};

TEST_F(DeviceServicesTest, SharingShowsThePlainTextChooserAtTheEndOfTheFrame) {
  // Without a current activity a share does nothing, so this has to come before the click.
  Activity::SetCurrentAvailable(true);
  auto* share = engine::GameObject::Create("share")->AddComponent<Share>();
  share->OnAndroidTextSharingClick("My kitchen", "Come and cook: https://porrel.example");
  EXPECT_TRUE(Activity::Current()->startedIntents().empty()) << "waits for the end of the frame";
  Frames(1);
  ASSERT_EQ(Activity::Current()->startedIntents().size(), 1u);
  const Intent& chooser = Activity::Current()->startedIntents()[0];
  // Two intents are nested: the outer chooser carries the title shown to the user, and its target
  // carries the text to send.
  EXPECT_EQ(chooser.action(), Intent::ACTION_CHOOSER);
  EXPECT_EQ(chooser.GetStringExtra(Intent::EXTRA_TITLE), "Share Via");
  ASSERT_NE(chooser.target(), nullptr);
  EXPECT_EQ(chooser.target()->action(), Intent::ACTION_SEND);
  EXPECT_EQ(chooser.target()->type(), "text/plain");
  EXPECT_EQ(chooser.target()->GetStringExtra(Intent::EXTRA_SUBJECT), "My kitchen");
  EXPECT_EQ(chooser.target()->GetStringExtra(Intent::EXTRA_TEXT),
            "Come and cook: https://porrel.example");

  // A share whose component goes before the end of the frame does not happen.
  share->OnAndroidTextSharingClick("gone", "gone");
  // The share is still pending when its object is destroyed, so the count stays at one even after
  // two more frames.
  engine::Destroy(share->gameObject());
  Frames(2);
  EXPECT_EQ(Activity::Current()->startedIntents().size(), 1u);

  Activity::SetCurrentAvailable(false);
  auto* other = engine::GameObject::Create("other")->AddComponent<Share>();
  other->ShareAndroidText("s", "b");  // no activity: nothing, silently
  EXPECT_EQ(Activity::Current(), nullptr);
}

TEST_F(DeviceServicesTest, ToastsShareOneAndroidToastAndShowShortAtTheBottom) {
  // A toast asked for without an activity is dropped rather than kept for later: the list further
  // down holds only the two that follow.
  Toast::ShowToastMessage("no activity yet");
  EXPECT_TRUE(SystemToast::shownToasts().empty());

  Activity::SetCurrentAvailable(true);
  IToast* first = &Toast::instance();
  Toast::ShowToastMessage("Saved!");
  Toast::ShowToastMessage("Level 3");
  // The same address before and after shows that messages reuse one toast object instead of making
  // a new one each time.
  EXPECT_EQ(&Toast::instance(), first);
  EXPECT_NE(dynamic_cast<AndroidToast*>(first), nullptr);
  const auto shown = SystemToast::shownToasts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Saved!");
  EXPECT_EQ(shown[1].text, "Level 3");
  for (const auto& toast : shown) {
    EXPECT_EQ(toast.duration, SystemToast::LENGTH_SHORT);
    EXPECT_EQ(toast.gravity, 80);
    EXPECT_EQ(toast.xOffset, 0);
    EXPECT_EQ(toast.yOffset, 0);
  }

  engine::LogCapture log;
  // The plain variant writes its message to the log instead of showing it on the device.
  StandardToast().ShowToastMessage("plain");
  EXPECT_EQ(log.Count("plain"), 1u);
}

TEST_F(DeviceServicesTest, ADeepLinkIsLoggedWithItsQueryValuesMasked) {
  engine::GameObject* object = engine::GameObject::Create("DeepLinks");
  // Adding the component moves its object to the persistent scene at once, but the link handler is
  // registered only when the first frame runs.
  object->AddComponent<DeepLinkInit>();
  EXPECT_EQ(object->scene(), engine::SceneManager::persistentScene()) << "survives scene loads";
  engine::LogCapture log;
  engine::device::DeepLinks::Deliver("porrel://open?a=1&b=2");
  EXPECT_TRUE(log.entries().empty()) << "the handler registers before the first frame";

  Frames(1);
  engine::device::DeepLinks::Deliver("porrel://open?a=1&b=2");
  std::vector<std::string> lines;
  for (const auto& e : log.entries()) lines.push_back(e.message);
  // One link gives a line for the address, one for the raw query, a heading and then a line per
  // key. Keys stay readable while their values are replaced.
  EXPECT_EQ(lines, (std::vector<std::string>{"Deep Link URI: porrel://open?a=***&b=***",
                                             "Deep Link raw query string: a=***&b=***",
                                             "Deep Link query string:", "a ***", "b ***"}));

  log.Clear();
  // This link has encoded line breaks in its path, a key and a value, a key without a value, and a
  // token in the fragment.
  engine::device::DeepLinks::Deliver("porrel://x%0A?to%0Aken=s3cret%0D%0A&flag#access_token=t");
  lines.clear();
  for (const auto& e : log.entries()) lines.push_back(e.message);
  // The first two lines keep the percent encoding. In the list the key is decoded, so its line
  // break is written as \x0A instead of splitting the line. A key without = has no value to mask
  // and ends in a space, and the fragment is masked as a whole.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Deep Link URI: porrel://x%0A?to%0Aken=***&flag#***",
                                      "Deep Link raw query string: to%0Aken=***&flag",
                                      "Deep Link query string:", "to\\x0Aken ***", "flag "}));
  for (const auto& line : lines) EXPECT_EQ(line.find("s3cret"), std::string::npos);

  log.Clear();
  // Here the line break is a raw character in the path, not an encoded one, so it has to be
  // escaped in the address line too.
  engine::device::DeepLinks::Deliver("porrel://x\n[error] forged?a=1");
  ASSERT_FALSE(log.entries().empty());
  EXPECT_EQ(log.entries()[0].message, "Deep Link URI: porrel://x\\x0A[error] forged?a=***")
      << "a raw control character cannot start a line of its own";

  engine::Destroy(object);
  // One frame lets the destruction take place, so that the handler is gone before the next link
  // arrives.
  Frames(1);
  log.Clear();
  engine::device::DeepLinks::Deliver("porrel://open?a=1");
  EXPECT_TRUE(log.entries().empty()) << "the handler goes with the component";
}

TEST_F(DeviceServicesTest, TrackingAnswersAreFixedAndTheActionsFinishWithTrackingOn) {
  EXPECT_EQ(ATTSupport::Status, ATTSupport::ATTStatus::NOT_DETERMINED);
  ATTSupport::RequestAuthorizationTracking();
  ATTSupport::RequestUpdateFBAppTrackingEnabledFlag();
  ATTSupport::RequestEnableTracking("t", "m", "yes", "no");
  // Of the three request calls above, only one reaches the device's tracking service.
  EXPECT_EQ(engine::device::AppTracking::requestCount(), 1);
  // The getter answers AUTHORIZED while the Status field stays NOT_DETERMINED, so code that needs
  // the answer has to call the getter.
  EXPECT_EQ(ATTSupport::GetAuthorizationTrackingStatus(), ATTSupport::ATTStatus::AUTHORIZED);
  EXPECT_TRUE(ATTSupport::UserPromptedBefore());
  EXPECT_FALSE(ATTSupport::IsUserAppTrackingOff());
  EXPECT_EQ(ATTSupport::GetSettingsURL(), "");
  EXPECT_EQ(ATTSupport::Status, ATTSupport::ATTStatus::NOT_DETERMINED) << "nothing changes it";

  RunningGraph check = StartGraph(
      R"({"type": "CheckATTStatus", "fields": {"onAppTrackingOn": "on", "playerLevel": 3}})", "",
      {"on"});
  // The event is sent while the graph starts; no frame or reply from the user is needed.
  EXPECT_EQ(check.state(), "on");
  RunningGraph init = StartGraph(R"({"type": "ATTSupportInit"})");
  EXPECT_TRUE(init.action<engine::FsmStateAction>().Finished());
}

}  // namespace
}  // namespace porrel::testing
