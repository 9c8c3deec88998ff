#pragma once

// The address rules that every network client of the engine shares.

#include <string>
#include <string_view>

namespace engine {

// Whether the host is this machine: localhost and names under it, 127.0.0.0/8, [::1], the
// unspecified addresses 0.0.0.0/8 and [::] (which Linux connects locally), and the IPv4-mapped
// forms of these; the host as it stands in a URL (IPv6 in brackets or not), any case.
bool IsLoopbackHost(std::string_view host);

// What may be sent in the clear: only to loopback hosts, unless the development setting of
// WebRequest allows every host.
constexpr const char* kPlainTextRefused =
    "Plain http:// is allowed only to loopback hosts; use https://";

}  // namespace engine
