/*
 * Runs GameSocketIOClient against a local peer and checks what its listeners and request callbacks
 * receive while it connects, signs requests, times out, reconnects and is destroyed. A Recorder
 * notes the listener calls of a client, an Outcome the callbacks of one request. Events and
 * time-outs are delivered while frames run, so a test either waits with RunUntil or moves the
 * clock with Frames. The peer serves the whole suite and goes back to its defaults before each
 * test, whereas the client is new each time and stays unconnected until the test connects it. The
 * last test destroys the client inside each kind of callback, partly with a second peer that sends
 * broken answers.
 */
#include "online/transport/game_socket_io_client.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/socket_peer.h"

namespace {
using engine::LogCapture;
using porrel::testing::SocketPeer;
using RequestClientAnalytics = com::tvk::porrel::game::model::request::RequestClientAnalytics;
using RequestLogin = com::tvk::game::model::request::RequestLogin;

// Every listener call, in order, as one word each.
struct Recorder : GameSocketIOClient::Listener {
  std::vector<std::string> calls;
  // The request that came with each reply, or null when the reply matched no pending request, as
  // after a time-out.
  std::vector<std::shared_ptr<const GameSocketIOClient::Message>> matched;
  std::vector<std::string> reasons;
  std::vector<int> attempts;

  void OnConnected() override { calls.push_back("connected"); }
  void OnDisconnected(const std::string& reason, bool isServer) override {
    // The flag separates a disconnect asked for by the server, after which the client stays idle,
    // from a lost connection, which it tries to restore.
    calls.push_back(isServer ? "server disconnected" : "disconnected");
    reasons.push_back(reason);
  }
  void OnConnectError() override { calls.push_back("connect error"); }
  void OnReconnectAttempt(int attempt) override {
    calls.push_back("attempt");
    attempts.push_back(attempt);
  }
  void OnReconnected() override { calls.push_back("reconnected"); }
  void OnRequestLogin(const GameSocketIOClient::Login&) override { calls.push_back("login"); }
  void OnRequestMessage(const GameSocketIOClient::Message&) override { calls.push_back("message"); }
  void OnResponseLogin(std::shared_ptr<const GameSocketIOClient::Message> request,
                       std::shared_ptr<GameSocketIOClient::ResponseLogin>) override {
    calls.push_back("login reply");
    matched.push_back(request);
  }
  void OnResponseMessage(std::shared_ptr<const GameSocketIOClient::Message> request,
                         std::shared_ptr<GameSocketIOClient::Response>) override {
    calls.push_back("message reply");
    matched.push_back(request);
  }
  size_t Count(const std::string& call) const {
    return std::count(calls.begin(), calls.end(), call);
  }
};

// Every callback of one request.
struct Outcome {
  int replies = 0;
  std::vector<std::string> errors;
  std::shared_ptr<GameSocketIOClient::Response> reply;
  // Replies and errors together. A request that has ended is expected to count exactly one, so a
  // second callback of either kind shows up here.
  int calls() const { return replies + static_cast<int>(errors.size()); }
};

class GameSocketIOClientTest : public porrel::testing::EngineTest {
 protected:
  static void SetUpTestSuite() { peer_ = std::make_unique<SocketPeer>(); }
  static void TearDownTestSuite() { peer_.reset(); }

  void SetUp() override {
    EngineTest::SetUp();
    ResetPeer();
    client_ = std::make_unique<GameSocketIOClient>(peer().url());
    // Short delays, so that a dropped connection is tried again well within the time a test waits.
    client_->SetReconnectionDelays(0.05, 0.2);
    client_->AddListener(&recorder_);
  }
  void TearDown() override {
    // The client goes first, while the engine it runs on and the recorder it points to still
    // exist.
    client_.reset();
    EngineTest::TearDown();
  }

  static SocketPeer& peer() { return *peer_; }

  // The peer's defaults again; a test that restarted the peer may have left before it listens.
  static void ResetPeer() {
    // Only these settings are restored. A test that changes others, such as the ping times, has to
    // set them back itself.
    const nlohmann::json defaults = {
        {"delayMs", 0}, {"drop", false}, {"status", "SUCCESS"}, {"loginReplyClass", nullptr}};
    ASSERT_TRUE(RunUntil([&] {
      try {
        // Control throws while the peer is not listening. The exception is turned into false, so
        // that RunUntil tries again until the peer is back.
        peer().Control(defaults);
        return true;
      } catch (const std::runtime_error&) {
        return false;
      }
    }));
  }

  void ConnectAndWait() {
    // Compares with the count so far, so the helper also works for a second connection in the same
    // test.
    const size_t before = recorder_.Count("connected");
    client_->Connect();
    ASSERT_TRUE(RunUntil([&] { return recorder_.Count("connected") > before; }));
  }

  std::shared_ptr<Outcome> Send(std::shared_ptr<const GameSocketIOClient::Message> message,
                                int64_t timeoutMs = 10000) {
    // Both callbacks share ownership of the outcome, so one that runs late still has somewhere to
    // write. An error can come before RequestMessage returns, for example when there is no socket,
    // and is then already in the outcome handed back.
    auto outcome = std::make_shared<Outcome>();
    client_->RequestMessage(
        std::move(message),
        [outcome](auto reply) {
          ++outcome->replies;
          outcome->reply = reply;
        },
        [outcome](const std::string& error) { outcome->errors.push_back(error); }, timeoutMs);
    return outcome;
  }

  static std::shared_ptr<RequestClientAnalytics> Analytics() {
    // Each message has a request id of its own. Sending the same object twice is therefore a
    // duplicate, while two calls of this helper are not.
    return std::make_shared<RequestClientAnalytics>("LEVEL_START", "LEVEL_1", 1);
  }

  // The packets the peer has received for one request id.
  static nlohmann::json PacketsOf(const std::string& requestID) {
    nlohmann::json found = nlohmann::json::array();
    // Kept in a variable because the loop refers into it; a temporary would be gone before the
    // first packet is read.
    const nlohmann::json log = peer().Log();
    for (const auto& packet : log["packets"])
      if (packet.value("requestID", "") == requestID) found.push_back(packet);
    return found;
  }

  // Declared before the client, so it is destroyed after it: the client holds a pointer to this
  // recorder.
  Recorder recorder_;
  std::unique_ptr<GameSocketIOClient> client_;

 private:
  static inline std::unique_ptr<SocketPeer> peer_;
};

TEST_F(GameSocketIOClientTest, LoginAndMessageTravelSignedWithTheSocketId) {
  ConnectAndWait();
  EXPECT_TRUE(client_->IsConnected());
  const auto socketId = client_->GetSocketID();
  ASSERT_TRUE(socketId);
  const auto connection = peer().Log()["connections"].back();
  EXPECT_EQ(connection["sid"], *socketId);
  EXPECT_EQ(connection["socketId"], *socketId);
  EXPECT_EQ(connection["protocol"], 3);

  auto login = std::make_shared<RequestLogin>("GUEST", "device-1", "token-hash", "Android",
                                              "device-1", "Unknown", std::nullopt);
  auto loginOutcome = std::make_shared<Outcome>();
  client_->RequestLogin(
      login,
      [loginOutcome](auto reply) {
        ++loginOutcome->replies;
        loginOutcome->reply = reply;
      },
      [loginOutcome](const std::string& e) { loginOutcome->errors.push_back(e); }, 10000);
  auto message = Analytics();
  auto messageOutcome = Send(message);
  // Both requests are on their way at once, so each reply has to find its request by id and not by
  // order.
  ASSERT_TRUE(RunUntil([&] { return loginOutcome->calls() && messageOutcome->calls(); }));

  EXPECT_EQ(loginOutcome->replies, 1);
  EXPECT_TRUE(loginOutcome->errors.empty());
  ASSERT_TRUE(loginOutcome->reply);
  EXPECT_EQ(loginOutcome->reply->requestID, login->requestID);
  EXPECT_EQ(messageOutcome->replies, 1);
  EXPECT_EQ(messageOutcome->reply->requestID, message->requestID);
  // The difference is 0 until a reply has been received, so any other value shows that the
  // server's time was taken from one.
  EXPECT_NE(client_->serverTimeDifferenceInMilliseconds, 0);
  EXPECT_TRUE(client_->pendingRequests.empty());

  for (const auto& id : {*login->requestID, *message->requestID}) {
    const auto packets = PacketsOf(id);
    ASSERT_EQ(packets.size(), 1u) << id;
    // The message travels as one string argument, not as a structured object.
    EXPECT_EQ(packets[0]["argumentType"], "string");
    // The socket id is the seed of the signature, which ties a signed packet to the connection it
    // is sent on.
    EXPECT_EQ(packets[0]["seed"], *socketId);
    EXPECT_EQ(packets[0]["signatureValid"], true);
  }
  EXPECT_EQ(PacketsOf(*login->requestID)[0]["event"], "requestLogin");
  EXPECT_EQ(PacketsOf(*message->requestID)[0]["event"], "requestMessage");

  // Each request was announced when sent, each reply reached the listeners with its request.
  EXPECT_EQ(recorder_.Count("login"), 1u);
  EXPECT_EQ(recorder_.Count("message"), 1u);
  EXPECT_EQ(recorder_.Count("login reply"), 1u);
  EXPECT_EQ(recorder_.Count("message reply"), 1u);
  // No null among them: each reply was handed to the listeners together with the request it
  // answers.
  EXPECT_EQ(std::count(recorder_.matched.begin(), recorder_.matched.end(), nullptr), 0);

  LogCapture log;
  client_->LogSocketIOReadyState();
  EXPECT_TRUE(log.Contains("GameSocketIOClient - socket IO ReadyState: open"));
}

TEST_F(GameSocketIOClientTest, StatusRequestGoesOutOnItsOwnEvent) {
  ConnectAndWait();
  auto outcome = std::make_shared<Outcome>();
  client_->RequestServerStatus([outcome](auto) { ++outcome->replies; },
                               [outcome](const std::string& e) { outcome->errors.push_back(e); },
                               10000);
  ASSERT_TRUE(RunUntil([&] { return outcome->calls() > 0; }));
  EXPECT_EQ(outcome->replies, 1);
  EXPECT_EQ(peer().Log()["packets"].back()["event"], "requestServerStatus");
  // The event name is different on the wire, but the listeners are told through the same call as
  // for any other message.
  EXPECT_EQ(recorder_.Count("message"), 1u);
}

TEST_F(GameSocketIOClientTest, ReplyAfterTheTimeOutReachesOnlyTheListeners) {
  ConnectAndWait();
  // The peer waits 600 ms before it answers, while the request allows 200 ms on the engine's
  // clock. A single frame of 0.3 s therefore ends the request long before the reply arrives.
  peer().Control({{"delayMs", 600}});
  auto outcome = Send(Analytics(), 200);
  Frames(1, 0.3f);  // the manual clock passes the time-out before the reply comes
  EXPECT_EQ(outcome->errors, std::vector<std::string>{"ERR_TIMEOUT"});
  EXPECT_EQ(client_->serverTimeDifferenceInMilliseconds, 0);

  ASSERT_TRUE(RunUntil([&] { return recorder_.Count("message reply") > 0; }));
  // The request is no longer pending, so the listeners get the late reply without one, and the
  // request's success callback is not called. The server's time is still taken from the reply.
  EXPECT_EQ(recorder_.matched.back(), nullptr);
  EXPECT_NE(client_->serverTimeDifferenceInMilliseconds, 0);
  EXPECT_EQ(outcome->replies, 0);
  EXPECT_EQ(outcome->calls(), 1);
}

TEST_F(GameSocketIOClientTest, TimeOutOfZeroOrLessFiresAtTheFirstFrame) {
  ConnectAndWait();
  // The peer answers nothing, so only the time-out can end these requests.
  peer().Control({{"drop", true}});
  auto zero = Send(Analytics(), 0);
  auto negative = Send(Analytics(), -5);
  // A frame of no length: the clock stands still, and both requests are due all the same.
  Frames(1, 0.0f);
  EXPECT_EQ(zero->errors, std::vector<std::string>{"ERR_TIMEOUT"});
  EXPECT_EQ(negative->errors, std::vector<std::string>{"ERR_TIMEOUT"});
  EXPECT_TRUE(client_->pendingRequests.empty());
}

TEST_F(GameSocketIOClientTest, DuplicateRequestIdIsRefusedAndTheFirstGoesOn) {
  ConnectAndWait();
  // The delay keeps the first request pending while the second one with the same id is made.
  peer().Control({{"delayMs", 300}});
  auto message = Analytics();
  LogCapture log;
  auto first = Send(message);
  auto second = Send(message);
  EXPECT_EQ(log.Count("Duplicate request detected, discard: "
                      "com.tvk.porrel.game.model.request.RequestClientAnalytics id:" +
                      *message->requestID),
            1u);
  // The refusal reaches the second caller at once. It must not touch the pending entry, which
  // still belongs to the first caller.
  EXPECT_EQ(second->errors, std::vector<std::string>{"ERR_NETWORK_ERROR"});
  // A refused duplicate is neither announced to the listeners nor sent, as the single packet below
  // shows.
  EXPECT_EQ(recorder_.Count("message"), 1u);
  ASSERT_TRUE(RunUntil([&] { return first->calls() > 0; }));
  EXPECT_EQ(first->replies, 1);
  EXPECT_EQ(PacketsOf(*message->requestID).size(), 1u);
}

TEST_F(GameSocketIOClientTest, RequestsWithoutASocketOrAMessageGetOneError) {
  // Nothing has connected yet, so the error arrives inside the call and no frame is needed.
  auto message = Send(Analytics());
  EXPECT_EQ(message->errors, std::vector<std::string>{"UNINITIALIZED"});
  std::vector<std::string> loginErrors;
  client_->RequestLogin(
      std::make_shared<RequestLogin>("GUEST", "u", "t", "Android", "d", "Unknown", std::nullopt),
      {}, [&](const std::string& e) { loginErrors.push_back(e); }, 1000);
  EXPECT_EQ(loginErrors, std::vector<std::string>{"UNINITIALIZED"});

  ConnectAndWait();
  auto none = Send(nullptr);
  EXPECT_EQ(none->errors, std::vector<std::string>{"ERR_INVALID_PARAMS"});
  // Requests that were refused are not announced to the listeners.
  EXPECT_TRUE(recorder_.Count("message") == 0 && recorder_.Count("login") == 0);
}

TEST_F(GameSocketIOClientTest, ConnectWithoutAddressFailsAndConnectWhileConnectedDoesNothing) {
  GameSocketIOClient noAddress("");
  std::vector<std::string> errors;
  // An empty address is reported at once through the callback given to Connect.
  noAddress.Connect([&](const std::string& e) { errors.push_back(e); });
  EXPECT_EQ(errors, std::vector<std::string>{"URL is null"});

  ConnectAndWait();
  const auto id = client_->GetSocketID();
  client_->Connect([&](const std::string& e) { errors.push_back(e); });
  Frames(3);
  // Still the one error of the client without an address: connecting again while connected is no
  // failure. It does not open a second connection either, since the id stays the same and is the
  // latest one the peer knows.
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(client_->GetSocketID(), id);
  EXPECT_EQ(peer().Log()["connections"].back()["sid"], *id);
}

TEST_F(GameSocketIOClientTest, RefusedFirstConnectionEndsInConnectError) {
  // A port that just had a listener and has none now.
  int port = 0;
  {
    // The peer picks a port and gives it up at the end of the block, so the address is valid but
    // refuses connections.
    SocketPeer gone;
    port = gone.port();
  }
  GameSocketIOClient client("http://127.0.0.1:" + std::to_string(port));
  Recorder recorder;
  client.AddListener(&recorder);
  LogCapture log;
  client.Connect();
  ASSERT_TRUE(RunUntil([&] { return recorder.Count("connect error") > 0; }));
  // After a refused first connection the client is idle again: it is not connecting, has no id and
  // holds no socket.
  EXPECT_FALSE(client.connecting);
  EXPECT_FALSE(client.GetSocketID());
  EXPECT_TRUE(log.Contains("Connect error "));
  client.LogSocketIOReadyState();
  EXPECT_TRUE(log.Contains("GameSocketIOClient - socket IO is null."));
}

TEST_F(GameSocketIOClientTest, ServerDisconnectDropsTheSocket) {
  ConnectAndWait();
  peer().Control({{"disconnect", true}});
  ASSERT_TRUE(RunUntil([&] { return recorder_.Count("server disconnected") > 0; }));
  // This reason means that the server ended the connection on purpose. The client drops its socket
  // and makes no attempt to reconnect, unlike after "transport close".
  EXPECT_EQ(recorder_.reasons.back(), "io server disconnect");
  EXPECT_FALSE(client_->GetSocketID());
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_FALSE(client_->IsReconnecting());
  EXPECT_EQ(recorder_.Count("attempt"), 0u);

  // Idle again: a new connection can be made.
  ConnectAndWait();
  EXPECT_EQ(recorder_.Count("connected"), 2u);
}

TEST_F(GameSocketIOClientTest, DroppedConnectionReconnectsAndSignsWithTheNewId) {
  ConnectAndWait();
  const auto firstId = client_->GetSocketID();
  // The peer goes away and listens again after 300 ms, so the client loses its connection and has
  // to find the peer anew.
  peer().Control({{"restartMs", 300}});
  ASSERT_TRUE(RunUntil([&] { return recorder_.Count("reconnected") > 0; }));
  EXPECT_EQ(recorder_.reasons.front(), "transport close");
  EXPECT_EQ(recorder_.calls.front(), "connected");
  // The loss is reported once, however many attempts it takes to get back. Attempts are counted
  // from 1.
  EXPECT_EQ(recorder_.Count("disconnected"), 1u);
  EXPECT_GE(recorder_.Count("attempt"), 1u);
  EXPECT_EQ(recorder_.attempts.front(), 1);
  EXPECT_FALSE(client_->IsReconnecting());
  // The connection is waited for separately, since being told of the reconnection need not mean
  // that the new id is in place.
  ASSERT_TRUE(RunUntil([&] { return client_->IsConnected(); }));
  EXPECT_NE(client_->GetSocketID(), firstId);

  auto message = Analytics();
  auto outcome = Send(message);
  ASSERT_TRUE(RunUntil([&] { return outcome->calls() > 0; }));
  EXPECT_EQ(outcome->replies, 1);
  // The peer checks the signature against the current connection, so a client that still signed
  // with the old id would fail here.
  EXPECT_EQ(PacketsOf(*message->requestID)[0]["signatureValid"], true);
}

TEST_F(GameSocketIOClientTest, NoReconnectionAllowedEndsAtTheFirstAttempt) {
  client_->SetMaxReconnectAttempts(0);
  ConnectAndWait();
  LogCapture log;
  peer().Control({{"restartMs", 300}});
  ASSERT_TRUE(RunUntil([&] { return recorder_.Count("attempt") > 0; }));
  // With a limit of 0 the first attempt is still announced, as number 1. It is over the limit, so
  // the client gives up, drops the socket and reports no reconnection.
  EXPECT_EQ(recorder_.attempts, std::vector<int>{1});
  EXPECT_TRUE(log.Contains("Reconnect attempts: 1"));
  EXPECT_FALSE(client_->GetSocketID());
  EXPECT_FALSE(client_->IsReconnecting());
  EXPECT_EQ(recorder_.Count("reconnected"), 0u);
}

TEST_F(GameSocketIOClientTest, ClientThatDoesNotPingInTimeIsDroppedByTheServer) {
  ConnectAndWait();
  // The peer's record of disconnects may hold entries of earlier tests, so only growth beyond this
  // count proves a new one.
  const size_t before = peer().Log()["disconnects"].size();
  // The client was told to ping every 25 s; the server now wants a ping within 200 ms.
  peer().Control({{"pingIntervalMs", 100}, {"pingTimeoutMs", 100}});
  ASSERT_TRUE(RunUntil([&] { return recorder_.Count("disconnected") > 0; }));
  const auto disconnects = peer().Log()["disconnects"];
  ASSERT_GT(disconnects.size(), before);
  // The two sides see different reasons: the server a missing ping, the client just a closed
  // transport. For the client that is a lost connection, so it reconnects.
  EXPECT_EQ(disconnects.back(), "ping timeout");
  EXPECT_EQ(recorder_.reasons.back(), "transport close");
  // Set back before the wait, or the new connection could be dropped in the same way. ResetPeer
  // does not restore these two settings, so later tests depend on this line as well.
  peer().Control({{"pingIntervalMs", 25000}, {"pingTimeoutMs", 20000}});
  EXPECT_TRUE(RunUntil([&] { return recorder_.Count("reconnected") > 0; }));
}

TEST_F(GameSocketIOClientTest, LoginReplyOfAnotherTypeIsLoggedAndTheRequestTimesOut) {
  ConnectAndWait();
  peer().Control(
      {{"loginReplyClass", "com.tvk.porrel.game.model.response.ResponseClientAnalytics"}});
  LogCapture log;
  std::vector<std::string> errors;
  int replies = 0;
  client_->RequestLogin(
      std::make_shared<RequestLogin>("GUEST", "u", "t", "Android", "d", "Unknown", std::nullopt),
      [&](auto) { ++replies; }, [&](const std::string& e) { errors.push_back(e); }, 300);
  // The reply must have arrived before the clock is moved on, or the time-out could come first and
  // the wrong type would not be tested.
  ASSERT_TRUE(RunUntil([&] {
    return log.Contains(
        "Invalid Response Login type : "
        "com.tvk.porrel.game.model.response.ResponseClientAnalytics");
  }));
  // A reply of the wrong type is logged and dropped, but its request stays pending. Half a second
  // is more than the 300 ms allowed, so the request still gets its one error.
  Frames(1, 0.5f);
  EXPECT_EQ(errors, std::vector<std::string>{"ERR_TIMEOUT"});
  EXPECT_EQ(replies, 0);
  EXPECT_EQ(recorder_.Count("login reply"), 0u);
}

TEST_F(GameSocketIOClientTest, DestroyInsideAHandlerStopsEverything) {
  struct Destroyer : GameSocketIOClient::Listener {
    GameSocketIOClient* client = nullptr;
    int connected = 0;
    void OnConnected() override {
      ++connected;
      client->Destroy();
    }
  } destroyer;
  destroyer.client = client_.get();
  // The listener lives on the test's stack and the client outlives the test's body. Destroy
  // empties the list of listeners, so no pointer to it stays behind.
  client_->AddListener(&destroyer);
  peer().Control({{"drop", true}});
  client_->Connect();
  ASSERT_TRUE(RunUntil([&] { return destroyer.connected > 0; }));
  // Destroy ends the connection but not the object, so the client can still be asked: it has no id
  // and no listeners, and a later request gets an error at once.
  EXPECT_FALSE(client_->GetSocketID());
  EXPECT_TRUE(client_->listeners.empty());
  auto late = Send(Analytics());
  EXPECT_EQ(late->errors, std::vector<std::string>{"UNINITIALIZED"});
}

TEST_F(GameSocketIOClientTest, RemovePendingRequestTakesItOutOrSaysSo) {
  ConnectAndWait();
  peer().Control({{"drop", true}});
  auto message = Analytics();
  auto outcome = Send(message, 100);
  auto taken = client_->RemovePendingRequest(*message->requestID);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->requestMessage, message);
  // Half a second is well past the request's 100 ms, yet no time-out is reported because the
  // request is no longer in the list.
  Frames(1, 0.5f);
  EXPECT_EQ(outcome->calls(), 0);  // a removed request is the caller's now

  LogCapture log;
  // An unknown id gives an empty result and a log line, not a failure.
  EXPECT_FALSE(client_->RemovePendingRequest("no-such-id"));
  EXPECT_TRUE(log.Contains("Remove request handler failed - requestID: no-such-id"));
}

// Every place where the client calls out, with the client destroyed there: by a listener, by a
// request's callback, or replaced the way GameClient::StartSocketIOClient replaces it. Nothing
// of the destroyed client is touched afterwards (the address sanitizer sees to that), the
// listeners after the one that destroyed it are not called, and nothing more comes.
TEST_F(GameSocketIOClientTest, AClientDestroyedInsideItsOwnCallbacksIsNeverTouchedAgain) {
  porrel::testing::HostileSocketPeer hostile;
  std::unique_ptr<GameSocketIOClient> client;
  bool gone = false;
  // Sets the flag as well, because the tests below wait for it after the client itself is gone.
  auto destroy = [&] {
    client.reset();
    gone = true;
  };
  // Destroys the client in the listener operation named `at`; listed before a recorder.
  struct Destroyer : Recorder {
    std::string at;
    std::function<void()> destroy;
    void Hit(const std::string& call) {
      // Only the client is destroyed here. The listener belongs to the test and outlives the call
      // it is in.
      if (call == at) destroy();
    }
    void OnConnected() override { Hit("connected"); }
    void OnDisconnected(const std::string&, bool) override { Hit("disconnected"); }
    void OnConnectError() override { Hit("connect error"); }
    void OnReconnectAttempt(int) override { Hit("attempt"); }
    void OnReconnected() override { Hit("reconnected"); }
    // This one is called from within RequestMessage, so the client disappears while its own method
    // is still running.
    void OnRequestMessage(const GameSocketIOClient::Message&) override { Hit("message"); }
    void OnResponseMessage(std::shared_ptr<const GameSocketIOClient::Message>,
                           std::shared_ptr<GameSocketIOClient::Response>) override {
      Hit("message reply");
    }
  };
  auto make = [&](const std::string& url) {
    // The new client is built before the assignment destroys the old one. Called inside a callback
    // of the old client, this is the replacement that one of the cases needs.
    client = std::make_unique<GameSocketIOClient>(url);
    client->SetReconnectionDelays(0.05, 0.2);
    // A short limit, so that the case in which the peer never completes the connection ends soon.
    client->SetConnectTimeout(0.5);
  };
  // The pointer is tested first, since a case may already have destroyed the client when this is
  // polled.
  auto connected = [&] { return client && client->IsConnected(); };
  int errors = 0;
  auto send = [&](std::function<void()> onReply, std::function<void()> onError, int64_t ms) {
    client->RequestMessage(
        Analytics(), [onReply](auto) { onReply(); }, [onError](const std::string&) { onError(); },
        ms);
  };
  auto reply = [&](std::function<void()> onReply) {
    // A request made before the connection is up would be refused with an error, and the reply
    // that the case waits for would not come.
    ASSERT_TRUE(RunUntil(connected));
    send(
        std::move(onReply), [] {}, 10000);
  };
  struct Case {
    const char* where;              // the listener call that destroys the client; "" for a callback
    nlohmann::json hostile;         // the hostile peer's settings; null for the npm peer
    std::function<void()> trigger;  // once the client connects
  };
  // The first field names the listener call that destroys the client. Where it is empty, no
  // listener call matches and the trigger passes a callback that does it instead. A case with
  // settings for the hostile peer connects to that one, the others to the normal peer.
  const std::vector<Case> cases = {
      {"connected", nullptr, [] {}},
      {"connect error", {{"open", "0not json"}}, [] {}},
      {"connect error", {{"join", nullptr}}, [] {}},  // by the time-out
      {"disconnected", nullptr,
       [&] {
         ASSERT_TRUE(RunUntil(connected));
         peer().Control({{"disconnect", true}});
       }},
      {"message", nullptr, [&] { reply([] {}); }},
      {"message reply", nullptr, [&] { reply([] {}); }},
      {"", nullptr, [&] { reply(destroy); }},  // the success callback, before the listeners
      {"", nullptr,                            // the login's success callback
       [&] {
         ASSERT_TRUE(RunUntil(connected));
         client->RequestLogin(
             std::make_shared<RequestLogin>("GUEST", "u", "t", "Android", "d", "Unknown",
                                            std::nullopt),
             [&](auto) { destroy(); }, {}, 10000);
       }},
      {"", nullptr,  // the first of two time-outs due in one frame
       [&] {
         ASSERT_TRUE(RunUntil(connected));
         peer().Control({{"drop", true}});
         // Both requests are due in the same frame. The first callback destroys the client while
         // it is still going through the time-outs, and the second must then not be called.
         for (int i = 0; i < 2; ++i)
           send([] {},
                [&] {
                  ++errors;
                  destroy();
                },
                0);
       }},
      {"", nullptr,  // replaced inside the success callback, as the game client replaces its own
       [&] {
         reply([&] {
           make(peer().url());
           // Set by hand, since replacing the client does not go through destroy. The new client
           // has no listeners and is not connected.
           gone = true;
         });
       }},
      {"attempt", nullptr,
       [&] {
         ASSERT_TRUE(RunUntil(connected));
         // The restart breaks the connection, and the client is destroyed as soon as it announces
         // its first try.
         peer().Control({{"restartMs", 300}});
       }},
      {"reconnected", nullptr,
       [&] {
         ASSERT_TRUE(RunUntil(connected));
         // The same restart, but here the client has to come through its attempts first and is
         // destroyed when it reports success.
         peer().Control({{"restartMs", 300}});
       }},
  };
  for (const Case& c : cases) {
    // The position in the table is added because several cases share the same name or have none.
    SCOPED_TRACE(std::string(c.where) + " / case " + std::to_string(&c - cases.data()));
    // A case before this one may have restarted the peer or told it to drop requests; this waits
    // until it listens again with its defaults.
    ResetPeer();
    if (!c.hostile.is_null()) hostile.Control(c.hostile);
    gone = false;
    errors = 0;
    Destroyer destroyer;
    destroyer.at = c.where;
    destroyer.destroy = destroy;
    Recorder after;
    make(c.hostile.is_null() ? peer().url() : hostile.url());
    // The order matters: the destroying listener comes first, so the recorder behind it must never
    // see the call in which the client went away.
    client->AddListener(&destroyer);
    client->AddListener(&after);
    client->Connect();
    c.trigger();
    ASSERT_TRUE(RunUntil([&] { return gone; }));
    // Further frames give anything still queued for the destroyed client a chance to run, which
    // would show as an extra call or as a memory error.
    Frames(3);
    // An empty `where` is counted by no listener: this holds for the callbacks too.
    EXPECT_EQ(after.Count(c.where), 0u) << "called after the client was destroyed";
    // Only the case with two time-outs counts errors: one callback ran, and a second would make
    // this 2. In the other cases the count stays 0.
    EXPECT_LE(errors, 1);
  }
}

}  // namespace
