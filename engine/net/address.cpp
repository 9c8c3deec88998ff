/*
 * Decides from the text alone, without a DNS look-up, whether a host is loopback, trying names
 * first and then IPv4 and IPv6 forms.
 */
#include "engine/net/address.h"

#include <arpa/inet.h>

#include <cctype>

namespace engine {

bool IsLoopbackHost(std::string_view text) {
  std::string host;
  for (char c : text) host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // libcurl answers names under "localhost" itself with loopback addresses, never asking DNS.
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace engine
