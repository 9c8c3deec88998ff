/*
 * Sends each request as a POST and reports its outcome first to the caller's callback, then to the
 * listeners. The Request methods build a packet and pass it to Send, which starts the SendRequest
 * coroutine on the host component. SendRequest repeats the attempt until one succeeds or the
 * attempts run out, and OnWebRequestComplete then has ReceiveResponse decode the reply and call
 * the matching callback. The clock difference is shared state: decoded replies update it and
 * GetServerTime reads it.
 */
#include "online/transport/game_http_client.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/core/log.h"
#include "online/transport/online_log.h"
#include "online/transport/server_time.h"

namespace {

// Compared with the web request's error text to tell a timeout from other connection errors, so
// the two must match exactly.
const char kTimeoutText[] = "Request timeout";

// An error callback that throws must not stop the listeners that follow it.
void CallError(const GameHttpClient::ErrorHandler& onError, const std::string& status) {
  if (onError) engine::LogExceptions("GameHttpClient error callback", [&] { onError(status); });
}

// The reply body can hold player data: it goes to the log only behind the verbose switch.
void LogException(std::string_view what, const std::string& body) {
  std::string line = "exception : " + std::string(what);
  if (Tovrin::Common::OnlineLog::verbose()) line += "\n" + body;
  engine::Log::Error(line);
}

}  // namespace

// Passkey is private, so outside code cannot call the constructor, which has to be public for
// make_shared. Send relies on shared_from_this, which needs a client held by a shared pointer.
std::shared_ptr<GameHttpClient> GameHttpClient::Create(std::string url, engine::Component* host) {
  return std::make_shared<GameHttpClient>(Passkey{}, std::move(url), host);
}

GameHttpClient::GameHttpClient(Passkey, std::string baseUrl, engine::Component* host)
    : url(std::move(baseUrl)), host_(host) {}

void GameHttpClient::RequestServerStatus(ResponseHandler onResponse, ErrorHandler onError,
                                         int timeoutSeconds) {
  com::tvk::game::model::request::RequestServerStatus message;
  Send(kStatusPath, Packet(message, kStatusPath), std::move(onResponse), std::move(onError),
       timeoutSeconds);
}

void GameHttpClient::RequestLogin(const Login& login, ResponseHandler onResponse,
                                  ErrorHandler onError, int timeoutSeconds) {
  Send(kLoginPath, Packet(login, kLoginPath), std::move(onResponse), std::move(onError),
       timeoutSeconds);
}

// Uses the same path as RequestLogin; the two differ only in the packet's content.
void GameHttpClient::RequestUnbindLogin(const Unbind& unbind, ResponseHandler onResponse,
                                        ErrorHandler onError, int timeoutSeconds) {
  Send(kLoginPath, Packet(unbind, kLoginPath), std::move(onResponse), std::move(onError),
       timeoutSeconds);
}

void GameHttpClient::RequestMessage(const Message& message, const std::string& playerId,
                                    const Login& login, ResponseHandler onResponse,
                                    ErrorHandler onError, int timeoutSeconds) {
  Send(kMessagePath, Packet(message, playerId, login.ToData()), std::move(onResponse),
       std::move(onError), timeoutSeconds);
}

engine::DateTime GameHttpClient::GetServerTime() const {
  // The difference is device minus server, hence the minus sign: on a device 5000 ms ahead,
  // 12:00:05 becomes 12:00:00. Before the first measurement the result is plain device time.
  return engine::DateTime::Now().AddMilliseconds(-serverTimeDifferenceInMilliseconds);
}

// Duplicates are kept: a listener added twice is called twice per completed request, and one
// RemoveListener call drops both entries. The pointers are not owned, so a listener has to be
// removed before it is destroyed.
void GameHttpClient::AddListener(Listener* listener) { listeners.push_back(listener); }

void GameHttpClient::RemoveListener(Listener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void GameHttpClient::Disconnect() {
  listeners.clear();
  url.clear();
}

void GameHttpClient::Send(const std::string& path, Packet packet, ResponseHandler onResponse,
                          ErrorHandler onError, int timeoutSeconds) {
  engine::Component* host = host_.get();
  if (!host) {
    // Without its host no request could ever complete on the frame loop.
    engine::Log::Error("GameHTTPClient - host component is gone; request to " + path + " not sent");
    return;
  }
  engine::Run(host, SendRequest(shared_from_this(), path, std::move(packet), std::move(onResponse),
                                std::move(onError), timeoutSeconds));
}

// The parameters are taken by value because the coroutine outlives the call to Send; references to
// Send's arguments could dangle after the first suspension.
engine::Task<void> GameHttpClient::SendRequest(std::shared_ptr<GameHttpClient> self,
                                               std::string path, Packet packet,
                                               ResponseHandler onResponse, ErrorHandler onError,
                                               int timeoutSeconds) {
  // Every attempt sends the same bytes: same requestID, same signature.
  const std::string body = packet.ToData().value_or("null");
  std::unique_ptr<PendingRequest> pending;
  // Connection and HTTP errors are both retried, immediately and without telling the caller. The
  // timeout applies to each attempt, so 10 seconds can become about 30 when all three time out.
  for (int attempt = 1;; ++attempt) {
    // The packet and callbacks are copied rather than moved, since another attempt may need them
    // again.
    pending = std::make_unique<PendingRequest>(PendingRequest{
        self->MakeWebRequest(path, body, timeoutSeconds), packet, onResponse, onError});
    co_await pending->www.Send();
    if (pending->www.result() == engine::WebRequestResult::Success || attempt == kMaxAttempts)
      break;
  }
  self->OnWebRequestComplete(*pending);
}

engine::WebRequest GameHttpClient::MakeWebRequest(const std::string& path, std::string body,
                                                  int timeoutSeconds) const {
  engine::WebRequest request = engine::WebRequest::Post(url + path, std::move(body), "text/plain");
  request.SetTimeout(timeoutSeconds);
  return request;
}

void GameHttpClient::OnWebRequestComplete(PendingRequest& pending) {
  std::shared_ptr<Response> response = ReceiveResponse(pending);
  // Decoding the request again serves the listeners alone, so it is skipped when there are none.
  if (listeners.empty()) return;
  // The request is read back from the packet this client made, so failing to read it is a fault
  // of ours: it is one warning line, and the listeners still hear of the reply, with no request.
  std::shared_ptr<Message> request;
  try {
    request = pending.requestPacket.GetMessage();
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("GameHTTPClient - the request cannot be read back for the "
                                     "listeners: ") +
                         e.what());
  }
  // The loop runs over a copy because a listener may add or remove listeners while it is being
  // called.
  for (Listener* listener : std::vector<Listener*>(listeners))
    engine::LogExceptions("GameHttpClient listener",
                          [&] { listener->OnResponseMessage(request, response); });
}

// Returns the decoded reply after calling the response handler, or null after calling the error
// handler. The caller passes that null on to the listeners as the sign of failure.
std::shared_ptr<GameHttpClient::Response> GameHttpClient::ReceiveResponse(PendingRequest& pending) {
  const engine::WebRequest& www = pending.www;
  switch (www.result()) {
    case engine::WebRequestResult::ConnectionError:
      engine::Log::Warning("GameHTTPClient - Network error: " + www.error() +
                           " [Error Code: " + std::to_string(www.responseCode()) + "]");
      CallError(pending.errorHandler,
                www.error() == kTimeoutText ? "ERR_TIMEOUT" : "ERR_NETWORK_ERROR");
      return nullptr;
    case engine::WebRequestResult::ProtocolError:
      engine::Log::Warning("GameHTTPClient - HTTP error: " + std::to_string(www.responseCode()));
      CallError(pending.errorHandler, "ERR_HTTP_ERROR");
      return nullptr;
    default:
      break;
  }

  std::shared_ptr<Response> message;
  // Unreadable text, a null packet and a packet without a message all end in the catch below as
  // one error. None of them is retried, because the attempt loop has already ended with a
  // successful HTTP exchange.
  try {
    auto packet = com::tvk::common::model::response::ResponsePacket::FromData(www.text());
    if (!packet) throw std::runtime_error("the reply is no packet");
    message = packet->GetMessage();
    if (!message) throw std::runtime_error("the reply packet carries no message");
  } catch (const std::exception& e) {
    LogException(e.what(), www.text());
    CallError(pending.errorHandler, "ERR_PROCESSING_ERROR");
    return nullptr;
  }

  // Done before the handler runs, so that a GetServerTime call inside it already reflects this
  // reply.
  Tovrin::Common::UpdateServerTimeDifference(serverTimeDifferenceInMilliseconds, *message);
  // The reply has been delivered: a failure inside the handler is its own, not a second
  // outcome of the request.
  if (pending.responseHandler) {
    try {
      pending.responseHandler(message);
    } catch (const std::exception& e) {
      LogException(e.what(), www.text());
    } catch (...) {
      LogException("unknown exception", www.text());
    }
  }
  // Reached even when the handler threw, so the listeners still receive the reply.
  return message;
}
