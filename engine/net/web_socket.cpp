#include "engine/net/web_socket.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <type_traits>

#include "engine/net/address.h"
#include "engine/net/curl_library.h"
#include "engine/net/web_request.h"

namespace engine {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// One deadline for the TCP connect and the TLS handshake together; the name lookup comes before it
// is set and does not count.
constexpr auto kConnectLimit = std::chrono::seconds(30);
constexpr auto kCloseLimit = std::chrono::seconds(2);

struct Address {
  bool tls = false;
  std::string host;  // without IPv6 brackets
  std::string port;
  std::string authority;  // for the Host header: IPv6 in brackets
  std::string target;     // path and query
  std::string error;
};

Address ParseAddress(const std::string& url, const WebSocket::Security& security) {
  Address out;
  const CurlUrl u = ParseCurlUrl(url, CURLU_NON_SUPPORT_SCHEME, out.error);
  if (!u) return out;
  auto part = [&](CURLUPart which) { return CurlUrlPart(u.get(), which); };
  std::string scheme = part(CURLUPART_SCHEME);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The parse flag lets through schemes that libcurl does not support, so the accepted ones are
  // checked here.
  if (scheme != "ws" && scheme != "wss") {
    out.error = "Unsupported protocol \"" + scheme + "\": only ws and wss are allowed";
    return out;
  }
  out.tls = scheme == "wss";
  out.host = part(CURLUPART_HOST);
  if (!out.tls && !security.plainTextAllowed && !IsLoopbackHost(out.host)) {
    out.error = kPlainTextRefused;
    return out;
  }
  // Comes after the loopback check, which takes the host as the URL has it. The resolver and the
  // certificate check need the bare address: of the 5 characters of [::1], the 3 from index 1 are
  // kept.
  if (out.host.size() > 2 && out.host.front() == '[')
    out.host = out.host.substr(1, out.host.size() - 2);
  out.port = part(CURLUPART_PORT);
  if (out.port.empty()) out.port = out.tls ? "443" : "80";
  out.authority = part(CURLUPART_HOST) + ":" + out.port;
  out.target = part(CURLUPART_PATH);
  if (out.target.empty()) out.target = "/";
  if (const std::string query = part(CURLUPART_QUERY); !query.empty()) out.target += "?" + query;
  return out;
}

// Each pending operation holds a shared_ptr to the session, so the object outlives its last
// completion handler even when the owner lets go of it earlier.
template <bool kTls>
class Session final : public WebSocket, public std::enable_shared_from_this<Session<kTls>> {
 public:
  using Stream = std::conditional_t<kTls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                    websocket::stream<beast::tcp_stream>>;

  Session(asio::io_context& io, Address address, std::shared_ptr<asio::ssl::context> tls,
          Handlers handlers, Limits limits)
      : address_(std::move(address)),
        handlers_(std::move(handlers)),
        limits_(limits),
        resolver_(io),
        tls_(std::move(tls)) {
    // The two stream types take different constructor arguments, which is why the stream is an
    // optional filled here and not in the initializer list.
    if constexpr (kTls)
      ws_.emplace(io, *tls_);
    else
      ws_.emplace(io);
    ws_->read_message_max(limits_.maxMessageBytes);
  }

  // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
  // object.
  void Start() {
    resolver_.async_resolve(address_.host, address_.port,
                            [self = this->shared_from_this()](error_code ec, auto results) {
                              if (ec) return self->Fail(ec);
                              self->Connect(results);
                            });
  }

  void Send(std::string text) override {
    if (closing_ || overflowed_) return;
    // Counts the message being written too, until its write completes. With the default limit of
    // 8388608 bytes, one-byte messages cost 65 each, so 129055 fit and the next one ends the
    // connection.
    queuedBytes_ += text.size() + kQueuedMessageOverhead;
    if (queuedBytes_ > limits_.maxQueuedBytes) {
      // A peer that reads nothing is as good as gone; the owner hears it after this call.
      overflowed_ = true;
      asio::post(ws_->get_executor(), [self = this->shared_from_this()] {
        self->Fail("the peer reads too slowly: more than " +
                   std::to_string(self->limits_.maxQueuedBytes) + " bytes wait to be sent");
      });
      return;
    }
    queue_.push_back(std::move(text));
    // Before the connection opens the message only waits, and OnOpen starts the writing; during a
    // write, the completion handler takes up the next message.
    if (open_ && !writing_) Write();
  }

  // Does not cancel a read in flight, so one more message may still reach onMessage after this
  // call.
  void PauseReading() override { paused_ = true; }

  void ResumeReading() override {
    paused_ = false;
    // A read still in flight needs no second one: its completion finds `paused_` cleared and reads
    // on.
    if (open_ && !reading_ && !closing_) Read();
  }

  void Close() override {
    if (closing_) return;
    closing_ = true;
    handlers_ = {};
    // Cancelling makes the pending step complete with an error, which Fail ignores because
    // `closing_` is set.
    if (!open_) {
      resolver_.cancel();
      error_code ignored;
      beast::get_lowest_layer(*ws_).socket().close(ignored);
      return;
    }
    // During a write, the closing handshake waits: Write's completion sends what is still queued,
    // then calls CloseStream.
    if (!writing_) CloseStream();
  }

 private:
  template <class Results>
  void Connect(const Results& results) {
    beast::get_lowest_layer(*ws_).expires_after(kConnectLimit);
    beast::get_lowest_layer(*ws_).async_connect(
        results, [self = this->shared_from_this()](error_code ec, const tcp::endpoint&) {
          if (ec) return self->Fail(ec);
          self->SecureOrHandshake();
        });
  }

  void SecureOrHandshake() {
    if constexpr (kTls) {
      SSL* ssl = ws_->next_layer().native_handle();
      error_code ec;
      asio::ip::make_address(address_.host, ec);
      // An address is matched against the certificate's IP entries and a name against its host
      // names; without this, a valid certificate issued for another host would pass. The server
      // name extension is sent for names only, as it does not admit addresses.
      if (!ec) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address_.host.c_str());
      } else {
        SSL_set_tlsext_host_name(ssl, address_.host.c_str());
        SSL_set1_host(ssl, address_.host.c_str());
      }
      ws_->next_layer().async_handshake(asio::ssl::stream_base::client,
                                        [self = this->shared_from_this()](error_code ec) {
                                          if (ec) return self->Fail(ec);
                                          self->Handshake();
                                        });
    } else {
      Handshake();
    }
  }

  void Handshake() {
    // The WebSocket stream has its own timeouts. Left in place, the connect deadline would cut an
    // open connection after 30 seconds.
    beast::get_lowest_layer(*ws_).expires_never();
    ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws_->async_handshake(address_.authority, address_.target,
                         [self = this->shared_from_this()](error_code ec) {
                           if (ec) return self->Fail(ec);
                           self->OnOpen();
                         });
  }

  void OnOpen() {
    // Close may come when a successful step has already queued its handler, so the attempt can
    // still get this far and must be ended here.
    if (closing_) {
      CloseStream();
      return;
    }
    open_ = true;
    if (handlers_.onOpen) handlers_.onOpen();
    if (!paused_ && !closing_) Read();
    // A Send made inside onOpen has already started a write, and only one may be in flight; hence
    // the check of `writing_`.
    if (!queue_.empty() && !writing_ && !closing_) Write();
  }

  void Read() {
    reading_ = true;
    ws_->async_read(buffer_, [self = this->shared_from_this()](error_code ec, size_t) {
      self->reading_ = false;
      if (ec) return self->Fail(ec);
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (!self->closing_ && self->handlers_.onMessage) self->handlers_.onMessage(std::move(text));
      if (!self->closing_ && !self->paused_) self->Read();
    });
  }

  void Write() {
    writing_ = true;
    ws_->text(true);
    // The buffer points into the front string without copying it. It must stay in the queue until
    // completion; adding to the back of a deque does not move it.
    ws_->async_write(asio::buffer(queue_.front()),
                     [self = this->shared_from_this()](error_code ec, size_t) {
                       self->writing_ = false;
                       if (ec) return self->Fail(ec);
                       // Must take the same amount that Send added, and before the pop, while the
                       // string is still there.
                       self->queuedBytes_ -= self->queue_.front().size() + kQueuedMessageOverhead;
                       self->queue_.pop_front();
                       if (!self->queue_.empty())
                         self->Write();
                       else if (self->closing_)
                         self->CloseStream();
                     });
  }

  void CloseStream() {
    if (closeStarted_) return;
    closeStarted_ = true;
    websocket::stream_base::timeout limits{};
    // Beast applies the handshake timeout to the closing handshake as well, so a silent peer holds
    // the socket for 2 seconds at most.
    limits.handshake_timeout = kCloseLimit;
    limits.idle_timeout = websocket::stream_base::none();
    ws_->set_option(limits);
    ws_->async_close(websocket::close_code::normal, [self = this->shared_from_this()](error_code) {
      error_code ignored;
      beast::get_lowest_layer(*self->ws_).socket().close(ignored);
    });
  }

  void Fail(error_code ec) {
    Fail(ec == websocket::error::closed ? "closed by the server" : ec.message());
  }

  // Drops the socket without a closing handshake. Setting `closing_` first makes later failures,
  // and a Close called from onClosed, return at once.
  void Fail(const std::string& reason) {
    if (closing_) return;
    closing_ = true;
    // Moved to a local so that the session no longer holds the owner's handlers when onClosed
    // runs.
    Handlers handlers = std::move(handlers_);
    handlers_ = {};
    error_code ignored;
    beast::get_lowest_layer(*ws_).socket().close(ignored);
    if (handlers.onClosed) handlers.onClosed(reason);
  }

  // What a queued message costs beyond its text: the string and its place in the queue.
  static constexpr size_t kQueuedMessageOverhead = 64;

  Address address_;
  Handlers handlers_;
  const Limits limits_;
  tcp::resolver resolver_;
  std::shared_ptr<asio::ssl::context> tls_;  // outlives the stream that uses it
  std::optional<Stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  size_t queuedBytes_ = 0;
  bool open_ = false;
  bool reading_ = false;
  bool paused_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool overflowed_ = false;  // a send found the queue full
  bool closeStarted_ = false;
};

// The flag is shared because the posted task may outlive the Refused object; a Close made before
// the task runs silences it.
void Refuse(asio::io_context& io, std::function<void(std::string)> onClosed, std::string error,
            const std::shared_ptr<bool>& closed) {
  asio::post(io, [closed, onClosed = std::move(onClosed), error = std::move(error)] {
    if (!*closed && onClosed) onClosed(error);
  });
}

// An address refused before any traffic still answers through onClosed, after Open returns.
class Refused final : public WebSocket {
 public:
  void Send(std::string) override {}
  void PauseReading() override {}
  void ResumeReading() override {}
  void Close() override { *closed = true; }
  std::shared_ptr<bool> closed = std::make_shared<bool>(false);
};

std::shared_ptr<asio::ssl::context> MakeTlsContext(const WebSocket::Security& security) {
  auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  // Without this mode OpenSSL's client would complete the handshake even with a chain that fails
  // verification.
  tls->set_verify_mode(asio::ssl::verify_peer);
  // The file replaces the system store, since the default paths are then not loaded.
  if (security.certificateAuthorityFile.empty())
    tls->set_default_verify_paths();
  else
    tls->load_verify_file(security.certificateAuthorityFile);
  return tls;
}

}  // namespace

WebSocket::Security WebSocket::Security::FromWebRequestSettings() {
  return {WebRequest::plainHttpAllowed(), WebRequest::certificateAuthorityFile()};
}

std::shared_ptr<WebSocket> WebSocket::Open(asio::io_context& io, const std::string& url,
                                           const Security& security, Handlers handlers,
                                           const Limits& limits) {
  Address address = ParseAddress(url, security);
  std::shared_ptr<asio::ssl::context> tls;
  if (address.error.empty() && address.tls) {
    try {
      tls = MakeTlsContext(security);
    } catch (const std::exception& e) {  // an unreadable authority file
      address.error = std::string("TLS setup failed: ") + e.what();
    }
  }
  if (!address.error.empty()) {
    auto refused = std::make_shared<Refused>();
    Refuse(io, std::move(handlers.onClosed), address.error, refused->closed);
    return refused;
  }
  if (tls) {
    auto session = std::make_shared<Session<true>>(io, std::move(address), std::move(tls),
                                                   std::move(handlers), limits);
    session->Start();
    return session;
  }
  auto session = std::make_shared<Session<false>>(io, std::move(address), nullptr,
                                                  std::move(handlers), limits);
  session->Start();
  return session;
}

}  // namespace engine
