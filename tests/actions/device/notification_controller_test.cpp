/*
 * Checks how a notification controller sorts server replies: two error statuses open a dialog and
 * return false, which tells the caller to stop, while other replies return true. The dialogs are
 * hooks on the game client, so the tests fill them with lambdas that record the call, or leave
 * them empty to get a warning. Create looks for the client when it is called, so whether a client
 * exists by then decides where the controller hangs in the scene.
 */
#include "actions/device/notification_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "online/client/game_client.h"
#include "online/model/response_message.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using com::tvk::common::model::response::ResponseMessage;
using Tovrin::Common::GameClient;

class NotificationControllerTest : public EngineTest {
 protected:
  GameClient* MakeClient() {
    return engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
  }
  // Passing nullopt makes a reply that carries no status at all, which is a case apart from an
  // unknown status.
  static ResponseMessage Reply(std::optional<std::string> status) {
    ResponseMessage reply;
    reply.responseStatus = std::move(status);
    return reply;
  }
};

TEST_F(NotificationControllerTest, MaintenanceAndUnauthorizedOpenTheirDialogsAndStopTheCaller) {
  GameClient* client = MakeClient();
  std::string opened;
  // The hooks append instead of assigning, so a dialog opened twice or together with the other one
  // would show in the text.
  client->openServerMaintenanceScreen = [&] { opened += "maintenance;"; };
  client->openUnauthorizedScreen = [&] { opened += "unauthorized;"; };
  NotificationController* controller = NotificationController::Create();

  struct Case {
    std::optional<std::string> status;
    bool goesOn;
    std::string dialog;
  };
  // The status has to match exactly: lower case or a leading space makes it an ordinary status
  // that passes.
  const Case cases[] = {
      {"ERR_SERVER_MAINTENANCE", false, "maintenance;"},
      {"ERR_UNAUTHORIZED", false, "unauthorized;"},
      {"SUCCESS", true, ""},
      {"ERR_TIMEOUT", true, ""},
      {"err_unauthorized", true, ""},
      {" ERR_UNAUTHORIZED", true, ""},
      {std::nullopt, true, ""},
  };
  for (const Case& c : cases) {
    opened.clear();
    const ResponseMessage reply = Reply(c.status);
    EXPECT_EQ(controller->HandleResponseMessage(&reply), c.goesOn) << c.status.value_or("none");
    EXPECT_EQ(opened, c.dialog) << c.status.value_or("none");
  }
  opened.clear();
  EXPECT_TRUE(controller->HandleResponseMessage(nullptr)) << "a null reply passes";
  EXPECT_EQ(opened, "");
}

TEST_F(NotificationControllerTest, WithoutAHookOrAGameClientTheDialogIsAWarning) {
  NotificationController* alone = NotificationController::Create();
  EXPECT_EQ(alone->gameObject()->parent(), nullptr) << "no game client: at the scene root";
  engine::LogCapture log;
  const ResponseMessage maintenance = Reply("ERR_SERVER_MAINTENANCE");
  EXPECT_FALSE(alone->HandleResponseMessage(&maintenance));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);

  // The client comes only now, after the first controller was made at the root; that controller
  // still handles the next reply.
  GameClient* client = MakeClient();
  const ResponseMessage unauthorized = Reply("ERR_UNAUTHORIZED");
  EXPECT_FALSE(alone->HandleResponseMessage(&unauthorized));
  EXPECT_EQ(log.Count("Unauthorized"), 1u) << "a client without the hook";

  NotificationController* first = NotificationController::Create();
  NotificationController* second = NotificationController::Create();
  EXPECT_NE(first, second) << "each call makes a new one";
  for (auto* c : {first, second}) {
    // With a client present at the time of Create, the new controller becomes a child of the
    // client's object.
    EXPECT_EQ(c->gameObject()->parent(), client->gameObject());
    EXPECT_EQ(c->gameObject()->name(), "Notificaation Controller");
  }
}

}  // namespace
}  // namespace porrel::testing
