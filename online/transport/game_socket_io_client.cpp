/*
 * Keeps a Socket.IO connection to the server and matches replies to requests by requestID.
 * SendRequest stores a request in pendingRequests and then emits it; the entry is taken out by the
 * reply in ReceiveResponse or by the deadline in CheckTimeouts. Connection events and replies
 * reach the listeners through Notify. A callback may destroy the client, so code that continues
 * after one first checks a weak handle on life_ and touches no member once it has expired.
 */
#include "online/transport/game_socket_io_client.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "online/transport/server_time.h"

namespace {

namespace request = com::tvk::common::model::request;
namespace response = com::tvk::common::model::response;

// The Socket.IO reason text for a disconnect made by the server; the disconnect event compares
// against it.
const char kServerDisconnect[] = "io server disconnect";

void CallError(const GameSocketIOClient::ErrorHandler& onError, const std::string& status) {
  if (onError) engine::LogExceptions("GameSocketIOClient error callback", [&] { onError(status); });
}

// The reply of a response event; null (with the line) when the text is no packet.
std::shared_ptr<response::ResponseMessage> ReadReply(const std::string& text,
                                                     const char* invalidLine) {
  // The two failures differ: text that is no packet gives a warning and null, while a packet
  // without a message throws and is logged by the catch in OnSocketEvent.
  auto packet = response::ResponsePacket::FromData(text);
  if (!packet) {
    engine::Log::Warning(invalidLine);
    return nullptr;
  }
  auto reply = packet->GetMessage();
  if (!reply) throw std::runtime_error("the reply packet carries no message");
  return reply;
}

std::vector<GameSocketIOClient*>& LiveClients() {
  // A function-local static is built on first use, so the list exists whenever the first client
  // registers, whatever the order of static initialization.
  static std::vector<GameSocketIOClient*> clients;
  return clients;
}

}  // namespace

// One hook for every client, after the frame's replies; a client may go while it runs.
void GameSocketIOClient::CheckAllTimeouts() {
  // Iterates over a copy and looks each client up again in the real list, because an error
  // callback run for one client may destroy another whose pointer is still in the copy.
  for (GameSocketIOClient* client : std::vector<GameSocketIOClient*>(LiveClients()))
    if (std::find(LiveClients().begin(), LiveClients().end(), client) != LiveClients().end())
      client->CheckTimeouts();
}

// Registered once during static initialization. The variable exists only to make that call happen,
// so its value is not read.
[[maybe_unused]] static const uint64_t kTimeoutHook =
    engine::Engine::AddPhaseHook(engine::Phase::Dispatch, &GameSocketIOClient::CheckAllTimeouts);

GameSocketIOClient::GameSocketIOClient(std::string address) : url(std::move(address)) {
  options_.connectTimeoutSeconds = kConnectTimeoutSeconds;
  LiveClients().push_back(this);
}

GameSocketIOClient::~GameSocketIOClient() {
  // Leaves the list first, so that the timeout hook can no longer find this client while it is
  // shutting down.
  std::erase(LiveClients(), this);
  Disconnect();
}

// Call this before Connect, which hands options_ to the connection it creates.
void GameSocketIOClient::SetReconnectionDelays(double firstSeconds, double maxSeconds) {
  options_.reconnectionDelaySeconds = firstSeconds;
  options_.reconnectionDelayMaxSeconds = maxSeconds;
}

template <class F>
bool GameSocketIOClient::Notify(const char* what, F&& call) {
  // The weak handle expires with the client. It is tested after each listener, and false tells the
  // caller that the client is gone and no member may be used. The list is copied because listeners
  // may add or remove entries during the loop.
  const Alive alive = life_;
  for (Listener* listener : std::vector<Listener*>(listeners)) {
    engine::LogExceptions(what, [&] { call(*listener); });
    if (alive.expired()) return false;
  }
  return true;
}

// The callback reports only failures found during this call: an empty url or an exception while
// opening. Later failures reach the listeners through OnConnectError. With a socket already
// present the call does nothing and reports nothing.
void GameSocketIOClient::Connect(ConnectErrorHandler onConnectError) {
  if (url.empty()) {
    if (onConnectError) onConnectError("URL is null");
    return;
  }
  if (socket_) return;
  try {
    // Set before Open, so that a connect event finds the flag true and is passed on to the
    // listeners.
    connecting = true;
    engine::Log::Info("Initialize SocketIO");
    socket_ = std::make_unique<SocketIOConnection>(url, options_, SocketEvents());
    socket_->Open();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Exception during socket.connect, e: ") + e.what());
    socket_.reset();
    connecting = false;
    if (onConnectError) onConnectError(std::string("Exception: ") + e.what());
  }
}

SocketIOConnection::Events GameSocketIOClient::SocketEvents() {
  SocketIOConnection::Events events;
  // The connection delivers nothing once it is closed, so every event here is for the socket
  // this client holds.
  events.connect = [this] {
    engine::Log::Info("Connected to server");
    // The flag is true only for the first connection after Connect, so a connect event that comes
    // with a reconnection is not announced as OnConnected.
    if (!connecting) return;
    connecting = false;
    Notify("GameSocketIOClient OnConnected", [](Listener& l) { l.OnConnected(); });
  };
  // A listener may destroy this client: after a notification that says so, nothing of it is
  // touched.
  events.connectError = [this](const std::string& error) {
    engine::Log::Warning("Connect error " + error);
    // The order of the operands matters: connecting is a member and may be read only after Notify
    // has confirmed that the client still exists. A failed first connection closes the socket,
    // while an error during reconnection leaves it open for further attempts.
    if (Notify("GameSocketIOClient OnConnectError", [](Listener& l) { l.OnConnectError(); }) &&
        connecting)
      Disconnect();
  };
  // Listeners get the same OnConnectError as for a connection error; only the log line differs,
  // with 2.5 seconds written as 2500.
  events.connectTimeout = [this](double seconds) {
    engine::Log::Warning("Connect timeout " + std::to_string(static_cast<int64_t>(seconds * 1000)));
    if (Notify("GameSocketIOClient OnConnectError", [](Listener& l) { l.OnConnectError(); }) &&
        connecting)
      Disconnect();
  };
  events.disconnect = [this](const std::string& reason) {
    engine::Log::Info("Client disconnected: " + reason);
    const bool isServerDisconnected = reason == kServerDisconnect;
    // After a disconnect by the server the socket is dropped, so a later Connect can create a new
    // one. For other reasons it is kept, which leaves room for the connection to reconnect.
    if (Notify("GameSocketIOClient OnDisconnected",
               [&](Listener& l) { l.OnDisconnected(reason, isServerDisconnected); }) &&
        isServerDisconnected)
      Disconnect();
  };
  events.reconnect = [this](int) {
    reconnecting = false;
    engine::Log::Info("Reconnected to server");
    Notify("GameSocketIOClient OnReconnected", [](Listener& l) { l.OnReconnected(); });
  };
  events.reconnectAttempt = [this](int attempt) {
    engine::Log::Info("Reconnect attempts: " + std::to_string(attempt));
    reconnecting = true;
    // The attempt that exceeds the limit is still announced before the socket is closed: with a
    // limit of 5, listeners hear of attempt 6 and then Disconnect runs.
    if (Notify("GameSocketIOClient OnReconnectAttempt",
               [&](Listener& l) { l.OnReconnectAttempt(attempt); }) &&
        attempt > maxReconnectAttempts_)
      Disconnect();
  };
  events.ping = [this] { lastPingDateTime = engine::DateTime::Now(); };
  events.pong = [this](int64_t latency) { lastPingDelayInMillis = latency; };
  events.event = [this](const std::string& name, const std::string& argument) {
    OnSocketEvent(name, argument);
  };
  return events;
}

// Pending requests are left in place, so those still unanswered end with ERR_TIMEOUT at their
// deadline. The socket is moved out before closing, so socket_ is already null while Close runs.
void GameSocketIOClient::Disconnect() {
  connecting = false;
  reconnecting = false;
  if (!socket_) return;
  // Closing waits for the socket's thread; a handler that disconnects runs on the main thread,
  // never on that one, so this cannot wait for itself.
  std::unique_ptr<SocketIOConnection> socket = std::move(socket_);
  socket->Close();
}

void GameSocketIOClient::Destroy() {
  RemoveAllListener();
  RemoveAllPendingRequests();
  Disconnect();
}

void GameSocketIOClient::AddListener(Listener* listener) { listeners.push_back(listener); }

void GameSocketIOClient::RemoveListener(Listener* listener) { std::erase(listeners, listener); }

// Hands the entry to the caller without calling either of its handlers. An unknown ID gives a
// warning and no value.
std::optional<GameSocketIOClient::PendingRequest> GameSocketIOClient::RemovePendingRequest(
    const std::string& requestID) {
  auto it = pendingRequests.find(requestID);
  if (it == pendingRequests.end()) {
    engine::Log::Warning("Remove request handler failed - requestID: " + requestID);
    return std::nullopt;
  }
  PendingRequest pending = std::move(it->second);
  pendingRequests.erase(it);
  return pending;
}

std::optional<std::string> GameSocketIOClient::GetSocketID() const {
  if (!socket_) return std::nullopt;
  return socket_->id();
}

// Holding a socket is not enough, since one is also held while connecting or reconnecting.
bool GameSocketIOClient::IsConnected() const {
  return socket_ && socket_->readyState() == SocketIOConnection::ReadyState::Open;
}

void GameSocketIOClient::LogSocketIOReadyState() const {
  if (!socket_) {
    engine::Log::Info("GameSocketIOClient - socket IO is null.");
    return;
  }
  engine::Log::Info(std::string("GameSocketIOClient - socket IO ReadyState: ") +
                    SocketIOConnection::ReadyStateName(socket_->readyState()));
}

engine::DateTime GameSocketIOClient::GetServerTime() const {
  return engine::DateTime::Now().AddMilliseconds(-serverTimeDifferenceInMilliseconds);
}

void GameSocketIOClient::RequestServerStatus(ResponseHandler onResponse, ErrorHandler onError,
                                             int64_t timeoutMilliseconds) {
  auto status = std::make_shared<com::tvk::game::model::request::RequestServerStatus>();
  // Listeners hear of a request only when SendRequest accepted it. After a refusal nothing here
  // touches the client, which the error callback may have destroyed.
  if (SendRequest("requestServerStatus", status, std::move(onResponse), std::move(onError),
                  timeoutMilliseconds))
    Notify("GameSocketIOClient OnRequestMessage",
           [&](Listener& l) { l.OnRequestMessage(*status); });
}

void GameSocketIOClient::RequestLogin(std::shared_ptr<const Login> login,
                                      ResponseHandler onResponse, ErrorHandler onError,
                                      int64_t timeoutMilliseconds) {
  // A null login is refused inside SendRequest, so the dereference in the notification is not
  // reached with one.
  if (SendRequest("requestLogin", login, std::move(onResponse), std::move(onError),
                  timeoutMilliseconds))
    Notify("GameSocketIOClient OnRequestLogin", [&](Listener& l) { l.OnRequestLogin(*login); });
}

void GameSocketIOClient::RequestMessage(std::shared_ptr<const Message> message,
                                        ResponseHandler onResponse, ErrorHandler onError,
                                        int64_t timeoutMilliseconds) {
  if (SendRequest("requestMessage", message, std::move(onResponse), std::move(onError),
                  timeoutMilliseconds))
    Notify("GameSocketIOClient OnRequestMessage",
           [&](Listener& l) { l.OnRequestMessage(*message); });
}

bool GameSocketIOClient::SendRequest(const std::string& eventName,
                                     std::shared_ptr<const Message> message,
                                     ResponseHandler onResponse, ErrorHandler onError,
                                     int64_t timeoutMilliseconds) {
  // Each refusal is the request's one answer.
  if (!socket_) {
    CallError(onError, "UNINITIALIZED");
    return false;
  }
  if (!message) {
    CallError(onError, "ERR_INVALID_PARAMS");
    return false;
  }
  const std::string id = message->requestID.value_or("");
  // The first request with this ID stays pending untouched, and only the newcomer is turned away.
  // Requests without an ID share one fallback key, so just one of them can be pending at a time.
  if (pendingRequests.count(id)) {
    engine::Log::Warning("Duplicate request detected, discard: " + message->_class.value_or("") +
                         " id:" + id);
    CallError(onError, "ERR_NETWORK_ERROR");
    return false;
  }
  // The deadline is in seconds on the engine's real-time clock: a 1500 ms timeout set at 12.0
  // gives 13.5. Dividing as double keeps the half second.
  const double timeoutAt =
      engine::Time::realtimeSinceStartup() + static_cast<double>(timeoutMilliseconds) / 1000.0;
  request::RequestPacket packet(GetSocketID().value_or(""), *message);
  // Stored before the emit, so that a reply always has an entry to match. The entry shares
  // ownership of the message, which is later handed to the listeners along with the reply.
  pendingRequests.emplace(
      id, PendingRequest{message, std::move(onResponse), std::move(onError), timeoutAt});
  socket_->Emit(eventName, packet.ToData().value_or("null"));
  return true;
}

std::shared_ptr<const GameSocketIOClient::Message> GameSocketIOClient::ReceiveResponse(
    const std::shared_ptr<Response>& reply) {
  Tovrin::Common::UpdateServerTimeDifference(serverTimeDifferenceInMilliseconds, *reply);
  auto it = pendingRequests.find(reply->requestID.value_or(""));
  // A reply without an entry, such as one arriving after its timeout, yields null; the listeners
  // still receive it, with no request.
  if (it == pendingRequests.end()) return nullptr;
  // The entry is moved out and erased before the handler runs, because the handler may send new
  // requests or destroy the client. After the call only the local copy is used.
  PendingRequest pending = std::move(it->second);
  pendingRequests.erase(it);
  if (pending.responseHandler) pending.responseHandler(reply);
  return pending.requestMessage;
}

void GameSocketIOClient::OnTimedOut(const std::string& requestID) {
  // Looked up again because a callback earlier in the same pass may already have removed this
  // request.
  auto it = pendingRequests.find(requestID);
  if (it == pendingRequests.end()) return;
  ErrorHandler onError = std::move(it->second.errorHandler);
  pendingRequests.erase(it);
  CallError(onError, "ERR_TIMEOUT");
}

void GameSocketIOClient::CheckTimeouts() {
  if (pendingRequests.empty()) return;
  const double now = engine::Time::realtimeSinceStartup();
  // The expired IDs are collected first, since error callbacks can change pendingRequests and
  // would invalidate an iterator over it. A deadline equal to the current time counts as expired.
  std::vector<std::string> due;
  for (const auto& [id, pending] : pendingRequests)
    if (pending.timeoutAt <= now) due.push_back(id);
  const Alive alive = life_;
  for (const std::string& id : due) {
    OnTimedOut(id);
    if (alive.expired()) return;  // an error callback destroyed the client
  }
}

void GameSocketIOClient::OnSocketEvent(const std::string& name, const std::string& argument) {
  // Events with an empty argument or without a socket are dropped, and names other than the two
  // below are ignored. An exception thrown by a response handler also lands in the catch, in which
  // case the listeners are not told of that reply.
  if (!socket_ || argument.empty()) return;
  try {
    if (name == "responseLogin")
      OnResponseLoginEvent(argument);
    else if (name == "responseMessage")
      OnResponseMessageEvent(argument);
  } catch (const std::exception& e) {
    engine::Log::Error("GameSocketIOClient - " + name + ": " + e.what());
  }
}

void GameSocketIOClient::OnResponseLoginEvent(const std::string& text) {
  auto reply = ReadReply(text, "Invalid Response Login");
  if (!reply) return;
  // The type is checked before ReceiveResponse, so a reply of another class does not consume the
  // pending request, which stays until a proper reply or its timeout.
  auto login = std::dynamic_pointer_cast<ResponseLogin>(reply);
  if (!login) {
    engine::Log::Warning("Invalid Response Login type : " + reply->_class.value_or("null"));
    return;
  }
  const Alive alive = life_;
  auto matched = ReceiveResponse(reply);
  if (alive.expired()) return;  // the success callback destroyed the client
  Notify("GameSocketIOClient OnResponseLogin",
         [&](Listener& l) { l.OnResponseLogin(matched, login); });
}

void GameSocketIOClient::OnResponseMessageEvent(const std::string& text) {
  auto reply = ReadReply(text, "Invalid Response Message");
  if (!reply) return;
  // Taken before ReceiveResponse, whose response handler may destroy the client; Notify must not
  // run on a destroyed one.
  const Alive alive = life_;
  auto matched = ReceiveResponse(reply);
  if (alive.expired()) return;
  Notify("GameSocketIOClient OnResponseMessage",
         [&](Listener& l) { l.OnResponseMessage(matched, reply); });
}
