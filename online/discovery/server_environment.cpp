/*
 * Keeps one enabled asset registered as the current source of server addresses and answers lookups
 * of hosts and ports from its list. The single lookups go through Entry, which settles on the
 * first entry of an environment, while GetIPs walks the whole list and splits joined hosts. Apart
 * from the asset, the file reads host text into scheme, host and port, and AllowGameServerHost
 * uses that reading to decide whether plain HTTP is opened for a host. The registration is shared
 * static state, which OnEnable, OnDisable and the static reset change.
 */
#include "online/discovery/server_environment.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/engine.h"
#include "engine/net/web_request.h"

namespace Tovrin::Common {
namespace {

// The static sits inside the function so that it exists at the first call, even one made while the
// statics of other files are still being built.
engine::Ref<ServerEnvironment>& Registered() {
  static engine::Ref<ServerEnvironment> registered;
  return registered;
}
void ResetRegistered() { Registered() = {}; }
ENGINE_STATIC_RESET(ResetRegistered);

// The parameter is unsigned because std::isalnum and std::isxdigit are undefined for negative
// values, which a plain char above 127 can have.
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; }
bool IsAddressChar(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ENGINE_REGISTER_DATA_ASSET(ServerEnvironment, "Tovrin.Common.ServerEnvironment");

std::string_view ShortName(EServerEnvironment environment) {
  switch (environment) {
    case EServerEnvironment::Twin:
      return "twin";
    case EServerEnvironment::Production:
      return "prod";
    default:
      return "dev";
  }
}

std::string EnvironmentName(EServerEnvironment environment) {
  for (const engine::EnumEntry& e : engine::EnumNames<EServerEnvironment>::Get())
    if (e.value == static_cast<int64_t>(environment)) return std::string(e.name);
  return std::to_string(static_cast<int32_t>(environment));
}

std::optional<ServerHost> ParseServerHost(std::string_view text) {
  ServerHost out;
  if (const size_t colon = text.find("://"); colon != std::string_view::npos) {
    out.scheme = Lower(text.substr(0, colon));
    if (out.scheme != "http" && out.scheme != "https") return std::nullopt;
    text.remove_prefix(colon + 3);
  }
  std::string_view host = text, port;
  // Brackets are handled first because an IPv6 address contains colons, at which the other branch
  // would cut it. A `close` of 1 means "[]", an empty address.
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    host = text.substr(0, close + 1);
    if (!std::all_of(host.begin() + 1, host.end() - 1,
                     [](unsigned char c) { return IsAddressChar(c); }))
      return std::nullopt;
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return std::nullopt;
      port = text.substr(close + 2);
      // A colon with nothing after it is refused here, because further down an empty `port` means
      // that none was given.
      if (port.empty()) return std::nullopt;
    }
  } else {
    // Cuts at the first colon, so a second one lands in the port: "a:1:2" leaves "1:2", which the
    // number check below refuses.
    if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
    if (host.empty() ||
        !std::all_of(host.begin(), host.end(), [](unsigned char c) { return IsNameChar(c); }))
      return std::nullopt;
  }
  if (!port.empty()) {
    int value = 0;
    // from_chars stops at the first character that is no digit without reporting an error, so
    // "80a" is caught only by comparing `end`. "70000" parses but fails the range, and a number
    // too big for int sets `error`.
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || port.front() == '-' ||
        port.front() == '+' || value < 1 || value > 65535)
      return std::nullopt;
    out.port = value;
  }
  out.host = Lower(host);
  return out;
}

// True means only that the text parsed: an https host also gives true, though nothing is opened
// for it. A host without a scheme counts as plain HTTP.
bool AllowGameServerHost(std::string_view text) {
  std::optional<ServerHost> parsed = ParseServerHost(text);
  if (!parsed) return false;
  if (parsed->scheme != "https") engine::WebRequest::AllowPlainHttpHost(parsed->host);
  return true;
}

ServerEnvironment* ServerEnvironment::Current() { return Registered().get(); }

// An asset enabled while another is registered does not replace it.
void ServerEnvironment::OnEnable() {
  ServerEnvironment* current = Current();
  if (!current || current == this) Registered() = engine::Ref<ServerEnvironment>(this);
}

// Only the registered asset clears the registration, so disabling a second one leaves the first in
// place. Other enabled assets do not move up by themselves; one registers at its next OnEnable.
void ServerEnvironment::OnDisable() {
  if (Current() == this) Registered() = {};
}

// The result points into `Urls`, so it must not be kept across a change to that vector.
const ServerEnvironment::ServerUrl* ServerEnvironment::Entry(
    std::optional<EServerEnvironment> env) const {
  const EServerEnvironment wanted = env.value_or(Environment);
  auto it = std::find_if(Urls.begin(), Urls.end(),
                         [wanted](const ServerUrl& u) { return u.Environment == wanted; });
  return it == Urls.end() ? nullptr : &*it;
}

std::optional<std::string> ServerEnvironment::GetFullHttpUrl(
    std::optional<EServerEnvironment> env) const {
  const ServerUrl* entry = Entry(env);
  return entry ? std::optional(entry->FullHttpUrl()) : std::nullopt;
}

std::optional<std::string> ServerEnvironment::GetFullSocketUrl(
    std::optional<EServerEnvironment> env) const {
  const ServerUrl* entry = Entry(env);
  return entry ? std::optional(entry->FullSocketUrl()) : std::nullopt;
}

int32_t ServerEnvironment::GetHttpPort(std::optional<EServerEnvironment> env) const {
  const ServerUrl* entry = Entry(env);
  return entry ? entry->HttpPort : -1;
}

int32_t ServerEnvironment::GetSocketPort(std::optional<EServerEnvironment> env) const {
  const ServerUrl* entry = Entry(env);
  return entry ? entry->SocketPort : -1;
}

std::vector<std::string> ServerEnvironment::GetIPs(bool isHttp, bool includePort) const {
  std::vector<std::string> ips;
  for (const ServerUrl& entry : Urls) {
    if (entry.Environment != Environment) continue;
    // Each entry brings its own port here, whereas GetHttpPort and GetSocketPort report that of
    // the first match.
    const std::string port =
        includePort ? ":" + std::to_string(isHttp ? entry.HttpPort : entry.SocketPort) : "";
    std::string_view rest = entry.Url;
    // The last part is pushed before the break, so a Url without ";" still gives one host. With
    // HTTP port 80, "a;b;" gives "a:80", "b:80" and ":80"; callers have to expect the empty part.
    while (true) {
      const size_t split = rest.find(';');
      ips.push_back(std::string(rest.substr(0, split)) + port);
      if (split == std::string_view::npos) break;
      rest.remove_prefix(split + 1);
    }
  }
  return ips;
}

}  // namespace Tovrin::Common

std::span<const engine::EnumEntry> engine::EnumNames<Tovrin::Common::EServerEnvironment>::Get() {
  // The array is static because the returned span only refers to it. The numbers must match the
  // enum's, as EnvironmentName searches by value.
  static const EnumEntry entries[] = {{0, "Develop"}, {1, "Twin"}, {2, "Production"}};
  return entries;
}
