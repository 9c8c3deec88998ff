/*
 * Runs the fake game server on a loopback port and checks through real blocking requests that it
 * fails on demand, rejects a body that is not a packet, records what it received and stops when
 * its owner is destroyed. The steps of the test build on each other, because the record read near
 * the end lists the earlier requests.
 */
#include "tests/support/game_server.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/net/web_request.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::WebRequest;
using engine::WebRequestResult;
using porrel::testing::FakeGameServer;

class FakeGameServerTest : public porrel::testing::EngineTest {};

WebRequest Blocking(WebRequest request) {
  // The timeout turns a server that never answers into a failed request instead of a hung test.
  request.SetTimeout(5);
  request.SendBlocking();
  return request;
}

TEST_F(FakeGameServerTest, ServesControlsRecordsAndStops) {
  auto server = std::make_unique<FakeGameServer>();
  const std::string base = server->baseUrl();
  EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(server->port()));

  // One failure is ordered, and the first post uses it up, so the same post sent again gets the
  // ordinary 400.
  EXPECT_EQ(server->Control({{"fail500", 1}})["fail500"], 1);
  WebRequest failed = Blocking(WebRequest::Post(base + "/requestServerStatus", "x", "text/plain"));
  EXPECT_EQ(failed.result(), WebRequestResult::ProtocolError);
  EXPECT_EQ(failed.responseCode(), 500);
  WebRequest bad = Blocking(WebRequest::Post(base + "/requestServerStatus", "x", "text/plain"));
  EXPECT_EQ(bad.responseCode(), 400) << "not a packet";
  EXPECT_EQ(Blocking(WebRequest::Head(base + "/heartbeat")).result(), WebRequestResult::Success);

  const nlohmann::json requests = server->Requests();
  // Two posts and one HEAD: the Control call is not recorded.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["path"], "/requestServerStatus");
  EXPECT_EQ(requests[0]["body"], "x");
  EXPECT_EQ(requests[0]["contentType"], "text/plain");
  EXPECT_EQ(requests[2]["method"], "HEAD");
  EXPECT_THROW(server->Control({{"noSuchSetting", 1}}), std::runtime_error);

  server.reset();
  EXPECT_EQ(Blocking(WebRequest::Head(base + "/heartbeat")).result(),
            WebRequestResult::ConnectionError)
      << "stopped with its owner";
}

}  // namespace
