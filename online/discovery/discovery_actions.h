#pragma once

// Flow-graph actions of the start-up flow that find the game server: the environment of the
// build, a search among the live servers by parallel probes, and the hand-over of the winner
// to the game client. Each finishes on entering its state; the searches send their events
// later, from the answers of their requests, and only while their state is still active.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/flow/action.h"
#include "engine/flow/variables.h"
#include "engine/net/web_request.h"
#include "engine/serial/type_info.h"

namespace Tovrin::Common::Actions {

// The reply of the server-list endpoint.
struct ServerIPDetails {
  std::vector<std::string> ips;  // candidate hosts, without port
  int32_t httpPort = 0;
  int32_t socketPort = 0;
  std::string httpDns;  // when set, the only candidate
  std::string socketDns;

  static void Describe(engine::serial::TypeBuilder<ServerIPDetails>& d) {
    d.Name("Tovrin.Common.Actions.ServerIPDetails")
        .Field("ips", &ServerIPDetails::ips)
        .Field("httpPort", &ServerIPDetails::httpPort)
        .Field("socketPort", &ServerIPDetails::socketPort)
        .Field("httpDns", &ServerIPDetails::httpDns)
        .Field("socketDns", &ServerIPDetails::socketDns);
  }
};

class GetServerEnvironment : public engine::FsmStateAction {
 public:
  engine::FsmString serverEnvironment;
  engine::FsmString shortServerEnvironment;

  ENGINE_FIELDS(serverEnvironment, shortServerEnvironment);
  void Reset() override;
  void OnEnter() override;
};

// What the two searches share: their outputs and the probes. The first live answer of a
// search wins; once every candidate has failed, the search reports the last error.
class ServerSearch : public engine::FsmStateAction {
 public:
  static constexpr int kTimeoutSeconds = 5;
  // A server list may name more hosts; the rest are not probed.
  static constexpr size_t kMaxCandidates = 32;

  engine::FsmString requestURL;
  engine::FsmEvent* onSuccess = nullptr;
  engine::FsmEvent* onError = nullptr;
  engine::FsmString error;
  engine::FsmString serverIP;  // the winning host as listed, without port
  engine::FsmInt httpPort;
  engine::FsmInt socketPort;
  engine::FsmString cloudfrontHttpDNS;
  engine::FsmString cloudfrontSocketDNS;
  std::vector<std::string> allIPs;  // the candidates of this search
  int32_t urlsFailed = 0;           // failed probes of this search
  // The probes of this search; each is one HEAD request on the frame loop.
  std::vector<engine::WebRequest> pingCoroutines;

  void Reset() override;

 protected:
  // The fields that follow each search's own, in their order.
  template <class V>
  void VisitResults(V& v) {
    v("onSuccess", onSuccess);
    v("onError", onError);
    v("error", error);
    v("serverIP", serverIP);
    v("httpPort", httpPort);
    v("socketPort", socketPort);
    v("cloudfrontHttpDNS", cloudfrontHttpDNS);
    v("cloudfrontSocketDNS", cloudfrontSocketDNS);
  }
  // Drops the probes and counts of an earlier search.
  void BeginSearch();
  // One probe per candidate, started at once in list order; a port of -1 adds none.
  void ProbeAll(std::vector<std::string> candidates, int32_t port);
  // Ends the search with an error that is not a probe's (no candidates, no environment).
  void FailSearch(const std::string& text);
  // Logged before each probe by GetServerIP.
  bool logPings_ = false;

 private:
  struct Candidate {
    std::string host;            // as the winner is handed on: without a port
    std::optional<int> ownPort;  // the port the listed host named, if it named one
  };
  void GetServerByPing(const std::string& host, int32_t port);
  void OnProbeAnswer(const Candidate& candidate, const engine::WebRequest& probe);
  void CountFailure(long responseCode, const std::string& text);

  bool found_ = false;
};

}  // namespace Tovrin::Common::Actions

namespace Tovrin::Common::Action {

// Asks the server-list endpoint for the live servers of the environment and probes them all;
// without a list, probes the environment's own hosts.
class GetServerIPByPing : public Actions::ServerSearch {
 public:
  using ServerIPDetails = Actions::ServerIPDetails;

  engine::FsmArray fallbackIPs;  // not read

  template <class V>
  void VisitFields(V& v) {
    v("requestURL", requestURL);
    v("fallbackIPs", fallbackIPs);
    VisitResults(v);
  }
  void OnEnter() override;
  // Stops the probes still running; a late answer of the list is dropped by its guard.
  void OnExit() override;

 private:
  void OnServerList(const engine::WebRequest& list);
  void ProbeEnvironmentHosts();
  std::optional<engine::WebRequest> listRequest_;
};

}  // namespace Tovrin::Common::Action

namespace Tovrin::Common::Actions {

// Probes the hosts that the environment lists for itself.
class GetServerIP : public ServerSearch {
 public:
  engine::FsmString serverEnvironment;  // written to the log

  GetServerIP() { logPings_ = true; }

  template <class V>
  void VisitFields(V& v) {
    v("requestURL", requestURL);
    v("serverEnvironment", serverEnvironment);
    VisitResults(v);
  }
  void OnEnter() override;
};

// Hands the chosen server to the game client, which starts its HTTP client for it.
class SetHttpClientIP : public engine::FsmStateAction {
 public:
  engine::FsmString serverIP;
  engine::FsmInt httpPort;
  engine::FsmInt socketPort;
  engine::FsmString httpDNS;
  engine::FsmString socketDNS;

  ENGINE_FIELDS(serverIP, httpPort, socketPort, httpDNS, socketDNS);
  void OnEnter() override;
};

}  // namespace Tovrin::Common::Actions
