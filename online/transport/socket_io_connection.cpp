#include "online/transport/socket_io_connection.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/log.h"
#include "engine/net/web_socket.h"
#include "engine/serial/json_text.h"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
using Json = engine::serial::Json;

constexpr auto kCloseLimit = std::chrono::seconds(1);
constexpr const char* kServerDisconnect = "io server disconnect";
constexpr const char* kTransportClose = "transport close";
constexpr const char* kTransportError = "transport error";
constexpr const char* kPingTimeout = "ping timeout";

// The ping times a server may set, whatever its open packet says: below the floor a client
// would do nothing but ping.
constexpr Milliseconds kMinPingTime{50};
constexpr Milliseconds kMaxPingTime = std::chrono::minutes(10);

// Negative values count as zero and fractions are rounded, so 0.0015 seconds gives 2 milliseconds.
Milliseconds ToMilliseconds(double seconds) {
  return Milliseconds(static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1000)));
}

// A ping time of the open packet: its default when absent, none when it is no number.
std::optional<Milliseconds> PingTime(const Json& open, const char* name, Milliseconds fallback) {
  const auto it = open.find(name);
  if (it == open.end()) return fallback;
  if (!it->is_number()) return std::nullopt;
  const double ms = std::clamp(it->get<double>(), static_cast<double>(kMinPingTime.count()),
                               static_cast<double>(kMaxPingTime.count()));
  return Milliseconds(std::llround(ms));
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

// The I/O thread's side. Everything below but Start, Post, Stop and the share's room runs on
// that thread.
struct SocketIOConnection::Core {
  // The Engine.IO session of the transport: opening until its open packet has come.
  enum class Engine { Closed, Opening, Open };

  Core(std::string handshakeUrl, Options options, std::weak_ptr<View> view)
      : url(std::move(handshakeUrl)),
        options(options),
        security(engine::WebSocket::Security::FromWebRequestSettings()),
        view(std::move(view)),
        random(std::random_device{}()),
        share(kMaxDeliveries, kMaxDeliveryBytes, [this] { Post([this] { SetReading(true); }); }) {}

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

  // Hands an event to the main thread; it is dropped there once the connection is closed. A
  // share that fills stops the reading until the main thread has caught up.
  void Deliver(std::function<void(View&)> event, size_t bytes = 0) {
    const bool full = share.Post(
        [view = view, event = std::move(event)] {
          if (auto v = view.lock(); v && !v->closed) event(*v);
        },
        bytes + kDeliveryOverhead);
    if (full) SetReading(false);
  }

  void SetReading(bool on) {
    reading = on;
    if (!ws) return;
    if (on)
      ws->ResumeReading();
    else
      ws->PauseReading();
  }

  void OpenEngine() {
    state = Engine::Opening;
    engine::WebSocket::Handlers handlers;
    handlers.onMessage = [this](std::string text) { OnPacket(text); };
    handlers.onClosed = [this](std::string reason) { OnTransportClosed(reason); };
    engine::WebSocket::Limits limits;
    limits.maxQueuedBytes = options.maxQueuedBytes;
    ws = engine::WebSocket::Open(io, url, security, std::move(handlers), limits);
    if (!reading) ws->PauseReading();
    // The time-out covers the handshake and the namespace join.
    connectTimer.expires_after(ToMilliseconds(options.connectTimeoutSeconds));
    connectTimer.async_wait([this, s = session](boost::system::error_code ec) {
      if (!ec && s == session && state != Engine::Closed && !connected)
        OnAttemptFailed("", /*timedOut=*/true);
    });
  }

  // The attempt ended before the namespace was joined.
  void OnAttemptFailed(const std::string& error, bool timedOut) {
    const bool wasReconnecting = std::exchange(reconnecting, false);
    DropTransport();
    const double seconds = options.connectTimeoutSeconds;
    Deliver(
        [error, timedOut, seconds](View& v) {
          v.state = ReadyState::Closed;
          if (timedOut) {
            if (v.events.connectTimeout) v.events.connectTimeout(seconds);
          } else if (v.events.connectError) {
            v.events.connectError(error);
          }
        },
        error.size());
    // A first connection that times out is the caller's to retry; an attempt goes on.
    if (!timedOut || wasReconnecting) Reconnect();
  }

  // The joined session ended.
  void OnSessionLost(const std::string& reason) {
    DropTransport();
    Deliver([reason](View& v) {
      v.state = ReadyState::Closed;
      if (v.events.disconnect) v.events.disconnect(reason);
    });
    if (reason != kServerDisconnect) Reconnect();
  }

  // The server broke the protocol: the connection is as good as dropped.
  void OnProtocolError(const std::string& what) {
    engine::Log::Warning("Socket.IO connection dropped: " + what);
    if (connected)
      OnSessionLost(kTransportError);
    else
      OnAttemptFailed(what, false);
  }

  void OnTransportClosed(const std::string& reason) {
    ws.reset();
    if (connected)
      OnSessionLost(kTransportClose);
    else if (state != Engine::Closed)
      OnAttemptFailed(reason, false);
  }

  void OnPacket(const std::string& text) {
    if (text.empty()) return;
    ArmWatchdog();
    switch (text[0]) {
      case '0':
        return OnHandshake(text.substr(1));
      case '1':
        if (connected) return OnSessionLost(kTransportClose);
        return OnAttemptFailed("closed by the server", false);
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

  void OnHandshake(const std::string& text) {
    if (state != Engine::Opening) return OnProtocolError("a second open packet");
    Json open;
    try {
      open = engine::serial::ReadJson(text);
    } catch (const std::exception& e) {
      return OnProtocolError(std::string("the open packet is no JSON: ") + e.what());
    }
    const auto sidAt = open.is_object() ? open.find("sid") : open.end();
    if (sidAt == open.end() || !sidAt->is_string() || sidAt->get_ref<const std::string&>().empty())
      return OnProtocolError("the open packet has no session id");
    const auto interval = PingTime(open, "pingInterval", Milliseconds(25000));
    const auto timeout = PingTime(open, "pingTimeout", Milliseconds(20000));
    if (!interval || !timeout)
      return OnProtocolError("the open packet's ping times are no numbers");
    state = Engine::Open;
    sid = sidAt->get<std::string>();
    pingInterval = *interval;
    pingTimeout = *timeout;
    SchedulePing();
    ArmWatchdog();
  }

  void OnMessage(const std::string& packet) {
    if (packet.empty()) return;
    const std::string data = packet.substr(1);
    switch (packet[0]) {
      case '0':
        return OnJoined(data);
      case '1':
        if (connected) return OnSessionLost(kServerDisconnect);
        return OnAttemptFailed("disconnected by the server", false);
      case '2':
        return OnEvent(data);
      case '4':  // the namespace refused the connection
        if (!connected) OnAttemptFailed(data, false);
        return;
      default:
        return;  // acknowledgements and binary events are not used
    }
  }

  // The default namespace is joined: the connection is up.
  void OnJoined(const std::string& data) {
    if (connected || state != Engine::Open) return;
    if (!data.empty() && data != "/" && data.rfind("/,", 0) != 0) return;
    connected = true;
    connectTimer.cancel();
    const int attempt = std::exchange(attempts, 0);
    // The new session's id comes with the state: a request sent in between is signed with it.
    Deliver([id = sid](View& v) {
      v.id = id;
      v.state = ReadyState::Open;
    });
    if (std::exchange(reconnecting, false)) {
      Deliver([attempt](View& v) {
        if (v.events.reconnect) v.events.reconnect(attempt);
      });
    }
    Deliver([](View& v) {
      if (v.events.connect) v.events.connect();
    });
    for (std::string& buffered : sendBuffer) Write(buffered);
    sendBuffer.clear();
    bufferedBytes = 0;
  }

  void OnEvent(const std::string& data) {
    const size_t start = data.find('[');  // an acknowledgement id may stand before the arguments
    if (start == std::string::npos) return;
    Json args;
    try {
      // The reader bounds the nesting and the values a server can make this thread walk.
      args = engine::serial::ReadJson(std::string_view(data).substr(start));
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("Socket.IO event dropped: ") + e.what());
      return;
    }
    if (!args.is_array() || args.empty() || !args[0].is_string()) return;
    std::string name = args[0].get<std::string>();
    std::string argument;
    if (args.size() > 1)
      argument = args[1].is_string() ? args[1].get<std::string>() : args[1].dump();
    const size_t bytes = name.size() + argument.size();
    Deliver(
        [name = std::move(name), argument = std::move(argument)](View& v) {
          if (v.events.event) v.events.event(name, argument);
        },
        bytes);
  }

  void DropTransport() {
    state = Engine::Closed;
    connected = false;
    ++session;  // the timers of the session that ends
    connectTimer.cancel();
    pingTimer.cancel();
    watchdog.cancel();
    if (ws) ws->Close();
    ws.reset();
  }

  void SchedulePing() {
    pingTimer.expires_after(pingInterval);
    pingTimer.async_wait([this, s = session](boost::system::error_code ec) {
      if (ec || s != session || state != Engine::Open) return;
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
    watchdog.expires_after(pingInterval + pingTimeout);
    watchdog.async_wait([this, s = session](boost::system::error_code ec) {
      if (ec || s != session || state != Engine::Open) return;
      if (connected)
        OnSessionLost(kPingTimeout);
      else
        OnAttemptFailed(kPingTimeout, false);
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

  void Emit(std::string frame) {
    if (connected) return Write(frame);
    // Kept for the connection, up to the bound of what may wait to be sent.
    if (bufferedBytes + frame.size() > options.maxQueuedBytes) {
      engine::Log::Warning("Socket.IO: too much waits for the connection; an emit is dropped");
      return;
    }
    bufferedBytes += frame.size();
    sendBuffer.push_back(std::move(frame));
  }

  void Write(const std::string& packet) {
    // Without a transport the packet is dropped; only Emit buffers.
    if (ws) ws->Send(packet);
  }

  void Shutdown() {
    shuttingDown = true;
    reconnectTimer.cancel();
    if (connected) Write("41");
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
  uint64_t session = 0;    // counts the transports, so that a timer of one gone stays quiet
  bool connected = false;  // the namespace is joined
  bool reconnecting = false;
  bool shuttingDown = false;
  bool reading = true;  // false while the main thread has a full share to run
  int attempts = 0;
  std::string sid;
  Milliseconds pingInterval{25000};
  Milliseconds pingTimeout{20000};
  Clock::time_point pingSentAt;
  std::vector<std::string> sendBuffer;
  size_t bufferedBytes = 0;
  std::mt19937 random;
  asio::steady_timer connectTimer{io};
  asio::steady_timer pingTimer{io};
  asio::steady_timer watchdog{io};
  asio::steady_timer reconnectTimer{io};
  engine::DispatchShare share;  // destroyed before the I/O context its room posts to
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
  core_->Post(
      [core = core_.get(), frame = std::move(frame)]() mutable { core->Emit(std::move(frame)); });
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
