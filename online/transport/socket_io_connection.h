#pragma once

// One Socket.IO connection of the older protocol generation (Engine.IO 3, WebSocket only, the
// default namespace) with its own pings and reconnection.
//
// The protocol runs on an I/O thread of its own, so pings go on while the main thread is busy.
// Every event reaches the caller on the main thread, through the engine's dispatcher, in the
// order it happened; none arrives after Close. Every operation is for the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class SocketIOConnection {
 public:
  enum class ReadyState { Opening, Open, Closed };

  struct Options {
    double connectTimeoutSeconds = 20;
    bool reconnection = true;
    // The n-th attempt waits about delay * 2^(n-1), at most the maximum, spread by the factor.
    double reconnectionDelaySeconds = 1;
    double reconnectionDelayMaxSeconds = 5;
    double randomizationFactor = 0.5;
  };

  struct Events {
    std::function<void()> connect;
    std::function<void(const std::string& error)> connectError;
    std::function<void(double timeoutSeconds)> connectTimeout;
    // "io server disconnect" (no reconnection follows), "transport close", "ping timeout".
    std::function<void(const std::string& reason)> disconnect;
    std::function<void(int attempt)> reconnect;
    std::function<void(int attempt)> reconnectAttempt;
    std::function<void()> ping;
    // Measured on the I/O thread, so that frame times do not count.
    std::function<void(int64_t latencyMilliseconds)> pong;
    // A server event with its first argument as text: a string as it stands, anything else as
    // JSON, "" without one.
    std::function<void(const std::string& name, const std::string& argument)> event;
  };

  // `url`: http(s)://host:port, ws(s)://host:port, or a bare host:port (taken as https, as
  // the Socket.IO clients do). The path of the address is not used.
  SocketIOConnection(std::string url, Options options, Events events);
  ~SocketIOConnection();
  SocketIOConnection(const SocketIOConnection&) = delete;
  SocketIOConnection& operator=(const SocketIOConnection&) = delete;

  // Starts the I/O thread and the first connection; once only.
  void Open();
  // Sent at once when connected, else kept until the connection (re)opens.
  void Emit(const std::string& name, const std::string& argument);
  // Says goodbye to the server when connected, then stops the thread and every timer before it
  // returns (bounded by a second); no event is delivered afterwards.
  void Close();

  // The id the server gave at the handshake; none before the first connect.
  const std::optional<std::string>& id() const;
  ReadyState readyState() const;
  // "opening", "open", "closed".
  static const char* ReadyStateName(ReadyState state);

  // The WebSocket address of the handshake for a server address.
  static std::string HandshakeUrl(const std::string& url);

 private:
  struct View;
  struct Core;
  std::shared_ptr<View> view_;
  std::shared_ptr<Core> core_;
};
