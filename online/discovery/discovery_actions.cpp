#include "online/discovery/discovery_actions.h"

#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "foundation/codec/json_util.h"
#include "online/client/game_client.h"
#include "online/discovery/server_environment.h"

namespace Tovrin::Common::Actions {
namespace {

const char kNoEnvironment[] = "No server environment is registered";

}  // namespace

ENGINE_REGISTER_ACTION(GetServerEnvironment, "Tovrin.Common.Actions.GetServerEnvironment");
ENGINE_REGISTER_ACTION(GetServerIP, "Tovrin.Common.Actions.GetServerIP");
ENGINE_REGISTER_ACTION(SetHttpClientIP, "Tovrin.Common.Actions.SetHttpClientIP");
ENGINE_REGISTER_ACTION(Action::GetServerIPByPing, "Tovrin.Common.Action.GetServerIPByPing");

void GetServerEnvironment::Reset() { serverEnvironment = engine::FsmString::None(); }

void GetServerEnvironment::OnEnter() {
  Finish();
  // Cleared first, so that a missing environment gives an empty name and not the one from an
  // earlier entry.
  serverEnvironment.SetValue("");
  if (const ServerEnvironment* environment = ServerEnvironment::Current()) {
    serverEnvironment.SetValue(EnvironmentName(environment->Environment));
    shortServerEnvironment.SetValue(std::string(environment->GetShortEnvironment()));
  }
}

void ServerSearch::Reset() {
  onSuccess = nullptr;
  onError = nullptr;
}

// Must run before each search: a leftover count or found_ flag would make CountFailure or
// OnProbeAnswer misjudge the new candidates.
void ServerSearch::BeginSearch() {
  pingCoroutines.clear();  // aborts them: an aborted probe never answers
  allIPs.clear();
  urlsFailed = 0;
  found_ = false;
}

void ServerSearch::ProbeAll(std::vector<std::string> candidates, int32_t port) {
  if (candidates.size() > kMaxCandidates) {
    LogWarning("The server list names " + std::to_string(candidates.size()) +
               " servers; the first " + std::to_string(kMaxCandidates) + " are probed");
    candidates.resize(kMaxCandidates);
  }
  // With no candidates no probe would ever answer, so neither event would be sent.
  if (candidates.empty()) {
    FailSearch("No server to probe");
    return;
  }
  // Stored before the first probe, because CountFailure compares its count with allIPs.size() and
  // a malformed host fails at once, inside the loop. The loop runs over a copy, so a change to
  // allIPs on the way cannot upset it.
  allIPs = std::move(candidates);
  for (const std::string& host : std::vector<std::string>(allIPs)) GetServerByPing(host, port);
}

void ServerSearch::GetServerByPing(const std::string& host, int32_t port) {
  const std::optional<ServerHost> parsed = ParseServerHost(host);
  if (!parsed || !AllowGameServerHost(host)) {
    LogWarning("A server host that is not host[:port] was not probed");
    CountFailure(0, "Invalid server host");
    return;
  }
  // A candidate that names its own port is reached on it, and wins without it (the port goes
  // to httpPort), so that the game client does not add a second one. A name probed without a
  // port (a DNS name) stays as it is.
  Candidate candidate{host, std::nullopt};
  std::string address = host;
  if (port != -1 && parsed->port) {
    candidate.host = host.substr(0, host.rfind(':'));
    candidate.ownPort = *parsed->port;
  } else if (port != -1) {
    address += ":" + std::to_string(port);
  }
  address += "/heartbeat";
  if (logPings_) LogInfo("========== ping : " + address);
  engine::WebRequest& probe = pingCoroutines.emplace_back(engine::WebRequest::Head(address));
  probe.SetTimeout(kTimeoutSeconds);
  probe.Send(
      Guard([this, candidate](engine::WebRequest& answer) { OnProbeAnswer(candidate, answer); }));
}

void ServerSearch::OnProbeAnswer(const Candidate& candidate, const engine::WebRequest& probe) {
  const engine::WebRequestResult result = probe.result();
  // A server that refuses the probe's form with 400 is up.
  const bool alive = (result != engine::WebRequestResult::ConnectionError &&
                      result != engine::WebRequestResult::ProtocolError) ||
                     probe.responseCode() == 400;
  if (!alive) {
    CountFailure(probe.responseCode(), probe.error());
    return;
  }
  if (found_) return;
  found_ = true;
  serverIP.SetValue(candidate.host);
  if (candidate.ownPort) httpPort.SetValue(*candidate.ownPort);
  SendEvent(onSuccess);
}

void ServerSearch::CountFailure(long responseCode, const std::string& text) {
  ++urlsFailed;
  // With three candidates, failures 1 and 2 return here and the third reports, with the text of
  // that last failure. Once a server is found, failures are only counted.
  if (found_ || static_cast<size_t>(urlsFailed) < allIPs.size()) return;
  LogError("Failed to reach any server url, please check network connection! Error: " +
           std::to_string(responseCode) + " " + text);
  error.SetValue(text);
  SendEvent(onError);
}

void ServerSearch::FailSearch(const std::string& text) {
  LogError(text);
  error.SetValue(text);
  SendEvent(onError);
}

void GetServerIP::OnEnter() {
  Finish();
  BeginSearch();
  LogInfo("========SERVER EN IS " + serverEnvironment.Value());
  const ServerEnvironment* environment = ServerEnvironment::Current();
  if (!environment) {
    FailSearch(kNoEnvironment);
    return;
  }
  // The ports are set before probing, so they are in place when onSuccess is sent.
  httpPort.SetValue(environment->GetHttpPort());
  socketPort.SetValue(environment->GetSocketPort());
  ProbeAll(environment->GetIPs(true, false), httpPort.Value());
}

void SetHttpClientIP::OnEnter() {
  Finish();
  GameClient* client = GameClient::Current.get();
  if (!client) {
    LogWarning("No game client to hand the server to");
    return;
  }
  client->SetServerVariables(serverIP.Value(), httpPort.Value(), socketPort.Value(),
                             httpDNS.Value(), socketDNS.Value());
}

}  // namespace Tovrin::Common::Actions

namespace Tovrin::Common::Action {

void GetServerIPByPing::OnEnter() {
  Finish();
  BeginSearch();
  const ServerEnvironment* environment = ServerEnvironment::Current();
  if (!environment) {
    FailSearch(Actions::kNoEnvironment);
    return;
  }
  const std::string shortName(environment->GetShortEnvironment());
  const std::string address = requestURL.Value() + "?byip=true" + "&environment=" + shortName;
  LogInfo("======== Retrieving all " + shortName + " server ips from " + address);
  listRequest_ = engine::WebRequest::Get(address);
  listRequest_->SetTimeout(kTimeoutSeconds);
  listRequest_->Send(Guard([this](engine::WebRequest& list) { OnServerList(list); }));
}

// Leaving the state drops the probes still running, so none of them can send an event to a later
// state.
void GetServerIPByPing::OnExit() { pingCoroutines.clear(); }

void GetServerIPByPing::OnServerList(const engine::WebRequest& list) {
  if (list.result() != engine::WebRequestResult::Success) {
    // Only a failed request falls back to the environment; a list that arrives but cannot be
    // parsed ends the search with an error.
    ProbeEnvironmentHosts();
    return;
  }
  std::shared_ptr<ServerIPDetails> details;
  try {
    details = Tovrin::JsonUtil::FromJson<ServerIPDetails>(list.text());
  } catch (const std::exception& e) {
    FailSearch(std::string("Invalid server list: ") + e.what());
    return;
  }
  if (!details) {
    FailSearch("Invalid server list: null");
    return;
  }
  LogInfo(Tovrin::JsonUtil::ToJson(*details));
  socketPort.SetValue(details->socketPort);
  httpPort.SetValue(details->httpPort);
  cloudfrontHttpDNS.SetValue(details->httpDns);
  cloudfrontSocketDNS.SetValue(details->socketDns);
  // A DNS name replaces the whole IP list: it is the only candidate and is probed without a port.
  if (details->httpDns.empty())
    ProbeAll(details->ips, details->httpPort);
  else
    ProbeAll({details->httpDns}, -1);
}

// Without a list, the environment's own hosts on its HTTP port; the ports then are the
// environment's, so that the winner's address is complete.
void GetServerIPByPing::ProbeEnvironmentHosts() {
  const ServerEnvironment* environment = ServerEnvironment::Current();
  if (!environment) {
    FailSearch(Actions::kNoEnvironment);
    return;
  }
  httpPort.SetValue(environment->GetHttpPort());
  socketPort.SetValue(environment->GetSocketPort());
  ProbeAll(environment->GetIPs(true, false), httpPort.Value());
}

}  // namespace Tovrin::Common::Action
