/*
 * Tests how the game finds a server: a search fetches a list of hosts, sends each candidate a
 * heartbeat and takes the first one that answers as alive. One fake server on three loopback
 * addresses plays both the list service and the candidates, and each test scripts it through
 * Control before the search starts. OneActionGraph runs a single action in the state "Run"; its
 * results are read from graph variables and from the state it moves to. ServerEnvironment assets
 * supply the hosts and ports when no list can be had, so most searches need one registered first.
 * Two tests go on to hand the result to the game client and check the address it ends up with.
 */
#include "online/discovery/discovery_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/content/data_asset.h"
#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "online/client/game_client.h"
#include "online/discovery/server_environment.h"
#include "online/transport/game_http_client.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_server.h"
#include "tests/support/one_action_graph.h"

namespace {
using engine::LogCapture;
using engine::LogLevel;
using porrel::testing::FakeGameServer;
using porrel::testing::OneActionGraph;
using Tovrin::Common::EServerEnvironment;
using Tovrin::Common::GameClient;
using Tovrin::Common::ServerEnvironment;
using Tovrin::Common::Actions::ServerSearch;

// Several loopback addresses let one server on one port stand for several hosts, told apart by the
// host of each request. Keep them in ascending order: one test compares them with a sorted list.
const std::vector<std::string> kHosts = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};

// The variables that the actions write to. The last two serve the test of GetServerEnvironment,
// the others are bound by SearchFields.
const nlohmann::json kSearchVariables = {
    {{"name", "ip"}, {"type", "String"}},          {{"name", "error"}, {"type", "String"}},
    {{"name", "httpPort"}, {"type", "Int"}},       {{"name", "socketPort"}, {"type", "Int"}},
    {{"name", "httpDns"}, {"type", "String"}},     {{"name", "socketDns"}, {"type", "String"}},
    {{"name", "environment"}, {"type", "String"}}, {{"name", "short"}, {"type", "String"}}};

// Only the request address is a plain value here. The other fields are bound to graph variables,
// so a test reads what the search wrote by the variable's name, such as "ip" for serverIP.
nlohmann::json SearchFields(const std::string& requestURL) {
  return {{"requestURL", requestURL},
          {"serverIP", {{"var", "ip"}}},
          {"error", {{"var", "error"}}},
          {"httpPort", {{"var", "httpPort"}}},
          {"socketPort", {{"var", "socketPort"}}},
          {"cloudfrontHttpDNS", {{"var", "httpDns"}}},
          {"cloudfrontSocketDNS", {{"var", "socketDns"}}}};
}
const nlohmann::json kSearchEvents = {{"onSuccess", "Found"}, {"onError", "Failed"}};

class DiscoveryTest : public porrel::testing::EngineTest {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<FakeGameServer>(kHosts); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    EngineTest::SetUp();
    // The server outlives the single test, so its settings and its record of requests are cleared
    // here. Counts such as HeartbeatHosts().size() depend on that.
    server_->Control({{"reset", true}});
  }
  static FakeGameServer& server() { return *server_; }

  // An environment of one entry: the hosts given, on the fake server's port.
  ServerEnvironment* Environment(const std::string& url, EServerEnvironment env = {}) {
    auto* environment = engine::ScriptableObject::CreateInstance<ServerEnvironment>();
    environment->Environment = env;
    // The socket port differs from the HTTP port by one, so a test can tell which of the two ended
    // up in a variable.
    environment->Urls = {{env, url, server().port(), server().port() + 1}};
    return environment;
  }
  // Gives a search that first asks for the server list. A path that the server does not know, such
  // as "/noSuchList", gives a search that gets no list.
  std::unique_ptr<OneActionGraph> ByPing(const std::string& path = "/serverList") {
    return std::make_unique<OneActionGraph>("Tovrin.Common.Action.GetServerIPByPing",
                                            SearchFields(server().baseUrl() + path), kSearchEvents,
                                            kSearchVariables);
  }
  // Until the search has answered, then until its probes are all done.
  static bool Settle(const OneActionGraph& graph) {
    // Waiting for the probes too keeps an answer of one case from arriving during the next. The
    // second wait ends at once when the probe list is empty, as it is after GetServerIPByPing has
    // left its state. Either wait can run out, so callers assert on the result.
    return RunUntil([&] { return graph.state() != "Run"; }, 20) && RunUntil([&] {
             for (const auto& probe : graph.action<ServerSearch>().pingCoroutines)
               if (!probe.isDone()) return false;
             return true;
           });
  }
  // Keeps the order in which the server recorded the heartbeats and keeps duplicates, so the size
  // is the number of probes that arrived.
  static std::vector<std::string> HeartbeatHosts() {
    std::vector<std::string> hosts;
    for (const auto& r : server().Requests())
      if (r["path"] == "/heartbeat") hosts.push_back(r["host"]);
    return hosts;
  }

 private:
  static inline std::unique_ptr<FakeGameServer> server_;
};

TEST(ServerEnvironment, ShortNamesAndTheFirstEntryOfAnEnvironment) {
  EXPECT_EQ(Tovrin::Common::ShortName(EServerEnvironment::Develop), "dev");
  EXPECT_EQ(Tovrin::Common::ShortName(EServerEnvironment::Twin), "twin");
  EXPECT_EQ(Tovrin::Common::ShortName(EServerEnvironment::Production), "prod");
  // A value outside the enumeration falls back to the development name.
  EXPECT_EQ(Tovrin::Common::ShortName(static_cast<EServerEnvironment>(7)), "dev");

  ServerEnvironment e;
  e.Environment = EServerEnvironment::Twin;
  e.Urls = {{EServerEnvironment::Develop, "d", 1, 2},
            {EServerEnvironment::Twin, "h1;h2;", 80, 81},
            {EServerEnvironment::Twin, "h3", 90, 91}};
  // The first flag picks the HTTP or the socket port, the second says whether a port is added at
  // all. The trailing semicolon of "h1;h2;" yields an empty host, which stays in the result as
  // ":80". Entries of the same environment follow each other, each with its own port, and the
  // Develop entry is left out.
  EXPECT_EQ(e.GetIPs(true, true), (std::vector<std::string>{"h1:80", "h2:80", ":80", "h3:90"}));
  EXPECT_EQ(e.GetIPs(false, true), (std::vector<std::string>{"h1:81", "h2:81", ":81", "h3:91"}));
  EXPECT_EQ(e.GetIPs(true, false), (std::vector<std::string>{"h1", "h2", "", "h3"}));
  // Unlike GetIPs, this takes only the first matching entry and does not split its text, so
  // "h1;h2;" and port 80 become "h1;h2;:80".
  EXPECT_EQ(e.GetFullHttpUrl(), "h1;h2;:80");
  EXPECT_EQ(e.GetFullSocketUrl(EServerEnvironment::Develop), "d:2");
  EXPECT_EQ(e.GetHttpPort(EServerEnvironment::Develop), 1);
  // An environment without an entry gives no address, and -1 for either port.
  EXPECT_EQ(e.GetFullHttpUrl(EServerEnvironment::Production), std::nullopt);
  EXPECT_EQ(e.GetHttpPort(EServerEnvironment::Production), -1);
  EXPECT_EQ(e.GetSocketPort(EServerEnvironment::Production), -1);
  EXPECT_EQ(e.Urls[1].ToString(), "Twin");
  EXPECT_EQ(e.GetShortEnvironment(), "twin");
}

TEST(ServerEnvironment, HostsFromOutsideAreHostAndPortOnly) {
  struct Case {
    const char* text;
    bool accepted;
    const char* host;
  };
  // Accepted text is a host with an optional http or https scheme and an optional port. The host
  // comes back in lower case without scheme and port, and an IPv6 address keeps its brackets.
  // Refused are a user name, a path, a query, a fragment, white space, another scheme, and a port
  // that is empty, signed, repeated, zero or above 65535.
  const Case cases[] = {
      {"127.0.0.2", true, "127.0.0.2"},
      {"Game-1.Example.com:8080", true, "game-1.example.com"},
      {"https://game.example.com", true, "game.example.com"},
      {"HTTP://10.0.0.1:80", true, "10.0.0.1"},
      {"[::1]:9000", true, "[::1]"},
      {"", false, ""},
      {"https://", false, ""},
      {"ftp://host", false, ""},
      {"user@host", false, ""},
      {"host/path", false, ""},
      {"host?x=1", false, ""},
      {"host#top", false, ""},
      {"ho st", false, ""},
      {"host\n", false, ""},
      {"host:", false, ""},
      {"host:0", false, ""},
      {"host:65536", false, ""},
      {"host:+80", false, ""},
      {"host:80:80", false, ""},
      {"[::1", false, ""},
      {"[::1]x", false, ""},
      {"[zz]", false, ""},
  };
  for (const Case& c : cases) {
    auto parsed = Tovrin::Common::ParseServerHost(c.text);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.text;
    // A result that should not be empty but is has been reported by the check above; this guard
    // keeps it from being dereferenced.
    if (parsed && c.accepted) {
      EXPECT_EQ(parsed->host, c.host) << c.text;
    }
  }
  EXPECT_EQ(Tovrin::Common::ParseServerHost("h:9014")->port, 9014);
}

TEST_F(DiscoveryTest, TheFirstEnvironmentEnabledIsCurrentUntilItGoes) {
  EXPECT_EQ(ServerEnvironment::Current(), nullptr);
  ServerEnvironment* first = Environment("a");
  ServerEnvironment* second = Environment("b");
  EXPECT_EQ(ServerEnvironment::Current(), first);
  // Disabling an asset that is not the current one must leave the current one in place.
  second->OnDisable();
  EXPECT_EQ(ServerEnvironment::Current(), first) << "a second asset does not replace the first";
  // The second asset is disabled by now, so nothing takes over until it is enabled again.
  first->OnDisable();
  EXPECT_EQ(ServerEnvironment::Current(), nullptr);
  second->OnEnable();
  EXPECT_EQ(ServerEnvironment::Current(), second);

  OneActionGraph graph("Tovrin.Common.Actions.GetServerEnvironment",
                       {{"serverEnvironment", {{"var", "environment"}}},
                        {"shortServerEnvironment", {{"var", "short"}}}},
                       nlohmann::json::object(), kSearchVariables);
  // Set after the graph is built and before the first frame: the action has to read the asset when
  // it runs, not when it is created.
  second->Environment = EServerEnvironment::Production;
  Frames(1);
  EXPECT_EQ(graph.String("environment"), "Production");
  EXPECT_EQ(graph.String("short"), "prod");
}

// A 400 counts as a live server just as a 200 does, while 404, 500, a refused connection and
// silence count as failures. Error texts are compared by their beginning only: rfind(text, 0)
// gives 0 just when the string starts with that text.
TEST_F(DiscoveryTest, ProbeOutcomes) {
  struct Case {
    nlohmann::json answer;
    bool alive;
    std::string error;
  };
  // The stalled probe goes last: it waits out the whole time-out.
  const std::vector<Case> cases = {
      {200, true, ""},
      {400, true, ""},
      {404, false, "HTTP/1.1 404 NOT FOUND"},
      {500, false, "HTTP/1.1 500 INTERNAL SERVER ERROR"},
      {"refuse", false, "Failed to connect"},
      {"stall", false, "Request timeout"},
  };
  // The hosts come from the list, so this one is not probed. The asset is needed all the same,
  // because a search without a registered environment fails at once.
  Environment("unused");
  for (const Case& c : cases) {
    server().Control(
        {{"heartbeats", {{"127.0.0.2", c.answer}}}, {"serverList", {{"ips", {"127.0.0.2"}}}}});
    // Built after Control so that the first request already meets the settings of this case.
    auto graph = ByPing();
    LogCapture log;
    ASSERT_TRUE(Settle(*graph)) << c.answer;
    EXPECT_EQ(graph->state(), c.alive ? "Found" : "Failed") << c.answer;
    // A failed search leaves the variable empty, whereas the port below is written in either case.
    EXPECT_EQ(graph->String("ip"), c.alive ? "127.0.0.2" : "") << c.answer;
    EXPECT_EQ(graph->Int("httpPort"), server().port());
    if (!c.alive) {
      EXPECT_EQ(graph->String("error").rfind(c.error, 0), 0u) << c.answer << graph->String("error");
      EXPECT_EQ(log.Count("Failed to reach any server url"), 1u);
    }
  }
}

// The probes are held at the server until the test releases them, so the order of the answers
// is the test's, whatever the machine's load.
TEST_F(DiscoveryTest, TheFirstLiveAnswerWinsOnce) {
  Environment("unused");
  const nlohmann::json held = {{"status", 200}, {"hold", true}};
  server().Control({{"heartbeats", {{"127.0.0.2", held}, {"127.0.0.3", held}, {"127.0.0.4", held}}},
                    {"serverList", {{"ips", kHosts}, {"socketPort", 7}}}});
  auto graph = ByPing();
  // No probe waits for the answer of another: all three arrive while the server still holds every
  // reply.
  ASSERT_TRUE(RunUntil([] { return HeartbeatHosts().size() == kHosts.size(); }))
      << "one probe each, all at once";
  auto hosts = HeartbeatHosts();
  // The probes go out together, so the order in which they arrive is not fixed.
  std::sort(hosts.begin(), hosts.end());
  EXPECT_EQ(hosts, kHosts);
  EXPECT_EQ(graph->state(), "Run");

  // Releasing the second host of the list shows that the first to answer wins, not the first to be
  // listed.
  server().Control({{"release", {"127.0.0.3"}}});
  ASSERT_TRUE(RunUntil([&] { return graph->state() != "Run"; }));
  EXPECT_EQ(graph->state(), "Found");
  EXPECT_EQ(graph->String("ip"), "127.0.0.3");
  EXPECT_EQ(graph->Int("socketPort"), 7);
  EXPECT_EQ(graph->action<ServerSearch>().allIPs, kHosts);

  // The answers after the win change nothing.
  server().Control({{"release", {"127.0.0.2", "127.0.0.4"}}});
  ASSERT_TRUE(Settle(*graph));
  // A few frames more, so that a late answer which still had an effect would show it.
  Frames(2);
  EXPECT_EQ(graph->state(), "Found");
  EXPECT_EQ(graph->String("ip"), "127.0.0.3");
  EXPECT_EQ(graph->action<ServerSearch>().urlsFailed, 0);
  EXPECT_EQ(HeartbeatHosts().size(), kHosts.size()) << "no probe again";

  // The list is asked for before any heartbeat goes out, so it is the first request on record. The
  // query carries the short name of the asset's environment, here the default one.
  const nlohmann::json request = server().Requests()[0];
  EXPECT_EQ(request["path"], "/serverList");
  EXPECT_EQ(request["query"], "byip=true&environment=dev");
}

TEST_F(DiscoveryTest, EveryCandidateFailingIsOneErrorAfterTheLast) {
  Environment("unused");
  server().Control({{"heartbeats",
                     {{"127.0.0.2", 404},
                      {"127.0.0.3", "refuse"},
                      {"127.0.0.4", {{"status", 500}, {"hold", true}}}}},
                    {"serverList", {{"ips", kHosts}}}});
  LogCapture log;
  auto graph = ByPing();
  // The held probe fails last, once the other two have.
  ASSERT_TRUE(RunUntil([&] { return graph->action<ServerSearch>().urlsFailed == 2; }));
  // Two of three candidates have failed, and neither the state nor the log shows it yet. The
  // search gives up only when the count of failures reaches the number of candidates.
  EXPECT_EQ(graph->state(), "Run");
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  server().Control({{"release", {"127.0.0.4"}}});
  ASSERT_TRUE(Settle(*graph));
  EXPECT_EQ(graph->state(), "Failed");
  EXPECT_EQ(graph->action<ServerSearch>().urlsFailed, 3);
  EXPECT_EQ(log.Count("Failed to reach any server url, please check network connection! Error: "
                      "500 HTTP/1.1 500"),
            1u)
      << "the last failure's code and text";
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);

  // A new search counts its own failures only.
  server().Control(
      {{"heartbeats", {{"127.0.0.2", 404}, {"127.0.0.3", "refuse"}, {"127.0.0.4", 404}}}});
  // Entering the state again must set the count back: it ends at 3 once more, not at 6. The log
  // capture is still the first one, so its errors add up to 2.
  graph->fsm().Event("RETRY");
  EXPECT_EQ(graph->state(), "Run");
  ASSERT_TRUE(Settle(*graph));
  EXPECT_EQ(graph->state(), "Failed");
  EXPECT_EQ(graph->action<ServerSearch>().urlsFailed, 3);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST_F(DiscoveryTest, AHttpDnsIsTheOnlyCandidateAndReachesTheGameClient) {
  Environment("unused");
  auto* client = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
  // The name carries its port, because the search and the client both use a DNS name as it stands.
  const std::string dns = "127.0.0.4:" + std::to_string(server().port());
  server().Control({{"serverList", {{"ips", kHosts}, {"httpDns", dns}, {"socketDns", "s"}}}});
  auto graph = ByPing();
  ASSERT_TRUE(Settle(*graph));
  EXPECT_EQ(graph->state(), "Found");
  EXPECT_EQ(graph->String("ip"), dns);
  // With an httpDns in the reply the three listed hosts are not probed at all.
  EXPECT_EQ(HeartbeatHosts(), (std::vector<std::string>{"127.0.0.4"}));
  EXPECT_EQ(server().Requests().back()["path"], "/heartbeat") << "no port added to the name";
  EXPECT_EQ(graph->String("httpDns"), dns);
  EXPECT_EQ(graph->String("socketDns"), "s");

  // The second half passes the results on to the game client. The ip and httpDns hold the same
  // text, and httpPort is given as well, yet the client's address must be the name alone without a
  // second port.
  OneActionGraph hand("Tovrin.Common.Actions.SetHttpClientIP",
                      {{"serverIP", graph->String("ip")},
                       {"httpPort", graph->Int("httpPort")},
                       {"socketPort", graph->Int("socketPort")},
                       {"httpDNS", graph->String("httpDns")},
                       {"socketDNS", graph->String("socketDns")}},
                      nlohmann::json::object());
  Frames(1);
  ASSERT_TRUE(client->HTTPClient);
  EXPECT_EQ(client->HTTPClient->url, dns);
  EXPECT_EQ(client->ConnectedSocketDNS, "s");
}

// A listed host that names its own port is probed on it and wins without it: the game client
// adds the port once (not "host:own:listed").
TEST_F(DiscoveryTest, AHostWithItsOwnPortIsReachedOnItAndHandedOnWithItOnce) {
  Environment("unused");
  auto* client = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
  const std::string own = "127.0.0.2:" + std::to_string(server().port());
  // Nothing listens on the list's port 1: only the host with its own port can answer.
  server().Control({{"serverList", {{"ips", {"127.0.0.3", own}}, {"httpPort", 1}}}});
  auto graph = ByPing();
  ASSERT_TRUE(Settle(*graph));
  EXPECT_EQ(graph->state(), "Found");
  EXPECT_EQ(graph->String("ip"), "127.0.0.2");
  EXPECT_EQ(graph->Int("httpPort"), server().port());
  // The other host was tried on port 1, where no request can reach the fake server, so only one
  // heartbeat is on record.
  EXPECT_EQ(HeartbeatHosts(), (std::vector<std::string>{"127.0.0.2"}));

  OneActionGraph hand("Tovrin.Common.Actions.SetHttpClientIP",
                      {{"serverIP", graph->String("ip")},
                       {"httpPort", graph->Int("httpPort")},
                       {"socketPort", graph->Int("socketPort")},
                       {"httpDNS", ""},
                       {"socketDNS", ""}},
                      nlohmann::json::object());
  Frames(1);
  ASSERT_TRUE(client->HTTPClient);
  // The client joins the host and httpPort, which gives back exactly the text that was listed.
  EXPECT_EQ(client->HTTPClient->url, own);
}

TEST_F(DiscoveryTest, WithoutAListTheEnvironmentsHostsAreProbedOnItsHttpPort) {
  Environment("127.0.0.3;127.0.0.4");
  server().Control({{"heartbeats", {{"127.0.0.3", 404}}}});
  // The fetch of the list fails, so the search falls back to the environment's text, split at the
  // semicolon. The first host answers 404 and the second wins; both ports come from the
  // environment's entry.
  auto graph = ByPing("/noSuchList");
  ASSERT_TRUE(Settle(*graph));
  EXPECT_EQ(graph->state(), "Found");
  EXPECT_EQ(graph->String("ip"), "127.0.0.4");
  EXPECT_EQ(graph->Int("httpPort"), server().port());
  EXPECT_EQ(graph->Int("socketPort"), server().port() + 1);
}

TEST_F(DiscoveryTest, ListRepliesThatNameNoUsableServer) {
  Environment("unused");
  struct Case {
    nlohmann::json control;
    std::string error;  // prefix
    std::string state;
  };
  // The same host forty times: duplicates are not merged, each is probed, and the number of probes
  // stops at kMaxCandidates.
  std::vector<nlohmann::json> many(40, "127.0.0.2");
  // A reply that is broken, empty or full of unusable hosts is an error of its own. It does not
  // lead to the environment's hosts, as a failed fetch does. A single odd entry, such as the one
  // with a trailing space, does not keep the rest of the list from giving a server.
  const std::vector<Case> cases = {
      {{{"garbage", 1}, {"faultPath", "/serverList"}}, "Invalid server list", "Failed"},
      {{{"serverList", {{"ips", nlohmann::json::array()}}}}, "No server to probe", "Failed"},
      {{{"serverList", {{"ips", {"user@127.0.0.2", "127.0.0.2/x"}}}}},
       "Invalid server host",
       "Failed"},
      {{{"serverList", {{"ips", {"127.0.0.2 ", "127.0.0.3"}}}}}, "", "Found"},
      {{{"serverList", {{"ips", many}}}, {"heartbeats", {{"127.0.0.2", 404}}}},
       "HTTP/1.1 404",
       "Failed"},
  };
  for (const Case& c : cases) {
    // The reset clears what the case before has set, and the record of requests too, so that the
    // count after the loop covers the last case alone.
    server().Control({{"reset", true}});
    server().Control(c.control);
    auto graph = ByPing();
    ASSERT_TRUE(Settle(*graph)) << c.control;
    EXPECT_EQ(graph->state(), c.state) << c.control;
    // The case that succeeds has an empty prefix, which matches any text, so only its state is
    // really checked.
    EXPECT_EQ(graph->String("error").rfind(c.error, 0), 0u) << c.control << graph->String("error");
  }
  EXPECT_EQ(HeartbeatHosts().size(), ServerSearch::kMaxCandidates);
}

TEST_F(DiscoveryTest, GetServerIPProbesTheEnvironmentsHosts) {
  Environment("127.0.0.2;127.0.0.3", EServerEnvironment::Twin);
  server().Control({{"heartbeats", {{"127.0.0.2", 500}}}});
  auto fields = SearchFields("");
  // The environment is given by its name and must match the entry registered above, whose hosts
  // are then probed without a list.
  fields["serverEnvironment"] = "Twin";
  LogCapture log;
  OneActionGraph graph("Tovrin.Common.Actions.GetServerIP", fields, kSearchEvents,
                       kSearchVariables);
  ASSERT_TRUE(Settle(graph));
  EXPECT_EQ(graph.state(), "Found");
  EXPECT_EQ(graph.String("ip"), "127.0.0.3");
  EXPECT_EQ(graph.Int("httpPort"), server().port());
  EXPECT_TRUE(log.Contains("========SERVER EN IS Twin"));
  EXPECT_TRUE(log.Contains("========== ping : 127.0.0.3:" + std::to_string(server().port()) +
                           "/heartbeat"));
  // After the search the host it found is among those that plain HTTP requests may go to.
  EXPECT_TRUE(engine::WebRequest::IsPlainHttpHostAllowed("127.0.0.3"));
}

TEST_F(DiscoveryTest, AnswersAfterTheStateWasLeftAreDropped) {
  Environment("127.0.0.2");
  server().Control({{"heartbeats", {{"127.0.0.2", {{"status", 404}, {"hold", true}}}}},
                    {"serverList", {{"ips", {"127.0.0.2"}}}}});
  LogCapture log;
  // GetServerIP's probes run on after its state is left; their answers change nothing.
  OneActionGraph direct("Tovrin.Common.Actions.GetServerIP", SearchFields(""), kSearchEvents,
                        kSearchVariables);
  // No list has to be fetched, so one frame is enough to start the only probe.
  Frames(1);
  ASSERT_EQ(direct.action<ServerSearch>().pingCoroutines.size(), 1u);
  // The state is left by hand while the server still holds the answer. Had the state still been
  // active, the 404 released below would have counted as a failure and set the error.
  direct.fsm().Event("Found");
  server().Control({{"release", {"127.0.0.2"}}});
  ASSERT_TRUE(RunUntil([&] { return direct.action<ServerSearch>().pingCoroutines[0].isDone(); }));
  Frames(2);
  EXPECT_EQ(direct.action<ServerSearch>().urlsFailed, 0);
  EXPECT_EQ(direct.String("error"), "");

  // GetServerIPByPing stops its probes when its state is left.
  server().Control({{"heartbeats", {{"127.0.0.2", {{"status", 404}, {"hold", true}}}}}});
  auto graph = ByPing();
  // Here the probes start only after the list has been answered, so the test has to wait for them.
  ASSERT_TRUE(RunUntil([&] { return !graph->action<ServerSearch>().pingCoroutines.empty(); }));
  graph->fsm().Event("Found");
  // Checked without a frame in between: the event itself must clear the probes as the state is
  // left. The held answer is then never released.
  EXPECT_TRUE(graph->action<ServerSearch>().pingCoroutines.empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DiscoveryTest, WithoutAnEnvironmentASearchFailsAtOnce) {
  auto graph = ByPing();
  // Nothing is sent, so there is no answer to wait for and two frames will do.
  Frames(2);
  EXPECT_EQ(graph->state(), "Failed");
  EXPECT_EQ(graph->String("error"), "No server environment is registered");
}

TEST_F(DiscoveryTest, AStartWithoutAnAddressTakesTheEnvironments) {
  Environment("game.example.com");
  auto* client = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
  // With an empty address the client takes the host and the HTTP port of the current environment.
  client->StartHTTPClient("");
  ASSERT_TRUE(client->HTTPClient);
  EXPECT_EQ(client->HTTPClient->url, "game.example.com:" + std::to_string(server().port()));
  EXPECT_TRUE(engine::WebRequest::IsPlainHttpHostAllowed("game.example.com"));
  // The permission is for the exact host: allowing a name does not allow its parent domain.
  EXPECT_FALSE(engine::WebRequest::IsPlainHttpHostAllowed("example.com"));
}

}  // namespace
