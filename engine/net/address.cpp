#include "engine/net/address.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdint>

namespace engine {

bool IsLoopbackHost(std::string_view text) {
  std::string host;
  for (char c : text) host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // libcurl answers names under "localhost" itself with loopback addresses, never asking DNS.
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // 0.0.0.0/8 and [::] too: Linux connects the unspecified address to this machine.
  auto thisMachineV4 = [](uint8_t first) { return first == 127 || first == 0; };
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return thisMachineV4(ntohl(v4.s_addr) >> 24);
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && thisMachineV4(v6.s6_addr[12]);
  }
  return false;
}

}  // namespace engine
