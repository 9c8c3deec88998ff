#pragma once

// A WebSocket client connection for text messages (Boost.Beast), over TLS for wss://.
//
// A connection lives on an I/O context that its owner runs on a thread of its own: every
// operation must be called, and every handler runs, on that thread. Nothing here touches the
// engine; the owner hands results to the main thread.
//
// The certificate rules are those of WebRequest: the server's chain and host name are verified
// against the trust store (the system's, or a private authority's PEM file), and plain ws://
// goes only to loopback hosts unless the development setting allows every host.

#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace engine {

class WebSocket {
 public:
  // Copied from WebRequest's process-wide settings on the main thread, since the connection
  // itself runs elsewhere.
  struct Security {
    bool plainTextAllowed = false;
    std::string certificateAuthorityFile;  // empty: the system trust store
    static Security FromWebRequestSettings();
  };

  struct Handlers {
    std::function<void()> onOpen;
    std::function<void(std::string text)> onMessage;
    // The connection ended (refused, failed, closed by the server, or given more to send than
    // it may hold); a reason text. Never after Close.
    std::function<void(std::string reason)> onClosed;
  };

  // What a peer can make the connection hold.
  struct Limits {
    // Messages queued to send and not yet written: a peer that stops reading fills the queue,
    // and a send past this ends the connection as a dead one.
    size_t maxQueuedBytes = size_t{8} << 20;
    // The longest message taken from the peer; a longer one ends the connection.
    size_t maxMessageBytes = size_t{16} << 20;
  };

  virtual ~WebSocket() = default;

  // Starts connecting to a ws:// or wss:// address; a refused address ends in onClosed, after
  // this call returns.
  static std::shared_ptr<WebSocket> Open(boost::asio::io_context& io, const std::string& url,
                                         const Security& security, Handlers handlers,
                                         const Limits& limits);

  // Queued and written in order; nothing once closed. A send that would queue more than
  // maxQueuedBytes ends the connection (onClosed, after this call returns).
  virtual void Send(std::string text) = 0;
  // No message is read while paused (the peer's sends then wait in the network), so the owner
  // can hold what it has taken to a bound; reading goes on where it stopped.
  virtual void PauseReading() = 0;
  virtual void ResumeReading() = 0;
  // Starts the closing handshake (or drops the attempt); no handler runs after this call.
  virtual void Close() = 0;
};

}  // namespace engine
