#pragma once

// Which game server the installed application talks to: the designers list server addresses
// and ports per environment in a data asset, and name the environment of the build.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/data_asset.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace Tovrin::Common {

enum class EServerEnvironment : int32_t { Develop = 0, Twin = 1, Production = 2 };

// "dev", "twin" or "prod"; any value other than Twin and Production gives "dev".
std::string_view ShortName(EServerEnvironment environment);
// "Develop", "Twin" or "Production" (the number for any other value).
std::string EnvironmentName(EServerEnvironment environment);

// A game-server host as a server list or the designers give it: host[:port] with an optional
// http or https scheme, nothing else (no user info, path, query, fragment, white space or
// control characters).
struct ServerHost {
  std::string scheme;  // "", "http" or "https", lower case
  std::string host;    // a name, an IPv4 address or a bracketed IPv6 address
  std::optional<int> port;
};
std::optional<ServerHost> ParseServerHost(std::string_view text);
// Game servers reached by address speak plain HTTP: allows it for the host of `text` (as
// ParseServerHost reads it) unless it asks for https. False for text that is no server host.
bool AllowGameServerHost(std::string_view text);

}  // namespace Tovrin::Common

template <>
struct engine::EnumNames<Tovrin::Common::EServerEnvironment> {
  static std::span<const engine::EnumEntry> Get();
};

namespace Tovrin::Common {

class ServerEnvironment : public engine::ScriptableObject {
 public:
  struct ServerUrl {
    EServerEnvironment Environment = EServerEnvironment::Develop;
    // One host, or several joined by ";", without ports.
    std::string Url;
    int32_t HttpPort = 0;
    int32_t SocketPort = 0;

    std::string FullHttpUrl() const { return Url + ":" + std::to_string(HttpPort); }
    std::string FullSocketUrl() const { return Url + ":" + std::to_string(SocketPort); }
    std::string ToString() const { return EnvironmentName(Environment); }

    template <class V>
    void VisitFields(V& v) {
      v("Environment", Environment);
      v("Url", Url);
      v("HttpPort", HttpPort);
      v("SocketPort", SocketPort);
    }
  };

  // The registered asset: the first one enabled while none is live.
  static ServerEnvironment* Current();

  EServerEnvironment Environment = EServerEnvironment::Develop;
  std::vector<ServerUrl> Urls;

  // Each looks at the first entry of the environment (the asset's own without an argument).
  std::optional<std::string> GetFullHttpUrl(std::optional<EServerEnvironment> env = {}) const;
  std::optional<std::string> GetFullSocketUrl(std::optional<EServerEnvironment> env = {}) const;
  // -1 when no entry has the environment.
  int32_t GetHttpPort(std::optional<EServerEnvironment> env = {}) const;
  int32_t GetSocketPort(std::optional<EServerEnvironment> env = {}) const;
  // Every host of every entry of the asset's environment, in list order (the parts of `Url`
  // between ";", empty ones included), each with ":" and the HTTP or socket port when asked.
  std::vector<std::string> GetIPs(bool isHttp, bool includePort) const;
  std::string_view GetShortEnvironment() const { return ShortName(Environment); }

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void VisitFields(V& v) {
    v("Environment", Environment);
    v("Urls", Urls);
  }

 private:
  const ServerUrl* Entry(std::optional<EServerEnvironment> env) const;
};

}  // namespace Tovrin::Common
