#pragma once

// One Socket.IO connection of the older protocol generation (Engine.IO 3, WebSocket only, the
// default namespace) with its own pings and reconnection.
//
// The protocol runs on an I/O thread of its own, so pings go on while the main thread is busy.
// Every event reaches the caller on the main thread, through the engine's dispatcher, in the
// order it happened; none arrives after Close. Every operation is for the main thread.
//
// What a server can make it hold is bounded: events waiting for the main thread (past a bound
// nothing more is read until the main thread catches up), what waits to be sent (a server
// that stops reading is a dead connection), the nesting of an event's arguments and the ping
// times. A server that breaks the protocol (an open packet that is no JSON object with a
// session id, a second open packet) ends the attempt or the session as a dropped one does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class SocketIOConnection {
 public:
  enum class ReadyState { Opening, Open, Closed };

  // Events waiting for the main thread: past either bound nothing more is read from the server
  // until half of them have run.
  static constexpr size_t kMaxDeliveries = 4096;
  static constexpr size_t kMaxDeliveryBytes = size_t{16} << 20;
  // What a delivery counts beyond the text it carries: its closures and their records.
  static constexpr size_t kDeliveryOverhead = 128;

  struct Options {
    // From the attempt's start to the namespace join.
    double connectTimeoutSeconds = 20;
    bool reconnection = true;
    // The n-th attempt waits about delay * 2^(n-1), at most the maximum, spread by the factor.
    double reconnectionDelaySeconds = 1;
    double reconnectionDelayMaxSeconds = 5;
    double randomizationFactor = 0.5;
    // What may wait to be sent, before the connection opens and while the server reads.
    size_t maxQueuedBytes = size_t{8} << 20;
  };

  struct Events {
    std::function<void()> connect;
    // An attempt that ended before the namespace was joined, by an error or the time-out.
    std::function<void(const std::string& error)> connectError;
    std::function<void(double timeoutSeconds)> connectTimeout;
    // "io server disconnect" (no reconnection follows), "transport close", "ping timeout",
    // "transport error" (the server broke the protocol).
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
