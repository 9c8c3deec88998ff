#include "online/transport/socket_io_connection.h"

#include <gtest/gtest.h>

#include <thread>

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
  int connects = 0, connectErrors = 0, disconnects = 0, reconnects = 0, events = 0;
  int offMainThread = 0;
  std::string lastError;
  std::vector<std::string> eventNames;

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
    e.disconnect = [this](const std::string&) {
      Mark();
      ++disconnects;
    };
    e.reconnect = [this](int) {
      Mark();
      ++reconnects;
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

class SocketIOConnectionTest : public porrel::testing::EngineTest {};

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
