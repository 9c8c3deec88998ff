#pragma once

// The game client's second transport: the same signed request packets and replies as the HTTP
// transport, over one long-lived Socket.IO connection. A request is emitted as a named event
// with its packet (signed with the socket id) as the one argument; replies come back on
// "responseLogin" and "responseMessage" and are matched by requestID; each request has its own
// time-out. The connection's life (connect, errors, disconnects, reconnection attempts up to a
// limit) goes to the listeners.
//
// Main thread only: the socket's I/O runs on its own thread and hands every event over through
// the dispatcher, so callbacks, listeners and every state change happen in the dispatch phase.
// A callback or a listener may destroy the client (or replace it, as
// GameClient::StartSocketIOClient does): nothing of it is touched afterwards, and the
// listeners after the one that destroyed it are not called.
// Time-outs count on Time::realtimeSinceStartup and are checked there too, after the replies
// of the frame, so exactly one of a request's callbacks runs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "online/model/game_messages.h"
#include "online/transport/socket_io_connection.h"

class GameSocketIOClient {
 public:
  using Message = com::tvk::common::model::request::RequestMessage;
  using Response = com::tvk::common::model::response::ResponseMessage;
  using Login = com::tvk::game::model::request::RequestLogin;
  using ResponseLogin = com::tvk::game::model::response::ResponseLogin;
  using ResponseHandler = std::function<void(std::shared_ptr<Response>)>;
  using ErrorHandler = std::function<void(const std::string&)>;
  using ConnectErrorHandler = std::function<void(const std::string&)>;

  static constexpr double kConnectTimeoutSeconds = 5;
  static constexpr int kDefaultMaxReconnectAttempts = 100;

  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnConnected() {}
    virtual void OnDisconnected(const std::string& /*reason*/, bool /*isServerDisconnected*/) {}
    virtual void OnConnectError() {}
    virtual void OnReconnectAttempt(int /*attempt*/) {}
    virtual void OnReconnected() {}
    virtual void OnRequestLogin(const Login& /*request*/) {}
    virtual void OnRequestMessage(const Message& /*request*/) {}
    // The matched request, or null when it had ended (timed out, removed) or was never sent.
    virtual void OnResponseLogin(std::shared_ptr<const Message> /*request*/,
                                 std::shared_ptr<ResponseLogin> /*response*/) {}
    virtual void OnResponseMessage(std::shared_ptr<const Message> /*request*/,
                                   std::shared_ptr<Response> /*response*/) {}
  };

  struct PendingRequest {
    std::shared_ptr<const Message> requestMessage;
    ResponseHandler responseHandler;
    ErrorHandler errorHandler;
    double timeoutAt = 0;  // on Time::realtimeSinceStartup
  };

  explicit GameSocketIOClient(std::string url);
  // Stops the connection's thread and timers.
  ~GameSocketIOClient();
  GameSocketIOClient(const GameSocketIOClient&) = delete;
  GameSocketIOClient& operator=(const GameSocketIOClient&) = delete;

  std::string url;
  bool connecting = false;
  bool reconnecting = false;
  std::vector<Listener*> listeners;
  std::map<std::string, PendingRequest> pendingRequests;
  double serverTimeDifferenceInMilliseconds = 0;  // device minus server; 0 = not yet measured
  int64_t lastPingDelayInMillis = 0;
  engine::DateTime lastPingDateTime = engine::DateTime::Now();

  int32_t maxReconnectAttempts() const { return maxReconnectAttempts_; }
  void SetMaxReconnectAttempts(int32_t attempts) { maxReconnectAttempts_ = attempts; }
  // The waits between reconnection attempts (the first, and the cap of the growing ones), and
  // the time-out of an attempt (kConnectTimeoutSeconds unless set), for connections made from
  // now on.
  void SetReconnectionDelays(double firstSeconds, double maxSeconds);
  void SetConnectTimeout(double seconds) { options_.connectTimeoutSeconds = seconds; }

  // Opens the connection; "URL is null" without an address; nothing while a socket exists.
  void Connect(ConnectErrorHandler onConnectError = {});
  // Back to idle: the socket is closed and dropped. Pending requests are left to time out.
  void Disconnect();
  // RemoveAllListener, RemoveAllPendingRequests, Disconnect.
  void Destroy();

  void AddListener(Listener* listener);
  void RemoveListener(Listener* listener);
  void RemoveAllListener() { listeners.clear(); }
  // Takes the request out (no callback will run for it); none, with a log line, when unknown.
  std::optional<PendingRequest> RemovePendingRequest(const std::string& requestID);
  void RemoveAllPendingRequests() { pendingRequests.clear(); }

  std::optional<std::string> GetSocketID() const;
  bool IsConnected() const;
  bool IsReconnecting() const { return reconnecting; }
  void LogSocketIOReadyState() const;
  int64_t GetLastPingDelayInMillis() const { return lastPingDelayInMillis; }
  // The device's local time now, corrected by the measured difference.
  engine::DateTime GetServerTime() const;

  void RequestServerStatus(ResponseHandler onResponse, ErrorHandler onError,
                           int64_t timeoutMilliseconds);
  void RequestLogin(std::shared_ptr<const Login> login, ResponseHandler onResponse,
                    ErrorHandler onError, int64_t timeoutMilliseconds);
  void RequestMessage(std::shared_ptr<const Message> message, ResponseHandler onResponse,
                      ErrorHandler onError, int64_t timeoutMilliseconds);

 private:
  bool SendRequest(const std::string& eventName, std::shared_ptr<const Message> request,
                   ResponseHandler onResponse, ErrorHandler onError, int64_t timeoutMilliseconds);
  std::shared_ptr<const Message> ReceiveResponse(const std::shared_ptr<Response>& reply);
  void OnTimedOut(const std::string& requestID);
  void CheckTimeouts();

 public:
  // The dispatch-phase check of every live client's time-outs.
  static void CheckAllTimeouts();

 private:
  void OnSocketEvent(const std::string& name, const std::string& argument);
  void OnResponseLoginEvent(const std::string& text);
  void OnResponseMessageEvent(const std::string& text);
  SocketIOConnection::Events SocketEvents();

  // Calls one operation on every listener, in list order; a listener that throws is logged.
  // False when a listener destroyed the client: the rest are not called, and the caller must
  // not touch the client any more.
  template <class F>
  bool Notify(const char* what, F&& call);

  // Expires with the client: a callback may destroy it, so each caller of one takes this first
  // and looks at it afterwards.
  using Alive = std::weak_ptr<const int>;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);

  std::unique_ptr<SocketIOConnection> socket_;
  int32_t maxReconnectAttempts_ = kDefaultMaxReconnectAttempts;
  SocketIOConnection::Options options_;
};
