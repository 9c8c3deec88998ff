/*
 * Runs a Socket.IO client over a WebSocket on its own I/O thread. The state is split in two: Core
 * belongs to that thread and View to the main thread, and they meet only through posted work.
 * Calls go in through Core::Post, and events come back through Deliver, which updates View and
 * then calls the caller's handler. An opening passes through the engine handshake and then the
 * namespace join, and only after the join are frames written directly. Open starts the thread
 * once, and Close ends it for good.
 */
#include "online/transport/socket_io_connection.h"

#include <nlohmann/json.hpp>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/net/web_socket.h"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr auto kCloseLimit = std::chrono::seconds(1);
constexpr const char* kServerDisconnect = "io server disconnect";

// Negative values count as zero and fractions are rounded, so 0.0015 seconds gives 2 milliseconds.
Milliseconds ToMilliseconds(double seconds) {
  return Milliseconds(static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1000)));
}

}  // namespace

// The main thread's side: what the caller reads, and the caller's handlers.
struct SocketIOConnection::View {
  Events events;
  std::optional<std::string> id;
  ReadyState state = ReadyState::Closed;
  // Set once by Close and never cleared; events already queued for the main thread check it before
  // they run.
  bool closed = false;
};

// The I/O thread's side. Everything below but Start, Post and Stop runs on that thread.
struct SocketIOConnection::Core {
  enum class Engine { Closed, Opening, Open };

  // The security settings are read once here, so every later reconnection uses the same ones.
  Core(std::string handshakeUrl, Options options, std::weak_ptr<View> view)
      : url(std::move(handshakeUrl)),
        options(options),
        security(engine::WebSocket::Security::FromWebRequestSettings()),
        view(std::move(view)),
        random(std::random_device{}()) {}

  // Main thread.
  void Start() {
    // A thread cannot be joined with a time limit, so this promise tells Stop when the I/O loop
    // has ended.
    std::promise<void> finished;
    done = finished.get_future();
    thread = std::thread([this, finished = std::move(finished)]() mutable {
      io.run();
      finished.set_value();
    });
    Post([this] { OpenEngine(); });
  }

  // Any thread.
  void Post(std::function<void()> work) { asio::post(io, std::move(work)); }

  // Main thread: the goodbye and the closing handshake get a moment, then the thread goes.
  void Stop() {
    if (!thread.joinable()) return;
    Post([this] { Shutdown(); });
    // Without the work guard the loop ends by itself once the close has finished. If that takes
    // longer than the limit, it is stopped by force, and the join can then complete.
    work.reset();
    if (done.wait_for(kCloseLimit) != std::future_status::ready) io.stop();
    thread.join();
  }

  // Hands an event to the main thread; it is dropped there once the connection is closed.
  void Deliver(std::function<void(View&)> event) {
    engine::Dispatcher::Post([view = view, event = std::move(event)] {
      // The locked pointer keeps the View, and with it the running handler, alive even if that
      // handler closes and destroys the connection.
      if (auto v = view.lock(); v && !v->closed) event(*v);
    });
  }

  // Serves the first connection and each reconnection. The state stays Opening until the handshake
  // packet arrives; an open WebSocket alone does not stop the connect timer.
  void OpenEngine() {
    state = Engine::Opening;
    engine::WebSocket::Handlers handlers;
    handlers.onMessage = [this](std::string text) { OnPacket(text); };
    handlers.onClosed = [this](std::string reason) { OnTransportClosed(reason); };
    ws = engine::WebSocket::Open(io, url, security, std::move(handlers));
    connectTimer.expires_after(ToMilliseconds(options.connectTimeoutSeconds));
    connectTimer.async_wait([this](boost::system::error_code ec) {
      // A cancelled wait reports an error code. The state check covers a timer that had already
      // expired when the handshake came in.
      if (!ec && state == Engine::Opening) OnConnectTimeout();
    });
  }

  void OnConnectTimeout() {
    DropTransport();
    const double seconds = options.connectTimeoutSeconds;
    Deliver([seconds](View& v) {
      v.state = ReadyState::Closed;
      if (v.events.connectTimeout) v.events.connectTimeout(seconds);
    });
    // A first connection that times out is the caller's to retry; an attempt goes on.
    if (reconnecting) {
      // Cleared first because Reconnect refuses to run while an attempt is marked as under way.
      // The attempt count stays, so the next delay keeps growing.
      reconnecting = false;
      Reconnect();
    }
  }

  // Acts on the state at the moment of closing: during an opening it is a connect error followed
  // by another attempt, and on an open session it is a disconnect. After DropTransport the state
  // is Closed and the call only releases the socket.
  void OnTransportClosed(const std::string& reason) {
    ws.reset();
    if (state == Engine::Opening) {
      connectTimer.cancel();
      state = Engine::Closed;
      Deliver([reason](View& v) {
        v.state = ReadyState::Closed;
        if (v.events.connectError) v.events.connectError(reason);
      });
      const bool first = !reconnecting && attempts == 0;
      reconnecting = false;
      if (first || attempts > 0) Reconnect();
    } else if (state == Engine::Open) {
      OnEngineClosed("transport close");
    }
  }

  void OnPacket(const std::string& text) {
    if (text.empty()) return;
    // Any packet proves that the server is alive, so the watchdog restarts before the type is
    // looked at.
    ArmWatchdog();
    // The first character is the engine packet type, and for a message the second is the Socket.IO
    // type. A frame starting with 42 is thus a message holding an event: the 4 is removed here and
    // the 2 in OnMessage.
    switch (text[0]) {
      case '0':
        return OnHandshake(text.substr(1));
      case '1':
        return OnEngineClosed("transport close");
      case '2':
        return Write("3");
      case '3':
        return OnPong();
      case '4':
        return OnMessage(text.substr(1));
      default:
        return;  // noop and the upgrade packets of other transports
    }
  }

  void OnHandshake(const std::string& json) {
    // Parsing without exceptions gives a discarded value for bad JSON, which then fails the object
    // test.
    nlohmann::json open = nlohmann::json::parse(json, nullptr, false);
    if (!open.is_object() || !open.contains("sid") || !open["sid"].is_string()) {
      DropTransport();
      return OnTransportClosed("invalid handshake");
    }
    connectTimer.cancel();
    state = Engine::Open;
    sid = open["sid"].get<std::string>();
    pingInterval = Milliseconds(open.value("pingInterval", 25000));
    pingTimeout = Milliseconds(open.value("pingTimeout", 20000));
    if (reconnecting) {
      reconnecting = false;
      const int attempt = attempts;
      // A session that opens resets the count, so the next loss starts again from the shortest
      // delay.
      attempts = 0;
      // The new session's id comes with the state: a request sent in between is signed with it.
      Deliver([attempt, id = sid](View& v) {
        v.id = id;
        v.state = ReadyState::Open;
        if (v.events.reconnect) v.events.reconnect(attempt);
      });
    }
    SchedulePing();
    // The call in OnPacket did nothing for this packet because the state was not Open yet, so the
    // watchdog is first armed here.
    ArmWatchdog();
  }

  void OnMessage(const std::string& packet) {
    if (packet.empty()) return;
    const std::string data = packet.substr(1);
    switch (packet[0]) {
      case '0':  // the default namespace is joined
        // An empty rest or a single slash, also with a query after the comma, means the default
        // namespace. Joins of other namespaces are ignored.
        if (!data.empty() && data != "/" && data.rfind("/,", 0) != 0) return;
        connected = true;
        Deliver([id = sid](View& v) {
          v.id = id;
          v.state = ReadyState::Open;
          if (v.events.connect) v.events.connect();
        });
        // Frames emitted before the join go out in their original order. New ones cannot slip in
        // between, because Emit runs on this same thread.
        for (std::string& buffered : sendBuffer) Write(buffered);
        sendBuffer.clear();
        return;
      case '1':
        return OnEngineClosed(kServerDisconnect);
      case '2':
        return OnEvent(data);
      case '4':
        Deliver([data](View& v) {
          if (v.events.connectError) v.events.connectError(data);
        });
        return;
      default:
        return;  // acknowledgements and binary events are not used
    }
  }

  void OnEvent(const std::string& data) {
    // For 12["name","text"] the digits are skipped and parsing starts at the bracket. Without a
    // bracket the remaining text is empty, fails to parse and is ignored.
    size_t start = 0;  // an acknowledgement id may stand before the arguments
    while (start < data.size() && data[start] != '[') ++start;
    nlohmann::json args = nlohmann::json::parse(data.substr(start), nullptr, false);
    if (!args.is_array() || args.empty() || !args[0].is_string()) return;
    std::string name = args[0].get<std::string>();
    std::string argument;
    // A string argument is passed on unquoted and any other JSON value as its serialised text.
    // Arguments after the first are dropped.
    if (args.size() > 1)
      argument = args[1].is_string() ? args[1].get<std::string>() : args[1].dump();
    Deliver([name = std::move(name), argument = std::move(argument)](View& v) {
      if (v.events.event) v.events.event(name, argument);
    });
  }

  // A disconnect is reported only if the namespace had been joined. Clearing the flag also makes
  // later emits go to the buffer until the next join.
  void OnEngineClosed(const std::string& reason) {
    const bool wasConnected = connected;
    connected = false;
    DropTransport();
    if (wasConnected) {
      Deliver([reason](View& v) {
        v.state = ReadyState::Closed;
        if (v.events.disconnect) v.events.disconnect(reason);
      });
    }
    if (reason != kServerDisconnect) Reconnect();
  }

  void DropTransport() {
    // Set before the socket is closed, so timer handlers that are already queued, and a close
    // notice from the old socket, find the state Closed and do nothing.
    state = Engine::Closed;
    connectTimer.cancel();
    pingTimer.cancel();
    watchdog.cancel();
    if (ws) ws->Close();
    ws.reset();
  }

  // Each ping schedules the next one, and the chain ends when the timer is cancelled or the
  // session is no longer open.
  void SchedulePing() {
    pingTimer.expires_after(pingInterval);
    pingTimer.async_wait([this](boost::system::error_code ec) {
      if (ec || state != Engine::Open) return;
      pingSentAt = Clock::now();
      Write("2");
      Deliver([](View& v) {
        if (v.events.ping) v.events.ping();
      });
      SchedulePing();
    });
  }

  void OnPong() {
    const int64_t latency =
        std::chrono::duration_cast<Milliseconds>(Clock::now() - pingSentAt).count();
    Deliver([latency](View& v) {
      if (v.events.pong) v.events.pong(latency);
    });
  }

  // A server that says nothing for a ping interval and its time-out is gone.
  void ArmWatchdog() {
    if (state != Engine::Open) return;
    // Setting a new expiry cancels the wait before it. With the default 25000 and 20000
    // milliseconds, the session ends after 45 seconds of silence.
    watchdog.expires_after(pingInterval + pingTimeout);
    watchdog.async_wait([this](boost::system::error_code ec) {
      if (!ec && state == Engine::Open) OnEngineClosed("ping timeout");
    });
  }

  void Reconnect() {
    // The flag allows one attempt at a time, however many failures ask for one.
    if (!options.reconnection || reconnecting || shuttingDown) return;
    reconnecting = true;
    // The delay is worked out before the count goes up, so the first attempt waits the base delay
    // without doubling.
    const Milliseconds delay = NextDelay();
    ++attempts;
    reconnectTimer.expires_after(delay);
    reconnectTimer.async_wait([this](boost::system::error_code ec) {
      if (ec || shuttingDown) return;
      const int attempt = attempts;
      Deliver([attempt](View& v) {
        v.state = ReadyState::Opening;
        if (v.events.reconnectAttempt) v.events.reconnectAttempt(attempt);
      });
      OpenEngine();
    });
  }

  // Exponential back-off with jitter, as the Socket.IO clients do it.
  Milliseconds NextDelay() {
    const double base = options.reconnectionDelaySeconds * 1000;
    const double cap = options.reconnectionDelayMaxSeconds * 1000;
    // The exponent stops at 30 to keep the value bounded over a long series of attempts. With a
    // base of 1000 and two attempts made, this gives 4000.
    double ms = base * std::pow(2.0, std::min(attempts, 30));
    if (options.randomizationFactor > 0) {
      std::uniform_real_distribution<double> unit(0, 1);
      const double r = unit(random);
      const double deviation = std::floor(r * options.randomizationFactor * ms);
      // The first decimal digit of r picks the direction, even for shorter and odd for longer.
      // With 4000 and a factor of 0.5, r = 0.37 adds 740 and gives 4740, while r = 0.42 takes off
      // 840 and gives 3160. The cap applies after this, so jitter cannot exceed it.
      ms = (static_cast<int>(std::floor(r * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
    }
    return Milliseconds(static_cast<int64_t>(std::max(0.0, std::min(ms, cap))));
  }

  void Emit(const std::string& frame) {
    if (connected)
      Write(frame);
    else
      sendBuffer.push_back(frame);
  }

  void Write(const std::string& packet) {
    // Without a transport the packet is dropped; only Emit buffers.
    if (ws) ws->Send(packet);
  }

  void Shutdown() {
    // Set first so that nothing below, nor a handler already queued, can start another attempt.
    shuttingDown = true;
    reconnectTimer.cancel();
    // 41 is the Socket.IO disconnect packet, sent only when the namespace is joined and there is a
    // session to leave.
    if (connected) Write("41");
    connected = false;
    DropTransport();
  }

  // Declared before the guard and the timers, which are built on it and must be destroyed before
  // it.
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::thread thread;
  std::future<void> done;

  const std::string url;
  const Options options;
  const engine::WebSocket::Security security;
  // Weak, so the I/O side never keeps the caller's handlers alive.
  const std::weak_ptr<View> view;

  std::shared_ptr<engine::WebSocket> ws;
  Engine state = Engine::Closed;
  bool connected = false;  // the namespace is joined
  bool reconnecting = false;
  bool shuttingDown = false;
  int attempts = 0;
  std::string sid;
  Milliseconds pingInterval{25000};
  Milliseconds pingTimeout{20000};
  Clock::time_point pingSentAt;
  std::vector<std::string> sendBuffer;
  std::mt19937 random;
  asio::steady_timer connectTimer{io};
  asio::steady_timer pingTimer{io};
  asio::steady_timer watchdog{io};
  asio::steady_timer reconnectTimer{io};
};

SocketIOConnection::SocketIOConnection(std::string url, Options options, Events events)
    : view_(std::make_shared<View>()) {
  view_->events = std::move(events);
  core_ = std::make_shared<Core>(HandshakeUrl(url), options, view_);
}

// The thread has to be joined before Core goes, because its queued work uses plain pointers to
// Core.
SocketIOConnection::~SocketIOConnection() { Close(); }

void SocketIOConnection::Open() {
  // A second call does nothing, and a closed connection cannot be opened again; a new object is
  // needed for that.
  if (view_->closed || core_->thread.joinable()) return;
  view_->state = ReadyState::Opening;
  core_->Start();
}

void SocketIOConnection::Emit(const std::string& name, const std::string& argument) {
  if (view_->closed) return;
  std::string frame = "42" + nlohmann::json::array({name, argument}).dump();
  // The plain pointer stays valid because Close joins the thread before Core is released.
  core_->Post([core = core_.get(), frame = std::move(frame)] { core->Emit(frame); });
}

void SocketIOConnection::Close() {
  if (view_->closed) return;
  // Marked closed before the wait, so events that arrive during it are dropped. The call can block
  // for about as long as kCloseLimit.
  view_->closed = true;
  view_->state = ReadyState::Closed;
  core_->Stop();
}

const std::optional<std::string>& SocketIOConnection::id() const { return view_->id; }

SocketIOConnection::ReadyState SocketIOConnection::readyState() const { return view_->state; }

const char* SocketIOConnection::ReadyStateName(ReadyState state) {
  switch (state) {
    case ReadyState::Opening:
      return "opening";
    case ReadyState::Open:
      return "open";
    case ReadyState::Closed:
      break;
  }
  return "closed";
}

// Keeps only the scheme and the authority of the given address. An https address with
// host:8443/app becomes wss with host:8443 and the fixed path; without a scheme wss is assumed,
// and schemes other than http and https are kept in lower case.
std::string SocketIOConnection::HandshakeUrl(const std::string& url) {
  std::string scheme = "wss";
  std::string rest = url;
  if (const size_t sep = url.find("://"); sep != std::string::npos) {
    std::string given = url.substr(0, sep);
    for (char& c : given) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    scheme = given == "http" ? "ws" : given == "https" ? "wss" : given;
    rest = url.substr(sep + 3);
  }
  const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  return scheme + "://" + authority + "/socket.io/?EIO=3&transport=websocket";
}
