/*
 * Tests WebRequest against a local HTTP server and against addresses that have to be refused. A
 * test starts a ScriptServer of its own, builds requests and runs frames until they are done,
 * since completion is delivered in a frame's Dispatch phase; the blocking form needs no frames.
 * Hits reads the server's list of what it was asked, which tells a request that arrived from one
 * that never left. Limits, allowances and the certificate file are static settings of WebRequest,
 * so tests that change them end them with Engine::Reset.
 */
#include "engine/net/web_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/url.h"
#include "engine/core/dispatcher.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/tasks/task.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/script_server.h"

namespace {
using namespace engine;
using nlohmann::json;
using porrel::testing::ScriptServer;
using porrel::testing::ServerScript;
namespace fs = std::filesystem;

// Where a callback or a task saw the completion.
struct Seen {
  // Zero calls means that nothing has come yet. A later Note overwrites frame and phase, so they
  // describe the latest call.
  int calls = 0;
  int64_t frame = -1;
  Phase phase = Phase::Time;
  void Note() {
    ++calls;
    frame = Time::frameCount();
    phase = Engine::currentPhase();
  }
};

class WebRequestTest : public porrel::testing::EngineTest {
 protected:
  // Each test gets a fresh server, so the list of hits and the peak count hold only what the test
  // itself sent.
  void SetUp() override {
    EngineTest::SetUp();
    server_ = std::make_unique<ScriptServer>(ServerScript("echo_server.py").string());
  }
  void TearDown() override {
    // The server stops while the engine is still up; the engine's own tear-down comes after it.
    server_.reset();
    EngineTest::TearDown();
  }

  std::string Url(const std::string& path) const { return server_->baseUrl() + path; }

  // Runs frames until all the requests are done, and gives false when `seconds` pass first, so
  // callers assert the result. It takes pointers because tests often hold their requests as
  // separate locals.
  static bool RunUntilDone(std::vector<WebRequest*> requests, double seconds = 10) {
    return RunUntil(
        [&] {
          return std::all_of(requests.begin(), requests.end(),
                             [](const WebRequest* r) { return r->isDone(); });
        },
        seconds);
  }
  // The pointers lead into the vector, so it must not grow or shrink while the frames run, for
  // instance from a callback.
  static bool RunUntilDone(std::vector<WebRequest>& requests, double seconds = 10) {
    std::vector<WebRequest*> all;
    for (auto& r : requests) all.push_back(&r);
    return RunUntilDone(std::move(all), seconds);
  }

  // "METHOD path" of every request the server has seen.
  std::vector<std::string> Hits() {
    // Sent in the blocking form, so that the list is there on return. This lets Hits be called
    // inside a RunUntil condition, between two frames.
    WebRequest r = WebRequest::Get(Url("/_hits"));
    r.SetTimeout(5);
    EXPECT_EQ(r.SendBlocking(), WebRequestResult::Success);
    return json::parse(r.text()).get<std::vector<std::string>>();
  }
  // The whole entry has to match. The query is not part of it: "GET /redirect" is found for a
  // request that carried one.
  bool Hit(const std::string& what) {
    auto hits = Hits();
    return std::find(hits.begin(), hits.end(), what) != hits.end();
  }

  // Where a test's download goes, and a run of frames until the download is done.
  std::filesystem::path DownloadFile() const { return dataDir() / "download.part"; }
  // Returns void so that ASSERT_TRUE can be used. A failure there leaves only this function, and
  // the calling test goes on to its own checks.
  static void FinishDownload(WebRequest& request) {
    request.Send();
    ASSERT_TRUE(RunUntilDone({&request}));
  }

  std::unique_ptr<ScriptServer> server_;
};

// A loopback port that nothing listens on.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the empty braces, which asks the system to pick a free one. getsockname
  // reads the choice back, and since listen is never called, a connection to the port is refused
  // once the socket is closed.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// Compared in full in some tests and as the start of a longer message in others, so a change of
// the wording has to be made here as well.
constexpr const char* kPlainHttpError =
    "Plain http:// is allowed only to loopback hosts; use https://";

TEST_F(WebRequestTest, MethodsBodiesAndHeadersReachTheServer) {
  WebRequest get = WebRequest::Get(Url("/echo?q=1"));
  get.SetRequestHeader("X-Amz-Target", "Logs_20140328.PutLogEvents");
  // The body contains a character that takes two bytes in UTF-8, and the same bytes have to come
  // back from the echo.
  WebRequest post = WebRequest::Post(Url("/echo"), "{\"a\":\"\xC3\xA9\"}", "text/plain");
  // Long enough to matter for the check on "expect" below: libcurl can announce a larger POST body
  // with Expect: 100-continue and hold it back until the server agrees.
  WebRequest postJson = WebRequest::Post(Url("/echo"), std::string(5000, 'b'), "application/json");
  WebRequest head = WebRequest::Head(Url("/echo"));
  // SetTimeout returns the request, so the calls chain. All four are sent before the first frame
  // runs and are under way together.
  for (auto* r : {&get, &post, &postJson, &head}) r->SetTimeout(5).Send();
  ASSERT_TRUE(RunUntilDone({&get, &post, &postJson, &head}));

  for (auto* r : {&get, &post, &postJson, &head}) {
    EXPECT_EQ(r->result(), WebRequestResult::Success) << r->method() << " " << r->error();
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->downloadProgress(), 1.0f);
  }
  const json g = json::parse(get.text());
  EXPECT_EQ(g["method"], "GET");
  EXPECT_EQ(g["query"], "q=1");
  EXPECT_EQ(g["body"], "");
  EXPECT_EQ(g["headers"]["x-amz-target"], "Logs_20140328.PutLogEvents");
  const json p = json::parse(post.text());
  EXPECT_EQ(p["method"], "POST");
  EXPECT_EQ(p["body"], "{\"a\":\"\xC3\xA9\"}");
  EXPECT_EQ(p["contentType"], "text/plain");
  const json pj = json::parse(postJson.text());
  EXPECT_EQ(pj["contentType"], "application/json");
  EXPECT_EQ(pj["body"].get<std::string>().size(), 5000u);
  EXPECT_FALSE(pj["headers"].contains("expect")) << "no wait for 100 Continue";
  // A HEAD reply has no body, so there is no echo to read the method from; the server's own list
  // shows that it arrived as HEAD.
  EXPECT_EQ(head.text(), "");
  EXPECT_TRUE(Hit("HEAD /echo"));
}

TEST_F(WebRequestTest, CompletionComesInTheDispatchPhaseOfALaterFrame) {
  Frames(2);
  Seen answered, refused, chained;
  // Declared ahead of the request whose callback sends it, because that callback holds it by
  // reference and runs only when frames do.
  WebRequest later = WebRequest::Get("http://192.0.2.1/chained");
  WebRequest a = WebRequest::Get(Url("/echo"));
  WebRequest b = WebRequest::Get("http://192.0.2.1/refused");  // fails before any traffic
  a.Send([&](WebRequest& self) {
    EXPECT_EQ(&self, &a);
    answered.Note();
    later.Send([&](WebRequest&) { chained.Note(); });  // sent inside a dispatch phase
  });
  b.Send([&](WebRequest&) { refused.Note(); });
  // The refusal needs no network, but Send must not call back into code that has not got past Send
  // yet. Until the next dispatch the request looks like one that is under way: not done,
  // InProgress and without an error.
  EXPECT_EQ(refused.calls, 0) << "never inside Send";
  EXPECT_FALSE(b.isDone());
  EXPECT_EQ(b.result(), WebRequestResult::InProgress);
  EXPECT_EQ(b.error(), "");

  Frames(1);
  EXPECT_EQ(refused.calls, 1);
  // Two frames ran before the requests were sent, so the first one after that is number 3.
  EXPECT_EQ(refused.frame, 3);
  EXPECT_EQ(refused.phase, Phase::Dispatch);
  EXPECT_EQ(b.error(), kPlainHttpError);

  ASSERT_TRUE(RunUntil([&] { return chained.calls > 0; }));
  EXPECT_EQ(answered.calls, 1);
  EXPECT_EQ(answered.phase, Phase::Dispatch);
  EXPECT_GT(answered.frame, 2);
  EXPECT_EQ(chained.phase, Phase::Dispatch);
  // The chained request is refused without traffic and could be delivered in the same pass.
  // Holding it for a frame keeps a callback that sends again and again from trapping the engine in
  // one dispatch phase.
  EXPECT_EQ(chained.frame, answered.frame + 1) << "not in the frame that sent it";
  Frames(3);
  EXPECT_EQ(answered.calls + refused.calls + chained.calls, 3) << "one call each";

  // Sent by a main-thread post, which runs earlier in the same dispatch phase.
  Seen posted;
  WebRequest fromPost = WebRequest::Get("http://192.0.2.1/posted");
  int64_t postFrame = -1;
  Dispatcher::Post([&] {
    postFrame = Time::frameCount();
    fromPost.Send([&](WebRequest&) { posted.Note(); });
  });
  // This frame runs the post, which sends the request. Deliveries come later in the same phase,
  // yet this one is held back until the next frame, so the rule does not depend on who did the
  // sending.
  Frames(1);
  EXPECT_EQ(posted.calls, 0);
  Frames(1);
  EXPECT_EQ(posted.calls, 1);
  EXPECT_EQ(posted.frame, postFrame + 1);
}

// ConnectionError stands for no usable answer, with the code left at 0. ProtocolError means that
// an answer came with an error status, 4xx or 5xx here, and the code holds it; a 201 is a success
// like a 200.
TEST_F(WebRequestTest, FailuresAreClassified) {
  struct Case {
    const char* name;
    std::string url;
    WebRequestResult result;
    long code;
    std::string error;  // "*": any text but the timeout's
  };
  const std::vector<Case> cases = {
      {"timeout", Url("/sleep/5"), WebRequestResult::ConnectionError, 0, "Request timeout"},
      {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
       WebRequestResult::ConnectionError, 0, "*"},
      {"500", Url("/status/500"), WebRequestResult::ProtocolError, 500, "*"},
      {"404", Url("/status/404"), WebRequestResult::ProtocolError, 404, "*"},
      {"400", Url("/status/400"), WebRequestResult::ProtocolError, 400, "*"},
      {"201", Url("/status/201"), WebRequestResult::Success, 201, ""},
  };
  std::vector<WebRequest> requests;
  for (const auto& c : cases) {
    requests.push_back(WebRequest::Get(c.url));
    // One second is what makes the /sleep/5 case run out. The requests run side by side, so the
    // other cases do not wait for it.
    requests.back().SetTimeout(1);
  }
  for (auto& r : requests) r.Send();
  ASSERT_TRUE(RunUntilDone(requests));

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const WebRequest& r = requests[i];
    EXPECT_EQ(r.result(), c.result) << c.name << ": " << r.error();
    EXPECT_EQ(r.responseCode(), c.code) << c.name;
    // The text for a refused connection or an error status is left open; it just has to exist and
    // must not be mistaken for a time-out.
    if (c.error == "*") {
      EXPECT_FALSE(r.error().empty()) << c.name;
      EXPECT_NE(r.error(), "Request timeout") << c.name;
    } else {
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
  }
  // Index 2 is the row with status 500.
  EXPECT_EQ(requests[2].text(), "status 500") << "the body of an error status stays readable";
  EXPECT_NE(requests[2].error().find("500"), std::string::npos) << requests[2].error();
}

TEST_F(WebRequestTest, BodiesOverTheSizeLimitAreRefused) {
  // 32 << 20 is 33,554,432 bytes, or 32 MiB.
  EXPECT_EQ(WebRequest::maxResponseBytes(), size_t{32} << 20);
  WebRequest::SetMaxResponseBytes(1000);
  // The limit itself still passes: 1000 bytes are accepted and 1001 refused. The second request
  // can be turned down by the length that its reply announces, while the chunked third has no such
  // length and can only be stopped by counting what arrives.
  WebRequest fits = WebRequest::Get(Url("/bytes/1000"));
  WebRequest announced = WebRequest::Get(Url("/bytes/1001"));
  WebRequest streamed = WebRequest::Get(Url("/bytes/50000?chunked=1"));
  for (auto* r : {&fits, &announced, &streamed}) r->SetTimeout(5).Send();
  ASSERT_TRUE(RunUntilDone({&fits, &announced, &streamed}));

  EXPECT_EQ(fits.result(), WebRequestResult::Success);
  EXPECT_EQ(fits.text().size(), 1000u);
  for (auto* r : {&announced, &streamed}) {
    EXPECT_EQ(r->result(), WebRequestResult::DataProcessingError) << r->url() << r->error();
    EXPECT_NE(r->error().find("1000 bytes"), std::string::npos) << r->error();
    EXPECT_EQ(r->text(), "") << "no half body";
  }
  Engine::Reset();
  EXPECT_EQ(WebRequest::maxResponseBytes(), size_t{32} << 20);
}

// A reply that breaks off is no answer, whatever libcurl makes of what came: each case fails
// as a connection error, with no body, for GET and for HEAD (which expects no body, so a short
// one is complete for it).
TEST_F(WebRequestTest, RepliesCutShortAreFailures) {
  struct Case {
    const char* where;
    bool head;
    WebRequestResult result;
  };
  const std::vector<Case> cases = {
      {"status", false, WebRequestResult::ConnectionError},
      {"status", true, WebRequestResult::ConnectionError},
      {"headers", false, WebRequestResult::ConnectionError},
      {"headers", true, WebRequestResult::ConnectionError},
      {"body", false, WebRequestResult::ConnectionError},
      {"body", true, WebRequestResult::Success},
      {"chunks", false, WebRequestResult::ConnectionError},
      {"chunks", true, WebRequestResult::Success},
  };
  // The table is run once with Send and once with SendBlocking, which have to judge a broken reply
  // alike.
  for (const bool blocking : {false, true}) {
    std::vector<WebRequest> requests;
    for (const Case& c : cases) {
      const std::string url = Url(std::string("/cut/") + c.where);
      requests.push_back(c.head ? WebRequest::Head(url) : WebRequest::Get(url));
      requests.back().SetTimeout(5);
      if (blocking)
        requests.back().SendBlocking();
      else
        requests.back().Send();
    }
    // After the blocking round the requests are done already, so this passes at once and both
    // rounds can share the checks.
    ASSERT_TRUE(RunUntilDone(requests));
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(std::string(c.head ? "HEAD " : "GET ") + c.where +
                   (blocking ? ", blocking" : ""));
      EXPECT_EQ(requests[i].result(), c.result) << requests[i].error();
      EXPECT_EQ(requests[i].text(), "");
      // An error text is there exactly when the result is not Success.
      EXPECT_EQ(requests[i].error().empty(), c.result == WebRequestResult::Success);
    }
  }
}

TEST_F(WebRequestTest, PlainHttpGoesToLoopbackOnlyAndBadAddressesFailBeforeAnyTraffic) {
  struct Case {
    std::string url;
    std::string error;  // prefix of the error; empty: the address itself is accepted
  };
  const std::string port = std::to_string(server_->port());
  // The decision has to come from the parsed host and not from a search in the URL. A loopback
  // address that is only the beginning of a longer domain name is refused, and so is a name that
  // merely ends in the letters "localhost". Capitals, a shortened numeric address and a subdomain
  // of localhost are accepted.
  const std::vector<Case> cases = {
      {"http://192.0.2.1/heartbeat", kPlainHttpError},
      {"192.0.2.1:80/heartbeat", kPlainHttpError},  // no scheme reads as http
      {"HTTP://192.0.2.1:8080/x", kPlainHttpError},
      {"http://example.com/", kPlainHttpError},
      {"http://127.0.0.1.example.com/", kPlainHttpError},
      {"http://[::ffff:192.0.2.1]/", kPlainHttpError},
      {"ftp://127.0.0.1/x", "Unsupported protocol"},
      {"file:///etc/passwd", "Unsupported protocol"},
      {"", "Invalid URL"},
      {"/requestLogin", "Invalid URL"},
      {"http://a b/", "Invalid URL"},
      {"http://localhost:" + port + "/echo", ""},
      {"http://LOCALHOST:" + port + "/echo", ""},
      {"http://127.1:" + port + "/echo", ""},
      {"127.0.0.1:" + port + "/echo", ""},
      {"http://127.0.0.2:" + std::to_string(ClosedPort()) + "/", ""},
      {"http://[::1]:" + std::to_string(ClosedPort()) + "/", ""},
      {"http://cdn.localhost:" + port + "/echo", ""},
      {"http://localhost.example.com/", kPlainHttpError},
      {"http://notlocalhost/", kPlainHttpError},
  };
  std::vector<WebRequest> requests;
  for (const auto& c : cases) {
    requests.push_back(WebRequest::Get(c.url));
    requests.back().SetTimeout(2);
    requests.back().Send();
  }
  // Refused addresses are never connected to, so one frame has to be enough for them. Those that
  // are accepted may take longer and are left out of this round.
  Frames(1);
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].error.empty()) continue;
    const WebRequest& r = requests[i];
    ASSERT_TRUE(r.isDone()) << cases[i].url << ": refused at once, so done by the next frame";
    EXPECT_EQ(r.result(), WebRequestResult::ConnectionError) << cases[i].url;
    EXPECT_EQ(r.error().rfind(cases[i].error, 0), 0u) << cases[i].url << ": " << r.error();
    EXPECT_EQ(r.responseCode(), 0);
  }
  ASSERT_TRUE(RunUntilDone(requests));
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].error.empty()) continue;
    // An accepted address can still fail: two of the rows lead to a port where nothing listens.
    // What must not appear is the refusal itself.
    EXPECT_EQ(requests[i].error().find("loopback"), std::string::npos)
        << cases[i].url << ": " << requests[i].error();
  }
  // The numbers are rows of the table above, so a row added in the middle shifts them. 11 is
  // localhost, 13 the shortened numeric address, 14 the address without a scheme and 17 the
  // subdomain of localhost.
  EXPECT_EQ(requests[11].result(), WebRequestResult::Success) << requests[11].error();
  EXPECT_EQ(requests[13].result(), WebRequestResult::Success) << requests[13].error();
  EXPECT_EQ(requests[14].result(), WebRequestResult::Success) << requests[14].error();
  EXPECT_EQ(requests[17].result(), WebRequestResult::Success) << requests[17].error();

  EXPECT_FALSE(WebRequest::plainHttpAllowed());
  // Switched on only to see the reset switch it off again.
  WebRequest::SetPlainHttpAllowed(true);
  Engine::Reset();
  EXPECT_FALSE(WebRequest::plainHttpAllowed()) << "a development setting never outlives a reset";
}

TEST_F(WebRequestTest, PlainHttpToAHostAllowedByNameButNeverThroughARedirect) {
  // A name for this machine that is not loopback by its form, as a server environment gives.
  const std::string host = "game-server.test";
  // Leads connections for this name to this machine, so no name server is needed. It grants
  // nothing by itself: the first request below is still refused for its plain http.
  WebRequest::ConnectHostToLoopback(host);
  const std::string direct = "http://" + host + ":" + std::to_string(server_->port()) + "/echo";
  // Escaped as a whole, so that the colons and slashes of the inner URL stay inside the one query
  // value.
  const std::string redirect = Url("/redirect?to=" + engine::EscapeUrlComponent(direct));
  // Hands back a vector with a single request because RunUntilDone takes a vector.
  auto send = [](std::string url) {
    std::vector<WebRequest> r;
    r.push_back(WebRequest::Get(std::move(url)));
    r.back().SetTimeout(5);
    r.back().Send();
    return r;
  };

  auto refused = send(direct);
  ASSERT_TRUE(RunUntilDone(refused));
  EXPECT_EQ(refused[0].error(), kPlainHttpError);

  WebRequest::AllowPlainHttpHost(host);
  EXPECT_TRUE(WebRequest::IsPlainHttpHostAllowed(host));
  EXPECT_FALSE(WebRequest::IsPlainHttpHostAllowed(host + ".example"));
  for (const std::string& url : {direct, "HTTP://" + direct.substr(7)}) {
    auto allowed = send(url);
    ASSERT_TRUE(RunUntilDone(allowed));
    EXPECT_EQ(allowed[0].result(), WebRequestResult::Success) << url << ": " << allowed[0].error();
  }
  // The host is still allowed at this point, as the loop above has just shown. The allowance
  // covers addresses that the caller gives, and not one that a server puts into a redirect.
  auto redirected = send(redirect);
  ASSERT_TRUE(RunUntilDone(redirected));
  EXPECT_EQ(redirected[0].error(), std::string("Redirect refused: ") + kPlainHttpError);

  Engine::Reset();
  EXPECT_FALSE(WebRequest::IsPlainHttpHostAllowed(host)) << "allowances end with a reset";
}

TEST_F(WebRequestTest, RedirectsAreLimitedAndCheckedBeforeTheyAreFollowed) {
  struct Case {
    const char* name;
    std::function<WebRequest()> make;
    int limit;
    WebRequestResult result;
    // Empty when the request is not meant to reach /echo; the checks on the echoed method and body
    // are then skipped.
    std::string method;  // at /echo
    std::string error;   // prefix
  };
  const std::string body = "payload";
  // /redirect/3 makes three hops, so a limit of 3 lets it through and 2 does not, while a limit of
  // 0 fails on the first redirect. After a 302 or 303 the POST goes on as a GET without its body;
  // a 307 repeats method and body unchanged.
  const std::vector<Case> cases = {
      {"chain within the limit", [&] { return WebRequest::Get(Url("/redirect/3")); }, 3,
       WebRequestResult::Success, "GET", ""},
      {"chain over the limit", [&] { return WebRequest::Get(Url("/redirect/3")); }, 2,
       WebRequestResult::ConnectionError, "", "Redirect limit exceeded"},
      {"none allowed", [&] { return WebRequest::Get(Url("/redirect/1")); }, 0,
       WebRequestResult::ConnectionError, "", "Redirect limit exceeded"},
      {"303 after POST",
       [&] { return WebRequest::Post(Url("/redirect?code=303&to=/echo"), body, "text/plain"); }, 5,
       WebRequestResult::Success, "GET", ""},
      {"302 after POST",
       [&] { return WebRequest::Post(Url("/redirect?code=302&to=/echo"), body, "text/plain"); }, 5,
       WebRequestResult::Success, "GET", ""},
      {"307 keeps the POST",
       [&] { return WebRequest::Post(Url("/redirect?code=307&to=/echo"), body, "text/plain"); }, 5,
       WebRequestResult::Success, "POST", ""},
      {"to plain http elsewhere",
       [&] { return WebRequest::Get(Url("/redirect?to=http%3A%2F%2F192.0.2.1%2Fx")); }, 5,
       WebRequestResult::ConnectionError, "", std::string("Redirect refused: ") + kPlainHttpError},
      {"to another protocol",
       [&] { return WebRequest::Get(Url("/redirect?to=ftp%3A%2F%2F127.0.0.1%2F")); }, 5,
       WebRequestResult::ConnectionError, "", "Redirect refused: Unsupported protocol"},
  };
  std::vector<WebRequest> requests;
  for (const auto& c : cases) {
    requests.push_back(c.make());
    requests.back().SetTimeout(5);
    requests.back().SetRedirectLimit(c.limit);
    requests.back().Send();
  }
  ASSERT_TRUE(RunUntilDone(requests));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const WebRequest& r = requests[i];
    EXPECT_EQ(r.result(), c.result) << c.name << ": " << r.error();
    // An expected error that is left empty matches any text here, so for those rows it is the
    // result above that counts.
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << c.name << ": " << r.error();
    if (c.method.empty()) continue;
    const json echo = json::parse(r.text());
    EXPECT_EQ(echo["method"], c.method) << c.name;
    EXPECT_EQ(echo["body"], c.method == "POST" ? body : "") << c.name;
  }
  // Row 1 is the chain over the limit. The request failed, but it keeps the 302 of the redirect
  // that it did not follow.
  EXPECT_EQ(requests[1].responseCode(), 302) << "the last answer's status";

  // The caller's headers follow a redirect within the origin only.
  const std::string elsewhere =
      "http%3A%2F%2Flocalhost%3A" + std::to_string(server_->port()) + "%2Fecho";
  // Both requests end at the same server, but the second gets there under another host name, which
  // makes it another origin. A header that may carry credentials must not travel there.
  WebRequest same = WebRequest::Get(Url("/redirect/1"));
  WebRequest other = WebRequest::Get(Url("/redirect?to=" + elsewhere));
  for (auto* r : {&same, &other}) r->SetRequestHeader("X-Secret", "s").SetTimeout(5).Send();
  ASSERT_TRUE(RunUntilDone({&same, &other}));
  EXPECT_TRUE(json::parse(same.text())["headers"].contains("x-secret"));
  // Shows that the redirect was followed, so that the header's absence below cannot come from a
  // request that never arrived.
  EXPECT_EQ(json::parse(other.text())["path"], "/echo");
  EXPECT_FALSE(json::parse(other.text())["headers"].contains("x-secret"));
}

TEST_F(WebRequestTest, AbortedOrDestroyedRequestsLeaveQuietly) {
  Seen aborted, destroyed;
  WebRequest a = WebRequest::Get(Url("/sleep/5"));
  a.Send([&](WebRequest&) { aborted.Note(); });
  // On the heap, so that the test can destroy it in the middle of its transfer.
  auto d = std::make_unique<WebRequest>(WebRequest::Get(Url("/sleep/5?d")));
  d->Send([&](WebRequest&) { destroyed.Note(); });
  ASSERT_TRUE(RunUntil([&] { return Hits().size() >= 2; })) << "both on the server";

  // Abort takes effect within the call: the request is done with its error set before the next
  // line, and the callback is never called.
  a.Abort();
  EXPECT_TRUE(a.isDone());
  EXPECT_EQ(a.result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(a.error(), "Request aborted");
  d.reset();
  a.Abort();  // twice is nothing

  // Two requests done in the same frame: the first one's callback aborts the second.
  Seen first, second;
  // y is declared first because x's callback refers to it, but x is sent first so that its
  // callback comes first. y is aborted at a moment when its own outcome is settled and only the
  // delivery is still to come.
  WebRequest y = WebRequest::Get("http://192.0.2.1/y");
  WebRequest x = WebRequest::Get("http://192.0.2.1/x");
  x.Send([&](WebRequest&) {
    first.Note();
    y.Abort();
  });
  y.Send([&](WebRequest&) { second.Note(); });

  // Done requests ignore Abort.
  WebRequest done = WebRequest::Get(Url("/echo"));
  done.Send();
  ASSERT_TRUE(RunUntilDone({&done}));
  done.Abort();
  EXPECT_EQ(done.result(), WebRequestResult::Success);

  // The aborted ones reached the server (above) and can never answer now; the refused pair is
  // delivered together, the first callback aborting the second.
  ASSERT_TRUE(RunUntil([&] { return first.calls > 0; }));
  // Extra frames, to give a callback that should not come the time to show itself.
  Frames(2);
  EXPECT_EQ(aborted.calls, 0);
  EXPECT_EQ(destroyed.calls, 0);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0);
  // Abort wins over the refusal that was waiting to be delivered, so the plain-http text is not
  // seen here.
  EXPECT_EQ(y.error(), "Request aborted");
}

// Catches requests at two stages: `slow` has reached the server, and `refused` has its outcome but
// no frame has delivered it. The reset marks both as aborted at once and neither callback runs.
TEST_F(WebRequestTest, EngineResetDropsRequestsInFlight) {
  Seen seen;
  WebRequest slow = WebRequest::Get(Url("/sleep/5"));
  slow.Send([&](WebRequest&) { seen.Note(); });
  ASSERT_TRUE(RunUntil([&] { return !Hits().empty(); }));
  WebRequest refused = WebRequest::Get("http://192.0.2.1/");  // finished, not yet delivered
  refused.Send([&](WebRequest&) { seen.Note(); });
  Engine::Reset();
  for (auto* r : {&slow, &refused}) {
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), "Request aborted");
  }
  Frames(5);
  EXPECT_EQ(seen.calls, 0);
}

// The URL is taken by value because it has to live in the coroutine's own frame: callers pass a
// temporary that is gone after the first suspension. The other parameters are references that the
// caller must keep alive while the task can run. The request is a local of the coroutine, so it is
// destroyed along with the task.
Task<> FetchInTask(std::string url, Seen& seen, WebRequestResult& result, std::string& text) {
  WebRequest request = WebRequest::Get(std::move(url));
  request.SetTimeout(5);
  co_await request.Send();
  seen.Note();
  result = request.result();
  text = request.text();
  co_await request;  // already done: goes on at once
  // Counted by hand and not with Note, so that frame and phase still describe the first time the
  // task resumed.
  ++seen.calls;
}

TEST_F(WebRequestTest, TasksAwaitRequests) {
  Seen seen;
  WebRequestResult result = WebRequestResult::InProgress;
  std::string text;
  Task<> task = FetchInTask(Url("/echo"), seen, result, text);
  ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
  // One call from the wait itself and one from after the second co_await, which had nothing left
  // to wait for.
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.phase, Phase::Tasks) << "resumes in the tasks phase of the delivering frame";
  EXPECT_EQ(result, WebRequestResult::Success);
  EXPECT_EQ(json::parse(text)["path"], "/echo");

  // A task whose owner goes: its request goes with it, and it never resumes.
  Seen dropped;
  GameObject* owner = GameObject::Create("owner");
  // Run ties the task to the object, so destroying the object ends the task in the middle of its
  // wait.
  engine::Run(owner, FetchInTask(Url("/sleep/5"), dropped, result, text));
  // Waits until the request is really with the server; otherwise the task might be dropped before
  // it had sent anything.
  ASSERT_TRUE(RunUntil([&] { return Hit("GET /sleep/5"); }));
  Destroy(owner);
  Frames(3);
  EXPECT_EQ(dropped.calls, 0);

  // An awaiter of a request aborted elsewhere resumes with the abort.
  WebRequest shared = WebRequest::Get(Url("/sleep/5"));
  shared.Send();
  // Takes its arguments as parameters and captures nothing: captures live in the lambda object and
  // not in the coroutine's frame, so a coroutine should not lean on them after it has been
  // suspended.
  auto wait = [](WebRequest& r, Seen& s) -> Task<> {
    co_await r;
    s.Note();
  };
  Seen resumed;
  Task<> waiting = wait(shared, resumed);
  Frames(2);
  shared.Abort();
  Frames(1);
  EXPECT_EQ(resumed.calls, 1);
  EXPECT_EQ(shared.error(), "Request aborted");
}

TEST_F(WebRequestTest, BlockingFormFinishesBeforeItReturns) {
  Seen seen;
  WebRequest echo = WebRequest::Post(Url("/echo"), "blocking", "text/plain");
  // No frame runs in this test, so a count of 1 right afterwards means that the callback was
  // called before SendBlocking returned.
  EXPECT_EQ(echo.SendBlocking([&](WebRequest&) { seen.Note(); }), WebRequestResult::Success);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_TRUE(echo.isDone());
  EXPECT_EQ(json::parse(echo.text())["body"], "blocking");

  WebRequest slow = WebRequest::Get(Url("/sleep/5"));
  slow.SetTimeout(1);
  // Time-out, refusal and redirects have to come out the same way as with Send; here the result is
  // handed back directly, with no frame to deliver it.
  EXPECT_EQ(slow.SendBlocking(), WebRequestResult::ConnectionError);
  EXPECT_EQ(slow.error(), "Request timeout");

  WebRequest refused = WebRequest::Get("http://192.0.2.1/");
  EXPECT_EQ(refused.SendBlocking(), WebRequestResult::ConnectionError);
  EXPECT_EQ(refused.error(), kPlainHttpError);

  WebRequest redirected = WebRequest::Get(Url("/redirect/2"));
  EXPECT_EQ(redirected.SendBlocking(), WebRequestResult::Success);
  EXPECT_EQ(json::parse(redirected.text())["path"], "/echo");
}

TEST_F(WebRequestTest, MisuseIsRefused) {
  WebRequest r = WebRequest::Get(Url("/echo"));
  EXPECT_THROW(r.SetRequestHeader("Bad Name", "v"), std::invalid_argument);
  EXPECT_THROW(r.SetRequestHeader("", "v"), std::invalid_argument);
  // A line break inside a value would begin a header line of its own in the request, so the value
  // is turned down as a whole.
  EXPECT_THROW(r.SetRequestHeader("X-Ok", "v\r\nX-Injected: 1"), std::invalid_argument);
  // The operator is called by name because a co_await expression can stand only inside a
  // coroutine. Without a Send there would be nothing to wake the awaiter.
  EXPECT_THROW((void)r.operator co_await(), std::logic_error) << "awaiting an unsent request";
  // From here on the request is fixed: sending it again, in either form, and changing its time-out
  // throw std::logic_error.
  r.Send();
  EXPECT_THROW(r.Send(), std::logic_error);
  EXPECT_THROW(r.SetTimeout(3), std::logic_error);
  EXPECT_THROW(r.SendBlocking(), std::logic_error);
  // A request can be moved while it is under way. The transfer goes on, and its outcome arrives in
  // the new object.
  WebRequest moved = std::move(r);
  ASSERT_TRUE(RunUntilDone({&moved}));
  EXPECT_EQ(moved.result(), WebRequestResult::Success);
}

// Accepts or rejects, and keeps what it was shown.
class RecordingHandler : public CertificateHandler {
 public:
  explicit RecordingHandler(bool accept) : accept_(accept) {}
  bool ValidateCertificate(std::span<const unsigned char> certificate) override {
    // Copies the bytes, since a span only refers to them and the test compares them after the
    // request is over.
    seen.emplace_back(certificate.begin(), certificate.end());
    return accept_;
  }
  std::vector<std::vector<unsigned char>> seen;

 private:
  bool accept_;
};

TEST_F(WebRequestTest, CertificatesAreCheckedByTheStoreFirstAndTheHandlerOnlyAddsChecks) {
  const auto tls = dataDir() / "tls";
  std::filesystem::create_directories(tls);
  // A second server that speaks TLS. It is given an empty folder, where the certificate files read
  // below are found once it is up.
  ScriptServer secure(ServerScript("echo_server.py").string(), {"--tls", tls.string()});
  std::ifstream derFile(tls / "server.der", std::ios::binary);
  // The server's own certificate in binary DER form, to be compared byte for byte with what the
  // handler is shown.
  const std::vector<unsigned char> der((std::istreambuf_iterator<char>(derFile)), {});
  ASSERT_FALSE(der.empty());

  struct Case {
    const char* name;
    bool trustTestAuthority;
    std::shared_ptr<RecordingHandler> handler;
    std::string host;
    WebRequestResult result;
    size_t handlerCalls;
  };
  // A handler can only make the check stricter. With an authority that the store does not know, it
  // is not even asked, however willing it is to accept; with a known one it is called once, and
  // its no is enough to fail the connection.
  const std::vector<Case> cases = {
      {"unknown authority, handler that accepts", false, std::make_shared<RecordingHandler>(true),
       "localhost", WebRequestResult::ConnectionError, 0},
      {"unknown authority, no handler", false, nullptr, "localhost",
       WebRequestResult::ConnectionError, 0},
      {"trusted, no handler", true, nullptr, "localhost", WebRequestResult::Success, 0},
      {"trusted, handler that accepts", true, std::make_shared<RecordingHandler>(true), "127.0.0.1",
       WebRequestResult::Success, 1},
      {"trusted, handler that rejects", true, std::make_shared<RecordingHandler>(false),
       "localhost", WebRequestResult::ConnectionError, 1},
  };
  for (const auto& c : cases) {
    WebRequest::SetCertificateAuthorityFile(c.trustTestAuthority ? (tls / "ca.pem").string() : "");
    WebRequest r =
        WebRequest::Get("https://" + c.host + ":" + std::to_string(secure.port()) + "/echo");
    r.SetTimeout(5);
    r.SetCertificateHandler(c.handler);
    r.Send();
    ASSERT_TRUE(RunUntilDone({&r})) << c.name;
    EXPECT_EQ(r.result(), c.result) << c.name << ": " << r.error();
    if (!c.handler) continue;
    EXPECT_EQ(c.handler->seen.size(), c.handlerCalls) << c.name;
    // The handler is to be shown the certificate of the server and not that of the authority that
    // signed it.
    for (const auto& shown : c.handler->seen) EXPECT_EQ(shown, der) << c.name;
  }
  Engine::Reset();
  EXPECT_EQ(WebRequest::certificateAuthorityFile(), "");
}

// A process-wide environment variable set for one scope and put back as it was however the
// scope ends, a failed assertion's early return included.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv runs, because the pointer from getenv may no longer be valid once the
    // variable is changed.
    if (const char* before = std::getenv(name)) before_ = before;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (before_)
      setenv(name_, before_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // Not copyable: a second object would put the old value back a second time, possibly in the
  // middle of another scope.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name has to outlive the object; a string literal does.
  const char* name_;
  // Empty means that the variable was not set at all, which the destructor must tell from one that
  // was set to an empty value.
  std::optional<std::string> before_;
};

TEST_F(WebRequestTest, TheWholeExchangeIsBoundedAndCheckedAcrossRedirects) {
  // A remote origin, reached through a proxy that this server plays: what it sends back
  // comes from "remote.test", while only loopback is ever contacted.
  const std::string proxy = server_->baseUrl();
  // A redirect from the remote origin to this server's port on a host that means this machine.
  auto into = [&](const std::string& host) {
    return "http://remote.test/redirect?to=http%3A%2F%2F" + host + "%3A" +
           std::to_string(server_->port()) + "%2Fecho%3Finside";
  };
  const std::string intoLoopback = into("127.0.0.1");
  // Besides loopback itself, the table redirects to unspecified addresses in several spellings. A
  // connection to one of these ends up on this machine on common systems, so the check has to
  // count them as local.
  struct Case {
    const char* name;
    std::function<WebRequest()> make;
    bool blocking;
    WebRequestResult result;
    std::string error;  // prefix
  };
  // Makes the 1000 bytes of the HEAD case ten times the limit. HEAD brings no body, so the
  // announced length alone must not fail the request.
  WebRequest::SetMaxResponseBytes(100);
  // Five hops of 0.4 s each cannot all pass within the second's time-out: the time-out covers
  // the whole exchange (one per hop would let the chain end at /echo, which nothing reaches).
  const std::vector<Case> cases = {
      {"slow hops", [&] { return WebRequest::Get(Url("/redirect/5?wait=0.4")); }, false,
       WebRequestResult::ConnectionError, "Request timeout"},
      {"slow hops, blocking", [&] { return WebRequest::Get(Url("/redirect/5?wait=0.4")); }, true,
       WebRequestResult::ConnectionError, "Request timeout"},
      {"remote into loopback", [&] { return WebRequest::Get(intoLoopback); }, false,
       WebRequestResult::ConnectionError, "Redirect refused: a remote host cannot redirect"},
      {"remote into 0.0.0.0", [&] { return WebRequest::Get(into("0.0.0.0")); }, false,
       WebRequestResult::ConnectionError, "Redirect refused: a remote host cannot redirect"},
      {"remote into 0", [&] { return WebRequest::Get(into("0")); }, false,
       WebRequestResult::ConnectionError, "Redirect refused: a remote host cannot redirect"},
      {"remote into [::]", [&] { return WebRequest::Get(into("%5B%3A%3A%5D")); }, false,
       WebRequestResult::ConnectionError, "Redirect refused: a remote host cannot redirect"},
      {"remote into [::ffff:0.0.0.0]",
       [&] { return WebRequest::Get(into("%5B%3A%3Affff%3A0.0.0.0%5D")); }, false,
       WebRequestResult::ConnectionError, "Redirect refused: a remote host cannot redirect"},
      {"HEAD of a body over the limit", [&] { return WebRequest::Head(Url("/bytes/1000")); }, false,
       WebRequestResult::Success, ""},
  };
  WebRequest::SetPlainHttpAllowed(true);  // for the remote origin
  {
    // libcurl reads this variable when it transfers over plain http. The proxy is handed the full
    // URL, so the remote name is never looked up. The block ends the setting before Hit talks to
    // the server directly.
    const ScopedEnvironment proxied("http_proxy", proxy);
    for (const auto& c : cases) {
      WebRequest r = c.make();
      r.SetTimeout(1);
      if (c.blocking) {
        r.SendBlocking();
      } else {
        r.Send();
        ASSERT_TRUE(RunUntilDone({&r})) << c.name;
      }
      EXPECT_EQ(r.result(), c.result) << c.name << ": " << r.error();
      EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << c.name << ": " << r.error();
    }
  }
  Engine::Reset();  // the settings back to their defaults
  // The two checks belong together: the missing /echo alone would also hold if the remote origin
  // had not been asked at all.
  EXPECT_FALSE(Hit("GET /echo")) << "nothing reached the loopback service";
  EXPECT_TRUE(Hit("GET /redirect")) << "the remote origin was asked";
}

TEST_F(WebRequestTest, RequestsBeyondTheOpenTransferCapWaitAndAreEachAnsweredOnce) {
  EXPECT_EQ(WebRequest::maxOpenTransfers(), 64u);
  WebRequest::SetMaxOpenTransfers(2);
  std::vector<WebRequest> requests;
  // One counter for each request, so that an answer given twice to one cannot hide an answer that
  // another never got.
  std::vector<int> calls(6, 0);
  for (size_t i = 0; i < calls.size(); ++i) {
    requests.push_back(WebRequest::Get(Url("/sleep/0.2?" + std::to_string(i))));
    requests.back().SetTimeout(10);
  }
  // The index is captured by value, as the loop goes on and ends before the callbacks run; the
  // counters are captured by reference and keep their size.
  for (size_t i = 0; i < requests.size(); ++i)
    requests[i].Send([&, i](WebRequest&) { ++calls[i]; });
  // The cap is 2 and five requests were sent ahead of this one, so it has not been started yet.
  requests[5].Abort();  // one that still waits leaves quietly
  ASSERT_TRUE(RunUntilDone(requests));
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(requests[i].result(), WebRequestResult::Success) << i << ": " << requests[i].error();
    EXPECT_EQ(calls[i], 1) << i;
  }
  EXPECT_EQ(calls[5], 0);
  // Asked after the others are done. The reading equals the cap, so the server never had more than
  // two of them at a time.
  WebRequest peak = WebRequest::Get(Url("/_peak"));
  ASSERT_EQ(peak.SetTimeout(5).SendBlocking(), WebRequestResult::Success);
  EXPECT_EQ(peak.text(), "2");
  Engine::Reset();
  EXPECT_EQ(WebRequest::maxOpenTransfers(), 64u);

  // With the default cap, more requests than the process may open files all get through.
  rlimit old{};
  getrlimit(RLIMIT_NOFILE, &old);
  rlimit low = old;
  // 256 descriptors for 400 requests. Only the soft limit is lowered, so the process may raise it
  // again afterwards.
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<WebRequest> many;
  int answered = 0;
  for (int i = 0; i < 400; ++i) {
    many.push_back(WebRequest::Get(Url("/echo?" + std::to_string(i))));
    many.back().SetTimeout(20);
  }
  for (auto& r : many) r.Send([&](WebRequest&) { ++answered; });
  // The outcome is kept and asserted only after the limit is back, since a failed ASSERT returns
  // at once and would leave later tests with the low limit.
  const bool done = RunUntilDone(many, 30);
  setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_TRUE(done);
  EXPECT_EQ(answered, 400);
  for (const auto& r : many)
    EXPECT_EQ(r.result(), WebRequestResult::Success) << r.url() << ": " << r.error();
}

// Both requests are refused without traffic and fall due in the same frame. The reset comes from
// inside the first delivery, so the pass that is running has to notice that the rest of its work
// is gone.
TEST_F(WebRequestTest, EngineResetInACallbackStopsTheOtherDeliveriesOfThatFrame) {
  int first = 0, second = 0;
  WebRequest y = WebRequest::Get("http://192.0.2.1/y");  // refused before any traffic
  WebRequest x = WebRequest::Get("http://192.0.2.1/x");
  x.Send([&](WebRequest&) {
    ++first;
    Engine::Reset();
  });
  y.Send([&](WebRequest&) { ++second; });
  // Three frames, in case the second callback were merely late and not dropped.
  Frames(3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(y.error(), "Request aborted");
  EXPECT_EQ(x.error(), kPlainHttpError) << "the delivered request keeps its outcome";
}

// ---- Bodies that go to a file as they arrive.

TEST_F(WebRequestTest, ADownloadsBodyGoesToItsFileAndOnlyASuccessLeavesIt) {
  struct Case {
    const char* name;
    std::string path;
    uint64_t maxBytes;
    WebRequestResult result;
    std::string body;  // what the file holds after; "<none>" when there is no file
  };
  // 1 << 20 is 1 MiB, more than any of these bodies. The limit is inclusive here too: 4096 bytes
  // pass and 4097 do not, whether the length is announced or the body comes in chunks.
  const std::vector<Case> cases = {
      {"a body with its length", "/bytes/200000", 1 << 20, WebRequestResult::Success,
       std::string(200000, 'x')},
      {"a chunked body", "/bytes/3000?chunked=1", 1 << 20, WebRequestResult::Success,
       std::string(3000, 'x')},
      {"exactly the limit", "/bytes/4096", 4096, WebRequestResult::Success, std::string(4096, 'x')},
      {"over the limit", "/bytes/4097", 4096, WebRequestResult::DataProcessingError, "<none>"},
      {"over the limit, chunked", "/bytes/9000?chunked=1", 4096,
       WebRequestResult::DataProcessingError, "<none>"},
      {"an error status", "/status/404", 1 << 20, WebRequestResult::ProtocolError, "<none>"},
      {"nobody answers in time", "/sleep/5", 1 << 20, WebRequestResult::ConnectionError, "<none>"},
  };
  // The cases share one file name. The row over the limit follows one that left 4096 bytes there
  // and still has to end without a file, so a failed download also does away with what stood there
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebRequest request = WebRequest::Get(Url(c.path));
    // One second is there for the /sleep/5 row.
    request.SetDownloadFile(DownloadFile(), c.maxBytes).SetTimeout(1);
    FinishDownload(request);
    EXPECT_EQ(request.result(), c.result) << request.error();
    EXPECT_TRUE(request.text().empty()) << "the body is not held in memory";
    EXPECT_EQ(engine::ReadFileBytes(DownloadFile()).value_or("<none>"), c.body);
  }

  // A redirect starts the file over: it holds the last hop's body alone.
  WebRequest redirected = WebRequest::Get(Url("/redirect/2"));
  redirected.SetDownloadFile(DownloadFile(), 1 << 20);
  FinishDownload(redirected);
  ASSERT_EQ(redirected.result(), WebRequestResult::Success);
  // Anything kept from the bodies of the two redirects would stand in front of the JSON and make
  // the parse fail.
  EXPECT_EQ(nlohmann::json::parse(engine::ReadFileBytes(DownloadFile()).value())["path"], "/echo");
  EXPECT_EQ(redirected.downloadProgress(), 1.0f);

  // The blocking form writes the same way.
  fs::remove(DownloadFile());
  WebRequest blocking = WebRequest::Get(Url("/bytes/10"));
  blocking.SetDownloadFile(DownloadFile(), 100);
  EXPECT_EQ(blocking.SendBlocking(), WebRequestResult::Success);
  EXPECT_EQ(engine::ReadFileBytes(DownloadFile()).value_or(""), "xxxxxxxxxx");
}

TEST_F(WebRequestTest, ADownloadReplacesWhatStandsAtItsNameAndNeverFollowsIt) {
  const fs::path target = dataDir() / "precious.txt";
  std::ofstream(target) << "keep me";
  // Puts a symbolic link where the download is to go. Opening that name for writing would follow
  // the link and overwrite the other file; the download has to take the link's place instead.
  fs::create_symlink(target, DownloadFile());
  WebRequest request = WebRequest::Get(Url("/bytes/5"));
  request.SetDownloadFile(DownloadFile(), 100);
  FinishDownload(request);
  ASSERT_EQ(request.result(), WebRequestResult::Success);
  EXPECT_FALSE(fs::is_symlink(DownloadFile()));
  EXPECT_EQ(engine::ReadFileBytes(DownloadFile()).value_or(""), "xxxxx");
  EXPECT_EQ(engine::ReadFileBytes(target).value_or(""), "keep me");
}

TEST_F(WebRequestTest, ADownloadFileThatCannotBeWrittenFailsTheRequestAndLeavesNothing) {
  // No folder for the file.
  WebRequest nowhere = WebRequest::Get(Url("/bytes/5"));
  // The parent folder is not created on the caller's behalf; the request fails, and its error
  // names the download as the reason.
  nowhere.SetDownloadFile(dataDir() / "missing" / "file", 100);
  FinishDownload(nowhere);
  EXPECT_EQ(nowhere.result(), WebRequestResult::DataProcessingError);
  EXPECT_NE(nowhere.error().find("Cannot write the download"), std::string::npos)
      << nowhere.error();

  // A disk that fills up: the file-size limit stands in for it.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write beyond the limit fails with an error that the code can handle.
  // By default the signal would end the whole test process.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit low = old;
  // A quarter of the body's 200000 bytes, so the failure comes after part of the file has been
  // written and there is something to remove.
  low.rlim_cur = 50000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  WebRequest full = WebRequest::Get(Url("/bytes/200000"));
  full.SetDownloadFile(DownloadFile(), 1 << 20);
  FinishDownload(full);
  // Put back before the checks, because the limit holds for every file that this process writes.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(full.result(), WebRequestResult::DataProcessingError);
  EXPECT_NE(full.error().find("Cannot write the download"), std::string::npos) << full.error();
  EXPECT_FALSE(fs::exists(DownloadFile()));
}

TEST_F(WebRequestTest, AnAbortedOrDroppedDownloadLeavesNoFile) {
  {
    WebRequest aborted = WebRequest::Get(Url("/sleep/5"));
    aborted.SetDownloadFile(DownloadFile(), 100).Send();
    // The file is looked for straight after Abort, with no frame in between: the removal may not
    // be left to a later dispatch.
    aborted.Abort();
    EXPECT_FALSE(fs::exists(DownloadFile()));
  }
  {
    WebRequest destroyed = WebRequest::Get(Url("/sleep/5"));
    // The request is destroyed at the end of this block while its transfer is still open, and its
    // file has to go with it.
    destroyed.SetDownloadFile(DownloadFile(), 100).Send();
  }
  EXPECT_FALSE(fs::exists(DownloadFile()));
  WebRequest reset = WebRequest::Get(Url("/sleep/5"));
  reset.SetDownloadFile(DownloadFile(), 100).Send();
  // The request object is still alive here, so it is the reset, and not a destructor, that has to
  // remove the file.
  engine::Engine::Reset();
  EXPECT_FALSE(fs::exists(DownloadFile()));
}

}  // namespace
