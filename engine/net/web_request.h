#pragma once

// HTTP requests on the frame loop. A request is built (Get, Head, Post), configured, then sent
// once; libcurl moves it in the background of the dispatch phase, and its completion is
// delivered in the dispatch phase of a later frame, never inside the call that sends it: the
// callback runs then, and tasks that `co_await` the request resume in that frame's tasks phase.
//
// Safety rules that no caller can lift per request: certificates are checked against the trust
// store (a CertificateHandler can only add checks), plain http:// goes to loopback hosts and
// to the hosts allowed one by one only, unless the development setting allows it, redirects are
// checked by the same rules before they are followed (and never lead from a remote origin into
// loopback), and a response body larger than the size limit is refused.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/tasks/task.h"

namespace engine {

enum class WebRequestResult {
  InProgress,           // not sent, or not yet delivered
  Success,              // an answer with a status below 400
  ConnectionError,      // no usable answer: refused, timed out, TLS failure, bad address, aborted
  ProtocolError,        // the server answered with a status of 400 or more; see responseCode()
  DataProcessingError,  // the answer could not be taken in (its body is over the size limit)
};

// Extra checks on a server certificate, such as pinning. Asked only for a chain that the trust
// store has already accepted, so it can reject a connection but never accept one the store
// refused. Runs on the main thread, inside the dispatch phase.
class CertificateHandler {
 public:
  virtual ~CertificateHandler() = default;
  // The server's own certificate, DER-encoded. False rejects the connection.
  virtual bool ValidateCertificate(std::span<const unsigned char> certificate) = 0;
};

class WebRequest {
 public:
  using Callback = std::function<void(WebRequest&)>;

  static WebRequest Get(std::string url);
  static WebRequest Head(std::string url);
  static WebRequest Post(std::string url, std::string body, std::string contentType);

  WebRequest(WebRequest&& other) noexcept;
  WebRequest& operator=(WebRequest&& other) noexcept;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;
  // Aborts the request when it is still in flight.
  ~WebRequest();

  // Configuration, before Send (after it, std::logic_error). Whole seconds for the whole exchange;
  // 0 means no limit.
  WebRequest& SetTimeout(int seconds);
  // How many redirects are followed; one more fails the request. Default 32.
  WebRequest& SetRedirectLimit(int limit);
  // A request header. Throws std::invalid_argument for a name or value that could break the
  // header block (line breaks, separators in the name).
  WebRequest& SetRequestHeader(std::string_view name, std::string_view value);
  // Shared, not owned: the same handler may serve many requests.
  WebRequest& SetCertificateHandler(std::shared_ptr<CertificateHandler> handler);
  // The body goes to `file` as it arrives, instead of into text(), so that its size is bounded
  // by `maxBytes` rather than by memory. The file is made anew (whatever stands at its name is
  // removed first, and it is never followed), started over by each redirect, and removed
  // unless the request ends in Success. A body over `maxBytes` is DataProcessingError, and so
  // is a file that cannot be written.
  WebRequest& SetDownloadFile(std::filesystem::path file, uint64_t maxBytes);

  // Starts the request; a request is sent once (a second Send throws std::logic_error).
  // `onComplete` runs once, in the dispatch phase of a later frame; never after Abort.
  WebRequest& Send(Callback onComplete = {});
  // Runs the whole request on the calling thread before returning, for the rare caller that
  // must wait; `onComplete` runs before it returns. Same rules and results as Send.
  WebRequestResult SendBlocking(Callback onComplete = {});
  // Stops the request: it leaves the network at once, its callback never runs, awaiting tasks
  // resume with ConnectionError "Request aborted". Nothing once it is done.
  void Abort();

  // Resumes when the request is done (at once when it already is). Throws std::logic_error
  // for a request that was never sent.
  Signal::Awaiter operator co_await() const;

  const std::string& url() const;
  const std::string& method() const;
  int timeout() const;
  int redirectLimit() const;
  bool isDone() const;
  WebRequestResult result() const;
  // The HTTP status of the last answer; 0 when none came.
  long responseCode() const;
  // The body of the answer (bytes, UTF-8 for text), also for a ProtocolError; empty for a
  // request whose body goes to a file.
  const std::string& text() const;
  // Empty on Success; a timeout's is exactly "Request timeout".
  const std::string& error() const;
  // 0 to 1, from the bytes received against the announced length; 1 once done.
  float downloadProgress() const;

  // Process-wide settings; Engine::Reset puts them back to their defaults.
  // Development only: allows plain http:// to any host. Off by default.
  static void SetPlainHttpAllowed(bool allowed);
  static bool plainHttpAllowed();
  // Plain http:// to exactly this host (a name or an address as it stands in the URL, any
  // letter case), for a server that is reached by address and speaks no TLS. A redirect to
  // the host is still refused.
  static void AllowPlainHttpHost(std::string_view host);
  static bool IsPlainHttpHostAllowed(std::string_view host);
  // Requests to exactly this host name (any letter case) connect to 127.0.0.1 on the same port,
  // through no proxy: a name for this machine that is not loopback by its form, for a test or
  // a local development server. The name is still what the rules above judge, and what is sent.
  static void ConnectHostToLoopback(std::string_view host);
  // Largest response body taken in; a larger one fails with DataProcessingError. 32 MiB.
  static void SetMaxResponseBytes(size_t bytes);
  static size_t maxResponseBytes();
  // Most transfers open at once (each holds a socket); requests sent beyond it wait in order of
  // sending for one to end. 64; at least 1.
  static void SetMaxOpenTransfers(size_t count);
  static size_t maxOpenTransfers();
  // Blocks the main thread until a transfer in flight has something to read, to write or to
  // end, or the limit passes; false, at once, when none is in flight or an answer already
  // waits for its frame. For a caller with nothing to do until a peer answers (a test between
  // two frames).
  static bool WaitForTraffic(std::chrono::milliseconds limit);
  // A PEM bundle that replaces the system trust store (a private certificate authority of a
  // test or a closed deployment); empty for the system store.
  static void SetCertificateAuthorityFile(std::string path);
  static const std::string& certificateAuthorityFile();

  // Moves the transfers on and delivers the requests that finished before this frame: the
  // network's share of the frame's dispatch (Engine::Tick).
  static void DeliverFinished();

  struct State;

 private:
  explicit WebRequest(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace engine
