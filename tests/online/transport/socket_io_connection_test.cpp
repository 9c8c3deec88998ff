#include "online/transport/socket_io_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/dispatcher.h"
#include "engine/net/web_request.h"
#include "online/model/game_messages.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/socket_peer.h"

namespace {
using porrel::testing::ScriptServer;
using porrel::testing::SocketPeer;
using RequestClientAnalytics = com::tvk::porrel::game::model::request::RequestClientAnalytics;
using RequestPacket = com::tvk::common::model::request::RequestPacket;

// Every event of one connection, each checked to arrive on the main thread.
struct Seen {
  std::thread::id main = std::this_thread::get_id();
  int connects = 0, connectErrors = 0, connectTimeouts = 0, disconnects = 0, reconnects = 0;
  int attempts = 0, events = 0;
  int offMainThread = 0;
  std::string lastError;
  std::vector<std::string> eventNames, reasons;

  void Mark() {
    if (std::this_thread::get_id() != main) ++offMainThread;
  }
  SocketIOConnection::Events Events() {
    SocketIOConnection::Events e;
    e.connect = [this] {
      Mark();
      ++connects;
    };
    e.connectError = [this](const std::string& error) {
      Mark();
      ++connectErrors;
      lastError = error;
    };
    e.connectTimeout = [this](double) {
      Mark();
      ++connectTimeouts;
    };
    e.disconnect = [this](const std::string& reason) {
      Mark();
      ++disconnects;
      reasons.push_back(reason);
    };
    e.reconnect = [this](int) {
      Mark();
      ++reconnects;
    };
    e.reconnectAttempt = [this](int) {
      Mark();
      ++attempts;
    };
    e.ping = [this] { Mark(); };
    e.pong = [this](int64_t) { Mark(); };
    e.event = [this](const std::string& name, const std::string&) {
      Mark();
      ++events;
      eventNames.push_back(name);
    };
    return e;
  }
};

SocketIOConnection::Options QuickOptions() {
  SocketIOConnection::Options options;
  options.connectTimeoutSeconds = 5;
  options.reconnectionDelaySeconds = 0.02;
  options.reconnectionDelayMaxSeconds = 0.1;
  return options;
}

// A signed analytics packet for a connection, in wire string form.
std::string Packet(const SocketIOConnection& connection) {
  RequestClientAnalytics message("LEVEL_START", "LEVEL_1", 1);
  return RequestPacket(connection.id().value_or(""), message).ToData().value_or("null");
}

class SocketIOConnectionTest : public porrel::testing::EngineTest {
 protected:
  // Waits, running no frame, until the condition holds; false when it still does not after
  // half a minute.
  static bool WithoutFrames(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }
};

TEST_F(SocketIOConnectionTest, ManyRequestsInFlightEveryEventOnTheMainThread) {
  SocketPeer peer({"--ping-interval", "50", "--ping-timeout", "1000"});
  Seen seen;
  SocketIOConnection connection(peer.url(), QuickOptions(), seen.Events());
  connection.Open();
  // Emitted before the connection opens: kept and sent once it does, with an empty seed.
  connection.Emit("requestMessage", Packet(connection));
  ASSERT_TRUE(RunUntil([&] { return seen.connects == 1; }));
  EXPECT_EQ(connection.readyState(), SocketIOConnection::ReadyState::Open);
  constexpr int kRequests = 200;
  for (int i = 0; i < kRequests; ++i) connection.Emit("requestMessage", Packet(connection));
  ASSERT_TRUE(RunUntil([&] { return seen.events == kRequests + 1; }));
  EXPECT_EQ(seen.offMainThread, 0);
  EXPECT_EQ(seen.eventNames.back(), "responseMessage");

  // The peer restarts while replies are on their way: the connection comes back by itself.
  for (int i = 0; i < 50; ++i) connection.Emit("requestMessage", Packet(connection));
  peer.Control({{"restartMs", 100}});
  ASSERT_TRUE(RunUntil([&] { return seen.reconnects == 1 && seen.connects == 2; }));
  EXPECT_EQ(seen.disconnects, 1);
  EXPECT_EQ(seen.offMainThread, 0);
}

TEST_F(SocketIOConnectionTest, CloseStopsTheThreadAndDropsWhatWasUnderWay) {
  SocketPeer peer;
  Seen seen;
  auto connection = std::make_unique<SocketIOConnection>(peer.url(), QuickOptions(), seen.Events());
  connection->Open();
  ASSERT_TRUE(RunUntil([&] { return seen.connects == 1; }));
  for (int i = 0; i < 100; ++i) connection->Emit("requestMessage", Packet(*connection));
  // Replies may already wait in the dispatcher; once Close returns the thread is gone, so the
  // next frames deliver nothing from it.
  connection->Close();
  EXPECT_EQ(connection->readyState(), SocketIOConnection::ReadyState::Closed);
  const int eventsAtClose = seen.events;
  Frames(2);
  EXPECT_EQ(seen.events, eventsAtClose);
  EXPECT_EQ(seen.disconnects, 0);
  connection.reset();

  // Closing from inside a handler, and destroying right after.
  Seen again;
  std::unique_ptr<SocketIOConnection> second;
  auto events = again.Events();
  events.connect = [&] {
    ++again.connects;
    second->Close();
  };
  second = std::make_unique<SocketIOConnection>(peer.url(), QuickOptions(), std::move(events));
  second->Open();
  ASSERT_TRUE(RunUntil([&] { return again.connects == 1; }));
  second.reset();
  Frames(2);
  EXPECT_EQ(again.connects, 1);
}

TEST_F(SocketIOConnectionTest, CertificateRulesOfWebRequestHold) {
  const auto dir = dataDir() / "tls";
  std::filesystem::create_directories(dir);
  // The echo server makes the private authority and the server certificate in dir.
  { ScriptServer maker(porrel::testing::ServerScript("echo_server.py"), {"--tls", dir.string()}); }
  SocketPeer peer({"--tls", dir.string()});
  const std::string url = "https://127.0.0.1:" + std::to_string(peer.port());
  SocketIOConnection::Options once = QuickOptions();
  once.reconnection = false;

  {  // The system store does not know the private authority.
    Seen seen;
    SocketIOConnection connection(url, once, seen.Events());
    connection.Open();
    ASSERT_TRUE(RunUntil([&] { return seen.connectErrors > 0; }));
    EXPECT_NE(seen.lastError.find("certificate"), std::string::npos) << seen.lastError;
    EXPECT_EQ(seen.connects, 0);
  }
  {  // With the authority as the trust store, the chain and the address check out.
    engine::WebRequest::SetCertificateAuthorityFile((dir / "ca.pem").string());
    Seen seen;
    SocketIOConnection connection(url, once, seen.Events());
    connection.Open();
    ASSERT_TRUE(RunUntil([&] { return seen.connects > 0; }));
    connection.Emit("requestMessage", Packet(connection));
    ASSERT_TRUE(RunUntil([&] { return seen.events > 0; }));
    EXPECT_EQ(peer.Log()["packets"].back()["signatureValid"], true);
  }
  {  // Plain text goes to loopback hosts only: refused before any traffic.
    Seen seen;
    SocketIOConnection connection("http://example.invalid:8080", once, seen.Events());
    connection.Open();
    ASSERT_TRUE(RunUntil([&] { return seen.connectErrors > 0; }));
    EXPECT_NE(seen.lastError.find("only to loopback hosts"), std::string::npos) << seen.lastError;
  }
}

TEST_F(SocketIOConnectionTest, UnansweredPingsEndTheConnectionAndItComesBack) {
  // Told to ping every 100 ms and to wait 100 ms for the answer.
  SocketPeer peer({"--ping-interval", "100", "--ping-timeout", "100"});
  Seen seen;
  std::vector<std::string> reasons;
  auto events = seen.Events();
  int pongs = 0;
  events.pong = [&](int64_t) { ++pongs; };
  events.disconnect = [&](const std::string& reason) { reasons.push_back(reason); };
  SocketIOConnection connection(peer.url(), QuickOptions(), std::move(events));
  connection.Open();
  ASSERT_TRUE(RunUntil([&] { return seen.connects == 1 && pongs > 0; }));
  // The server itself would wait long now, so the silence is the client's to notice.
  peer.Control({{"pingTimeoutMs", 20000}, {"stallMs", 1500}});
  ASSERT_TRUE(RunUntil([&] { return !reasons.empty(); }));
  EXPECT_EQ(reasons.front(), "ping timeout");
  EXPECT_TRUE(RunUntil([&] { return seen.reconnects == 1; }));
}

// A server that breaks the protocol ends the attempt or the session, as a dropped connection
// does, and the connection tries again; nothing it sends ends the program or leaves the
// connection opening or open for good.
TEST_F(SocketIOConnectionTest, AServerThatBreaksTheProtocolEndsTheAttemptOrTheSession) {
  enum class Ending { AttemptFails, AttemptTimesOut, SessionEnds, EventDropped };
  struct Case {
    const char* fault;
    nlohmann::json peer;
    Ending ending;
  };
  const std::string deep(100'000, '['), closed(100'000, ']');
  const std::vector<Case> cases = {
      {"a ping interval that is a string",
       {{"open", R"(0{"sid":"a","pingInterval":"25000"})"}},
       Ending::AttemptFails},
      {"a ping time-out that is an object",
       {{"open", R"(0{"sid":"a","pingTimeout":{}})"}},
       Ending::AttemptFails},
      {"an open packet that is no JSON", {{"open", "0not json"}}, Ending::AttemptFails},
      {"an open packet that is no object", {{"open", R"(0["sid"])"}}, Ending::AttemptFails},
      {"a numeric session id", {{"open", R"(0{"sid":5})"}}, Ending::AttemptFails},
      {"no session id", {{"open", "0{}"}}, Ending::AttemptFails},
      {"an open packet nested 100,000 deep", {{"open", "0" + deep + closed}}, Ending::AttemptFails},
      {"a namespace that refuses", {{"join", R"(44{"message":"no"})"}}, Ending::AttemptFails},
      {"a namespace never joined", {{"join", nullptr}}, Ending::AttemptTimesOut},
      {"a second open packet mid-session", {{"then", "reopen"}}, Ending::SessionEnds},
      {"an event nested 100,000 deep", {{"then", "deep"}}, Ending::EventDropped},
  };
  porrel::testing::HostileSocketPeer peer;
  SocketIOConnection::Options options = QuickOptions();
  options.connectTimeoutSeconds = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    peer.Control(c.peer);
    Seen seen;
    SocketIOConnection connection(peer.url(), options, seen.Events());
    connection.Open();
    switch (c.ending) {
      case Ending::AttemptFails:
        ASSERT_TRUE(RunUntil([&] { return seen.connectErrors > 0 && seen.attempts > 0; }));
        EXPECT_EQ(seen.connects, 0);
        EXPECT_NE(connection.readyState(), SocketIOConnection::ReadyState::Open);
        break;
      case Ending::AttemptTimesOut:
        ASSERT_TRUE(RunUntil([&] { return seen.connectTimeouts > 0; }));
        EXPECT_EQ(seen.connects, 0);
        EXPECT_EQ(connection.readyState(), SocketIOConnection::ReadyState::Closed);
        break;
      case Ending::SessionEnds:
        ASSERT_TRUE(RunUntil([&] { return seen.reconnects > 0; }));
        EXPECT_EQ(seen.reasons.front(), "transport error");
        EXPECT_GE(peer.Log()["connections"].size(), 2u);
        break;
      case Ending::EventDropped:
        ASSERT_TRUE(RunUntil([&] { return seen.events > 0; }));
        EXPECT_EQ(seen.eventNames, std::vector<std::string>{"after"});
        EXPECT_EQ(seen.disconnects, 0);
        EXPECT_EQ(connection.readyState(), SocketIOConnection::ReadyState::Open);
        break;
    }
    EXPECT_EQ(seen.offMainThread, 0);
  }
}

// The pings follow the server's interval, but never faster than a floor: an interval of 0 or
// below would have the client do nothing else. An interval beyond any clock is taken too.
TEST_F(SocketIOConnectionTest, PingTimesAreKeptWithinSaneBounds) {
  porrel::testing::HostileSocketPeer peer;
  constexpr double kFloorSeconds = 0.05;
  for (const double interval : {0.0, -1000.0, 1e300}) {
    SCOPED_TRACE(interval);
    peer.Control({{"pingInterval", interval}, {"pingTimeout", 60000}});
    Seen seen;
    SocketIOConnection connection(peer.url(), QuickOptions(), seen.Events());
    connection.Open();
    ASSERT_TRUE(RunUntil([&] { return seen.connects > 0; }));
    if (interval > 0) continue;  // pings due in ten minutes
    nlohmann::json log;
    ASSERT_TRUE(RunUntil([&] { return (log = peer.Log())["pings"].size() >= 5; }));
    // Counted on the server's clock, from the connection's opening to the last ping it saw.
    const double span = log["pings"].back()[1].get<double>() - log["connections"][0].get<double>();
    EXPECT_LE(log["pings"].size(), span / kFloorSeconds + 2)
        << log["pings"].size() << " in " << span;
    EXPECT_EQ(seen.disconnects, 0);
  }
}

// What a server can make the connection hold is bounded. A flood of events while the main
// thread runs no frame fills the connection's share of the dispatcher, and then the connection
// reads nothing more (the server's writes wait); once frames run, every event arrives. A
// server that reads nothing fills the queue of what waits to be sent, and the connection is
// dropped as a dead one and made again.
TEST_F(SocketIOConnectionTest, WhatAServerCanMakeTheConnectionHoldIsBounded) {
  porrel::testing::HostileSocketPeer peer;
  struct Flood {
    const char* what;
    int size, count;
  };
  const Flood floods[] = {
      {"large events fill it by bytes", 16 * 1024, 8192},
      {"small events fill it by count", 1024, 65536},
  };
  for (const Flood& f : floods) {
    SCOPED_TRACE(f.what);
    peer.Control({{"then", "flood"}, {"size", f.size}, {"count", f.count}});
    Seen seen;
    SocketIOConnection connection(peer.url(), QuickOptions(), seen.Events());
    connection.Open();
    ASSERT_TRUE(RunUntil([&] { return seen.connects > 0; }));
    // No frame runs now: the events pile up in the dispatcher up to the connection's share,
    // and then the server's writes wait.
    nlohmann::json log;
    auto heard = [&](const char* what) { return (log = peer.Log())[what].get<bool>(); };
    auto shareFull = [] {
      return engine::Dispatcher::pendingCount() >= SocketIOConnection::kMaxDeliveries ||
             engine::Dispatcher::pendingBytes() >= SocketIOConnection::kMaxDeliveryBytes;
    };
    ASSERT_TRUE(WithoutFrames([&] { return shareFull() || heard("done"); }));
    ASSERT_TRUE(WithoutFrames([&] { return heard("blocked") || heard("done"); }));
    EXPECT_FALSE(log["done"]) << "the server wrote all " << log["flooded"] << " events";
    EXPECT_LE(engine::Dispatcher::pendingCount(), SocketIOConnection::kMaxDeliveries + 1);
    EXPECT_LE(engine::Dispatcher::pendingBytes(), SocketIOConnection::kMaxDeliveryBytes + f.size +
                                                      64 + SocketIOConnection::kDeliveryOverhead);
    ASSERT_TRUE(RunUntil([&] { return seen.events == f.count; }, 60));
    EXPECT_EQ(seen.disconnects, 0);
  }

  peer.Control({{"then", "deaf"}});
  Seen seen;
  SocketIOConnection::Options options = QuickOptions();
  options.maxQueuedBytes = 1 << 20;
  SocketIOConnection connection(peer.url(), options, seen.Events());
  connection.Open();
  ASSERT_TRUE(RunUntil([&] { return seen.connects > 0; }));
  // Far more than the network itself holds for a peer that reads nothing.
  const std::string big(100 * 1024, 'x');
  for (int i = 0; i < 800; ++i) connection.Emit("requestMessage", big);
  ASSERT_TRUE(RunUntil([&] { return seen.reconnects > 0; }));
  EXPECT_EQ(seen.reasons.front(), "transport close");
  EXPECT_GE(peer.Log()["connections"].size(), 2u);
}

TEST_F(SocketIOConnectionTest, HandshakeAddress) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://127.0.0.1:3000", "ws://127.0.0.1:3000/socket.io/?EIO=3&transport=websocket"},
      {"https://game.example:443/ns?x=1",
       "wss://game.example:443/socket.io/?EIO=3&transport=websocket"},
      {"WS://[::1]:9", "ws://[::1]:9/socket.io/?EIO=3&transport=websocket"},
      {"10.0.0.1:3000", "wss://10.0.0.1:3000/socket.io/?EIO=3&transport=websocket"},
  };
  for (const auto& [given, expected] : cases)
    EXPECT_EQ(SocketIOConnection::HandshakeUrl(given), expected) << given;
}

}  // namespace
