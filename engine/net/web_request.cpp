#include "engine/net/web_request.h"

#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/net/address.h"
#include "engine/net/curl_library.h"

namespace engine {
namespace {

constexpr size_t kDefaultMaxResponseBytes = size_t{32} << 20;
constexpr int kDefaultRedirectLimit = 32;
constexpr size_t kDefaultMaxOpenTransfers = 64;
constexpr const char* kTimeoutError = "Request timeout";
constexpr const char* kAbortedError = "Request aborted";

struct NetSettings {
  bool plainHttpAllowed = false;
  std::set<std::string> plainHttpHosts;  // lower case
  std::set<std::string> loopbackNames;   // lower case
  size_t maxResponseBytes = kDefaultMaxResponseBytes;
  size_t maxOpenTransfers = kDefaultMaxOpenTransfers;
  std::string certificateAuthorityFile;
};
NetSettings& Config() {
  static NetSettings s;
  return s;
}

const std::string& Empty() {
  static const std::string empty;
  return empty;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An address as libcurl will use it, or why it must not be used.
struct CheckedAddress {
  std::string url;     // normalised, scheme included
  std::string origin;  // scheme://host:port
  bool loopback = false;
  bool namedLoopback = false;  // a name that ConnectHostToLoopback maps
  std::string error;
};

// A redirect never goes by the hosts allowed plain http: only the addresses the program was
// given are.
enum class Hop { First, Redirect };

CheckedAddress CheckAddress(const std::string& url, Hop hop) {
  CheckedAddress out;
  // Guessing the scheme the way libcurl does for a bare "host:port/path", so that what is
  // checked here is what is sent.
  const CurlUrl u = ParseCurlUrl(url, CURLU_GUESS_SCHEME, out.error);
  if (!u) return out;
  auto part = [&](CURLUPart which, unsigned flags = 0) {
    return CurlUrlPart(u.get(), which, flags);
  };
  const std::string scheme = Lower(part(CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") {
    out.error = "Unsupported protocol \"" + scheme + "\": only http and https are allowed";
    return out;
  }
  const std::string host = Lower(part(CURLUPART_HOST));
  out.loopback = IsLoopbackHost(host);
  out.namedLoopback = Config().loopbackNames.count(host) > 0;
  const bool allowedHost = hop == Hop::First && Config().plainHttpHosts.count(host) > 0;
  if (scheme == "http" && !out.loopback && !allowedHost && !Config().plainHttpAllowed) {
    out.error = kPlainTextRefused;
    return out;
  }
  out.url = part(CURLUPART_URL);
  out.origin = scheme + "://" + host + ":" + part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return out;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int CertificateHandlerIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Runs after OpenSSL's own check of each certificate of the chain: a chain the store refused
// stays refused; the handler is asked about the server's certificate only once all is well.
int VerifyWithHandler(int preverified, X509_STORE_CTX* store) {
  if (!preverified) return 0;
  if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* handler = ssl ? static_cast<CertificateHandler*>(
                            SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CertificateHandlerIndex()))
                      : nullptr;
  if (!handler) return 1;
  unsigned char* der = nullptr;
  const int length = i2d_X509(X509_STORE_CTX_get_current_cert(store), &der);
  bool accepted = false;
  if (length > 0) {
    try {
      accepted = handler->ValidateCertificate({der, static_cast<size_t>(length)});
    } catch (...) {
      accepted = false;  // a handler that fails rejects
    }
  }
  OPENSSL_free(der);
  if (!accepted) X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return accepted ? 1 : 0;
}

CURLcode InstallCertificateHandler(CURL*, void* sslContext, void* handler) {
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set_ex_data(ctx, CertificateHandlerIndex(), handler);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyWithHandler);
  return CURLE_OK;
}

}  // namespace

struct WebRequest::State {
  enum class Stage { Unsent, InFlight, Finished, Done };

  WebRequest* owner = nullptr;
  std::string url, method, body, contentType;
  std::vector<std::string> headers;  // "Name: value"
  int timeout = 0;
  int redirectLimit = kDefaultRedirectLimit;
  std::shared_ptr<CertificateHandler> certificateHandler;
  Callback onComplete;
  // A body that goes to a file instead of into text.
  std::filesystem::path downloadFile;
  uint64_t downloadMaxBytes = 0;
  int downloadFd = -1;
  uint64_t downloaded = 0;
  std::string writeError;

  Stage stage = Stage::Unsent;
  int64_t sentFrame = 0;

  // The hop in flight: a redirect starts a new one.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  curl_slist* connectTo = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string origin, hopOrigin, hopUrl, hopMethod;
  bool hopLoopback = false;
  bool hopNamedLoopback = false;
  int redirects = 0;
  // The timeout covers the whole exchange, every hop of it.
  std::chrono::steady_clock::time_point deadline;
  bool bodyTooLarge = false;
  std::string statusLine;
  bool headersEnded = false;  // the blank line after the headers of the last status line came

  WebRequestResult result = WebRequestResult::InProgress;
  long responseCode = 0;
  std::string text, error;
  Signal done;

  ~State() {
    CloseHop();
    if (result == WebRequestResult::InProgress) result = WebRequestResult::ConnectionError;
    EndDownload();
  }

  bool ToFile() const { return !downloadFile.empty(); }
  uint64_t MaxBytes() const { return ToFile() ? downloadMaxBytes : Config().maxResponseBytes; }

  // Opens the download file empty for the hop that starts; false when it cannot be.
  bool StartDownload() {
    downloaded = 0;
    writeError.clear();
    if (downloadFd >= 0) {
      if (::ftruncate(downloadFd, 0) == 0 && ::lseek(downloadFd, 0, SEEK_SET) == 0) return true;
    } else {
      ::unlink(downloadFile.c_str());
      downloadFd =
          ::open(downloadFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (downloadFd >= 0) return true;
    }
    Fail(WebRequestResult::DataProcessingError,
         "Cannot write the download to " + downloadFile.string() + ": " + std::strerror(errno));
    return false;
  }

  // The file stays, written out, only after a success; a file that cannot be written out
  // turns the success into a failure.
  void EndDownload() {
    if (downloadFd < 0) return;
    bool keep = result == WebRequestResult::Success;
    if (keep && ::fsync(downloadFd) != 0) {
      Fail(WebRequestResult::DataProcessingError,
           "Cannot write the download to " + downloadFile.string() + ": " + std::strerror(errno));
      keep = false;
    }
    ::close(downloadFd);
    downloadFd = -1;
    if (!keep) ::unlink(downloadFile.c_str());
  }

  bool WriteToFile(const char* data, size_t n) {
    while (n > 0) {
      const ssize_t written = ::write(downloadFd, data, n);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        writeError = written < 0 ? std::strerror(errno) : "nothing could be written";
        return false;
      }
      data += written;
      n -= static_cast<size_t>(written);
    }
    return true;
  }

  void CloseHop() {
    // Both exist only once libcurl is loaded.
    if (easy) Curl()->easy_cleanup(easy);
    easy = nullptr;
    if (headerList) Curl()->slist_free_all(headerList);
    headerList = nullptr;
    if (connectTo) Curl()->slist_free_all(connectTo);
    connectTo = nullptr;
  }

  void Fail(WebRequestResult r, std::string message) {
    result = r;
    error = std::move(message);
    if (r != WebRequestResult::ProtocolError) text.clear();  // no half-received bodies
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* s = static_cast<State*>(self);
    const size_t n = size * count;
    const uint64_t had = s->ToFile() ? s->downloaded : s->text.size();
    if (had + n > s->MaxBytes()) {
      s->bodyTooLarge = true;
      return 0;  // ends the transfer
    }
    if (!s->ToFile()) {
      s->text.append(data, n);
      return n;
    }
    if (!s->WriteToFile(data, n)) return 0;
    s->downloaded += n;
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* s = static_cast<State*>(self);
    const size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      s->statusLine = std::string(line);
      s->headersEnded = false;
    } else if (line.empty()) {
      s->headersEnded = true;
    }
    return n;
  }

  // Makes the libcurl handle of the current hop; false (with the outcome set) when libcurl
  // refuses an option, so nothing half-configured is sent.
  bool OpenHop() {
    CloseHop();
    text.clear();
    statusLine.clear();
    headersEnded = false;
    bodyTooLarge = false;
    errorBuffer[0] = '\0';
    if (ToFile() && !StartDownload()) return false;
    long timeoutMs = 0;
    if (timeout > 0) {
      timeoutMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
      if (timeoutMs <= 0) {
        Fail(WebRequestResult::ConnectionError, kTimeoutError);
        return false;
      }
    }
    const CurlLibrary* curl = Curl();
    easy = curl ? curl->easy_init() : nullptr;
    if (!easy) {
      Fail(WebRequestResult::ConnectionError, curl ? "Could not create a transfer" : kNoCurl);
      return false;
    }
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
      ok = ok && Curl()->easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, hopUrl.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);  // redirects are checked and followed here
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!Config().certificateAuthorityFile.empty()) {
      set(CURLOPT_CAINFO, Config().certificateAuthorityFile.c_str());
      set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));  // the file alone
    }
    if (certificateHandler) {
      set(CURLOPT_SSL_CTX_FUNCTION, &InstallCertificateHandler);
      set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(certificateHandler.get()));
      // A connection or session checked without this handler must not stand in for one.
      set(CURLOPT_FRESH_CONNECT, 1L);
      set(CURLOPT_FORBID_REUSE, 1L);
      set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    if (hopNamedLoopback) {
      // Any host and port of this hop (the mapped name) to the same port on loopback.
      connectTo = Curl()->slist_append(nullptr, "::127.0.0.1:");
      ok = ok && connectTo;
      set(CURLOPT_CONNECT_TO, connectTo);
    }
    if (hopLoopback || hopNamedLoopback) set(CURLOPT_NOPROXY, "*");
    set(CURLOPT_TIMEOUT_MS, timeoutMs);
    // No body comes for HEAD, so the length it announces is no reason to refuse it.
    if (hopMethod != "HEAD") set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBytes()));
    set(CURLOPT_WRITEFUNCTION, &State::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &State::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));

    // The caller's headers (credentials among them) go to the origin it named, not to
    // wherever a redirect points.
    std::vector<std::string> lines;
    if (hopOrigin == origin) lines = headers;
    if (hopMethod == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else if (hopMethod == "POST") {
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDS, body.data());
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      lines.push_back("Content-Type: " + contentType);
      lines.push_back("Expect:");  // no round trip waiting for "100 Continue"
    } else {
      set(CURLOPT_HTTPGET, 1L);
    }
    for (const auto& line : lines) {
      curl_slist* next = Curl()->slist_append(headerList, line.c_str());
      if (!next) {
        ok = false;
        break;
      }
      headerList = next;
    }
    set(CURLOPT_HTTPHEADER, headerList);
    if (!ok) Fail(WebRequestResult::ConnectionError, "Could not configure the transfer");
    return ok;
  }

  // Reads the end of a hop: true when a redirect starts another hop, false when the outcome
  // is set.
  bool ConcludeHop(CURLcode code) {
    Curl()->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
    if (bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      Fail(WebRequestResult::DataProcessingError,
           "Response body is larger than the limit of " + std::to_string(MaxBytes()) + " bytes");
      return false;
    }
    if (!writeError.empty()) {
      Fail(WebRequestResult::DataProcessingError,
           "Cannot write the download to " + downloadFile.string() + ": " + writeError);
      return false;
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
      Fail(WebRequestResult::ConnectionError, kTimeoutError);
      return false;
    }
    if (code != CURLE_OK) {
      Fail(WebRequestResult::ConnectionError,
           errorBuffer[0] ? std::string(errorBuffer) : Curl()->easy_strerror(code));
      return false;
    }
    // libcurl takes a reply cut off inside its headers (even right after the status line) for
    // one without a body.
    if (!headersEnded) {
      Fail(WebRequestResult::ConnectionError, "The reply ended before its headers did");
      return false;
    }
    char* location = nullptr;
    Curl()->easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (IsRedirect(responseCode) && location && *location) {
      if (redirects >= redirectLimit) {
        Fail(WebRequestResult::ConnectionError, "Redirect limit exceeded");
        return false;
      }
      CheckedAddress next = CheckAddress(location, Hop::Redirect);
      // A remote server must not turn the request against this device's own services.
      if (next.error.empty() && (next.loopback || next.namedLoopback) &&
          !(hopLoopback || hopNamedLoopback))
        next.error = "a remote host cannot redirect to a loopback address";
      if (!next.error.empty()) {
        Fail(WebRequestResult::ConnectionError, "Redirect refused: " + next.error);
        return false;
      }
      ++redirects;
      hopOrigin = std::move(next.origin);
      hopUrl = std::move(next.url);
      hopLoopback = next.loopback;
      hopNamedLoopback = next.namedLoopback;
      // What browsers do: 303 always, and 301/302 after a POST, continue as GET.
      if ((responseCode == 303 && hopMethod != "HEAD") ||
          ((responseCode == 301 || responseCode == 302) && hopMethod == "POST"))
        hopMethod = "GET";
      return true;
    }
    if (responseCode >= 400) {
      Fail(WebRequestResult::ProtocolError,
           statusLine.empty() ? "HTTP error " + std::to_string(responseCode) : statusLine);
      return false;
    }
    result = WebRequestResult::Success;
    return false;
  }

  // Checks the address and opens the first hop; false when the outcome is already known.
  bool Begin() {
    CheckedAddress address = CheckAddress(url, Hop::First);
    if (!address.error.empty()) {
      Fail(WebRequestResult::ConnectionError, address.error);
      return false;
    }
    origin = address.origin;
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    hopOrigin = address.origin;
    hopUrl = std::move(address.url);
    hopLoopback = address.loopback;
    hopNamedLoopback = address.namedLoopback;
    hopMethod = method;
    return OpenHop();
  }

  // Publishes the outcome: awaiting tasks resume, then the callback runs.
  void Deliver() {
    CloseHop();
    stage = Stage::Done;
    Callback callback = std::move(onComplete);
    onComplete = nullptr;
    done.Fire();
    if (!callback || !owner) return;
    try {
      callback(*owner);
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in a web request callback: ") + e.what());
    } catch (...) {
      Log::Error("Exception in a web request callback");
    }
  }

  // `wake`: resume awaiting tasks (not when the whole engine is being reset).
  void MarkAborted(bool wake) {
    CloseHop();
    onComplete = nullptr;
    Fail(WebRequestResult::ConnectionError, kAbortedError);
    EndDownload();
    stage = Stage::Done;
    if (wake) done.Fire();
  }
};

namespace {

// The requests in flight on the multi handle, and the finished ones waiting for their frame.
class Transfers {
 public:
  using StatePtr = std::shared_ptr<WebRequest::State>;
  using Stage = WebRequest::State::Stage;

  static Transfers& Get() {
    static Transfers* t = new Transfers();  // requests may be dropped during static teardown
    return *t;
  }

  void Start(const StatePtr& s) {
    s->stage = Stage::InFlight;
    s->sentFrame = Time::frameCount();
    if (active_.size() >= Config().maxOpenTransfers) {
      queued_.push_back(s);
      return;
    }
    Open(s);
    // The request goes out now, so that its answer can be read in the next frame's dispatch
    // rather than a frame later; it is still delivered no earlier than that. The first pass
    // starts a new connection, the second (a loopback or nearby host has answered the connect
    // by then) writes the request on it.
    Perform();
    Perform();
  }

  void Drop(WebRequest::State* s, bool wake) {
    if (s->stage == Stage::InFlight && s->easy) Curl()->multi_remove_handle(multi_, s->easy);
    auto same = [s](const StatePtr& p) { return p.get() == s; };
    std::erase_if(active_, same);
    std::erase_if(queued_, same);
    std::erase_if(finished_, same);
    std::erase_if(delivering_, same);
    s->MarkAborted(wake);
  }

  void DropAll() {
    std::vector<StatePtr> all(active_.begin(), active_.end());
    all.insert(all.end(), queued_.begin(), queued_.end());
    all.insert(all.end(), finished_.begin(), finished_.end());
    // Of this frame's deliveries, those not yet made: the others keep their outcome.
    for (auto& s : delivering_)
      if (s->stage == Stage::Finished) all.push_back(s);
    for (auto& s : all) Drop(s.get(), false);
  }

  // False, without waiting, when nothing is in flight or an answer already waits.
  bool Wait(std::chrono::milliseconds limit) {
    if (active_.empty() || !finished_.empty() || !multi_) return false;
    Curl()->multi_poll(multi_, nullptr, 0, static_cast<int>(limit.count()), nullptr);
    return true;
  }

  void Poll() {
    if (!active_.empty()) Perform();
    // Only requests sent before this frame are delivered, so none completes inside the
    // frame (or the call) that sent it.
    const int64_t frame = Time::frameCount();
    std::vector<StatePtr> later;
    for (auto& s : finished_) (s->sentFrame < frame ? delivering_ : later).push_back(s);
    finished_.swap(later);
    // A callback may abort a request due in this frame, or reset the engine: both leave it
    // Done, so it is not delivered.
    const std::vector<StatePtr> due = delivering_;
    for (auto& s : due)
      if (s->stage == Stage::Finished) s->Deliver();
    delivering_.clear();
  }

 private:
  // Starts a request's first hop, or finishes it when that cannot be done.
  void Open(const StatePtr& s) {
    if (!multi_ && Curl()) multi_ = Curl()->multi_init();
    if (multi_ && s->Begin() && Curl()->multi_add_handle(multi_, s->easy) == CURLM_OK) {
      active_.push_back(s);
      return;
    }
    if (s->result == WebRequestResult::InProgress)
      s->Fail(WebRequestResult::ConnectionError, Curl() ? "Could not start the transfer" : kNoCurl);
    Finish(s);
  }

  Transfers() = default;

  void Perform() {
    int running = 0;
    Curl()->multi_perform(multi_, &running);
    std::vector<std::pair<CURL*, CURLcode>> ended;
    int left = 0;
    while (CURLMsg* m = Curl()->multi_info_read(multi_, &left))
      if (m->msg == CURLMSG_DONE) ended.emplace_back(m->easy_handle, m->data.result);
    for (auto [easy, code] : ended) {
      auto it = std::find_if(active_.begin(), active_.end(),
                             [easy](const StatePtr& s) { return s->easy == easy; });
      if (it == active_.end()) continue;
      StatePtr s = *it;
      Curl()->multi_remove_handle(multi_, easy);
      if (s->ConcludeHop(code) && s->OpenHop() &&
          Curl()->multi_add_handle(multi_, s->easy) == CURLM_OK)
        continue;
      if (s->result == WebRequestResult::InProgress)
        s->Fail(WebRequestResult::ConnectionError, "Could not follow the redirect");
      active_.erase(std::find(active_.begin(), active_.end(), s));
      Finish(s);
    }
  }

  void Finish(const StatePtr& s) {
    s->CloseHop();
    s->EndDownload();
    s->stage = Stage::Finished;
    finished_.push_back(s);
    // A transfer that ends makes room for a waiting one.
    while (!queued_.empty() && active_.size() < Config().maxOpenTransfers) {
      StatePtr next = queued_.front();
      queued_.pop_front();
      Open(next);
    }
  }

  CURLM* multi_ = nullptr;
  std::vector<StatePtr> active_;
  std::deque<StatePtr> queued_;  // sent, waiting for a free transfer
  std::vector<StatePtr> finished_;
  std::vector<StatePtr> delivering_;  // due in the frame being delivered
};

void ResetNet() {
  Transfers::Get().DropAll();
  Config() = NetSettings{};
}
ENGINE_STATIC_RESET(ResetNet);

bool IsHeaderNameChar(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

void WebRequest::DeliverFinished() { Transfers::Get().Poll(); }

WebRequest::WebRequest(std::shared_ptr<State> state) : state_(std::move(state)) {
  state_->owner = this;
}

WebRequest WebRequest::Get(std::string url) {
  auto s = std::make_shared<State>();
  s->url = std::move(url);
  s->method = "GET";
  return WebRequest(std::move(s));
}

WebRequest WebRequest::Head(std::string url) {
  auto s = std::make_shared<State>();
  s->url = std::move(url);
  s->method = "HEAD";
  return WebRequest(std::move(s));
}

WebRequest WebRequest::Post(std::string url, std::string body, std::string contentType) {
  auto s = std::make_shared<State>();
  s->url = std::move(url);
  s->method = "POST";
  s->body = std::move(body);
  s->contentType = std::move(contentType);
  return WebRequest(std::move(s));
}

WebRequest::WebRequest(WebRequest&& other) noexcept : state_(std::move(other.state_)) {
  if (state_) state_->owner = this;
}

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
  if (this != &other) {
    Abort();
    state_ = std::move(other.state_);
    if (state_) state_->owner = this;
  }
  return *this;
}

WebRequest::~WebRequest() {
  Abort();
  if (state_) state_->owner = nullptr;
}

namespace {
WebRequest::State& Unsent(const std::shared_ptr<WebRequest::State>& s) {
  if (!s) throw std::logic_error("the web request was moved from");
  if (s->stage != WebRequest::State::Stage::Unsent)
    throw std::logic_error("a web request is configured and sent once");
  return *s;
}
}  // namespace

WebRequest& WebRequest::SetTimeout(int seconds) {
  Unsent(state_).timeout = std::max(seconds, 0);
  return *this;
}

WebRequest& WebRequest::SetRedirectLimit(int limit) {
  Unsent(state_).redirectLimit = std::max(limit, 0);
  return *this;
}

WebRequest& WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  State& s = Unsent(state_);
  if (name.empty() ||
      !std::all_of(name.begin(), name.end(), [](char c) { return IsHeaderNameChar(c); }))
    throw std::invalid_argument("invalid request header name");
  if (value.find_first_of("\r\n") != std::string_view::npos || value.find('\0') != value.npos)
    throw std::invalid_argument("a request header value cannot hold a line break");
  s.headers.push_back(std::string(name) + ": " + std::string(value));
  return *this;
}

WebRequest& WebRequest::SetCertificateHandler(std::shared_ptr<CertificateHandler> handler) {
  Unsent(state_).certificateHandler = std::move(handler);
  return *this;
}

WebRequest& WebRequest::SetDownloadFile(std::filesystem::path file, uint64_t maxBytes) {
  State& s = Unsent(state_);
  s.downloadFile = std::move(file);
  s.downloadMaxBytes = maxBytes;
  return *this;
}

WebRequest& WebRequest::Send(Callback onComplete) {
  Unsent(state_).onComplete = std::move(onComplete);
  Transfers::Get().Start(state_);
  return *this;
}

WebRequestResult WebRequest::SendBlocking(Callback onComplete) {
  State& s = Unsent(state_);
  s.onComplete = std::move(onComplete);
  s.stage = State::Stage::InFlight;
  s.sentFrame = Time::frameCount();
  std::shared_ptr<State> keep = state_;  // the callback may destroy this request
  if (s.Begin()) {
    while (s.ConcludeHop(Curl()->easy_perform(s.easy)) && s.OpenHop()) {
    }
  }
  s.EndDownload();
  const WebRequestResult result = s.result;
  s.Deliver();
  return result;
}

void WebRequest::Abort() {
  if (!state_ || state_->stage == State::Stage::Done) return;
  if (state_->stage == State::Stage::Unsent) {
    state_->MarkAborted(true);
    return;
  }
  Transfers::Get().Drop(state_.get(), true);
}

Signal::Awaiter WebRequest::operator co_await() const {
  if (!state_ || state_->stage == State::Stage::Unsent)
    throw std::logic_error("awaiting a web request that was never sent");
  return state_->done.operator co_await();
}

const std::string& WebRequest::url() const { return state_ ? state_->url : Empty(); }
const std::string& WebRequest::method() const { return state_ ? state_->method : Empty(); }
int WebRequest::timeout() const { return state_ ? state_->timeout : 0; }
int WebRequest::redirectLimit() const { return state_ ? state_->redirectLimit : 0; }
bool WebRequest::isDone() const { return state_ && state_->stage == State::Stage::Done; }
WebRequestResult WebRequest::result() const {
  return isDone() ? state_->result : WebRequestResult::InProgress;
}
long WebRequest::responseCode() const { return isDone() ? state_->responseCode : 0; }
const std::string& WebRequest::text() const { return isDone() ? state_->text : Empty(); }
const std::string& WebRequest::error() const { return isDone() ? state_->error : Empty(); }

float WebRequest::downloadProgress() const {
  if (isDone()) return 1;
  if (!state_ || !state_->easy) return 0;
  curl_off_t received = 0, expected = -1;
  Curl()->easy_getinfo(state_->easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
  Curl()->easy_getinfo(state_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  if (expected <= 0) return 0;
  return std::min(1.0f, static_cast<float>(received) / static_cast<float>(expected));
}

void WebRequest::SetPlainHttpAllowed(bool allowed) { Config().plainHttpAllowed = allowed; }
bool WebRequest::plainHttpAllowed() { return Config().plainHttpAllowed; }
void WebRequest::ConnectHostToLoopback(std::string_view host) {
  if (!host.empty()) Config().loopbackNames.insert(Lower(host));
}
void WebRequest::AllowPlainHttpHost(std::string_view host) {
  if (!host.empty()) Config().plainHttpHosts.insert(Lower(host));
}
bool WebRequest::IsPlainHttpHostAllowed(std::string_view host) {
  return Config().plainHttpHosts.count(Lower(host)) > 0;
}
void WebRequest::SetMaxResponseBytes(size_t bytes) { Config().maxResponseBytes = bytes; }
void WebRequest::SetMaxOpenTransfers(size_t count) {
  Config().maxOpenTransfers = std::max<size_t>(count, 1);
}
size_t WebRequest::maxOpenTransfers() { return Config().maxOpenTransfers; }
bool WebRequest::WaitForTraffic(std::chrono::milliseconds limit) {
  return Transfers::Get().Wait(limit);
}
size_t WebRequest::maxResponseBytes() { return Config().maxResponseBytes; }
void WebRequest::SetCertificateAuthorityFile(std::string path) {
  Config().certificateAuthorityFile = std::move(path);
}
const std::string& WebRequest::certificateAuthorityFile() {
  return Config().certificateAuthorityFile;
}

}  // namespace engine
