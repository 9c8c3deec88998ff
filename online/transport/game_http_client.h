#pragma once

// Moves request packets to the game server over HTTP POST and turns what comes back into a
// reply or an error text. Every request runs as a task on the host component's frame loop, with
// up to three attempts; exactly one of its two callbacks is called, unless the host is gone.
// The difference between the device clock and the server clock is measured from every reply.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/core/component.h"
#include "engine/net/web_request.h"
#include "engine/tasks/task.h"
#include "online/model/game_messages.h"

class GameHttpClient : public std::enable_shared_from_this<GameHttpClient> {
 public:
  // Short names: the operations carry the names of the request classes.
  using Message = com::tvk::common::model::request::RequestMessage;
  using Packet = com::tvk::common::model::request::RequestPacket;
  using Response = com::tvk::common::model::response::ResponseMessage;
  using Login = com::tvk::game::model::request::RequestLogin;
  using Unbind = com::tvk::game::model::request::RequestUnbindLogin;
  using ResponseHandler = std::function<void(std::shared_ptr<Response>)>;
  using ErrorHandler = std::function<void(const std::string&)>;

  static constexpr int kMaxAttempts = 3;

  // Observers of completed requests.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnRequestLogin(const Login& request) = 0;
    virtual void OnRequestMessage(const Message& request) = 0;
    // The request read back from its packet, and the reply (null when the request failed).
    virtual void OnResponseMessage(std::shared_ptr<Message> request,
                                   std::shared_ptr<Response> response) = 0;
  };

  // One attempt of a request.
  struct PendingRequest {
    engine::WebRequest www;
    Packet requestPacket;
    ResponseHandler responseHandler;
    ErrorHandler errorHandler;
  };

  // Held by shared pointer: running requests keep their client until they complete.
  static std::shared_ptr<GameHttpClient> Create(std::string url, engine::Component* host);

  std::string url;
  std::vector<Listener*> listeners;
  double serverTimeDifferenceInMilliseconds = 0;  // device minus server; 0 = not yet measured

  const std::string& httpRequestServerStatus() const { return kStatusPath; }
  const std::string& httpRequestLogin() const { return kLoginPath; }
  const std::string& httpRequestMessage() const { return kMessagePath; }

  void RequestServerStatus(ResponseHandler onResponse, ErrorHandler onError, int timeoutSeconds);
  void RequestLogin(const Login& login, ResponseHandler onResponse, ErrorHandler onError,
                    int timeoutSeconds);
  void RequestUnbindLogin(const Unbind& unbind, ResponseHandler onResponse, ErrorHandler onError,
                          int timeoutSeconds);
  // Signed with the player id, carrying the login request as authorisation.
  void RequestMessage(const Message& message, const std::string& playerId, const Login& login,
                      ResponseHandler onResponse, ErrorHandler onError, int timeoutSeconds);

  // The device's local time now, corrected by the measured difference.
  engine::DateTime GetServerTime() const;

  void AddListener(Listener* listener);
  void RemoveListener(Listener* listener);
  void RemoveAllListener() { listeners.clear(); }
  // Later requests go to the bare path.
  void Disconnect();

 private:
  struct Passkey {};

 public:
  GameHttpClient(Passkey, std::string url, engine::Component* host);

 private:
  static inline const std::string kStatusPath = "/requestServerStatus";
  static inline const std::string kLoginPath = "/requestLogin";
  static inline const std::string kMessagePath = "/requestMessage";

  void Send(const std::string& path, Packet packet, ResponseHandler onResponse,
            ErrorHandler onError, int timeoutSeconds);
  static engine::Task<void> SendRequest(std::shared_ptr<GameHttpClient> self, std::string path,
                                        Packet packet, ResponseHandler onResponse,
                                        ErrorHandler onError, int timeoutSeconds);
  engine::WebRequest MakeWebRequest(const std::string& path, std::string body,
                                    int timeoutSeconds) const;
  void OnWebRequestComplete(PendingRequest& pending);
  std::shared_ptr<Response> ReceiveResponse(PendingRequest& pending);

  engine::Ref<engine::Component> host_;
};
