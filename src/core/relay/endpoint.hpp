#pragma once
// Where the relay connection goes: the stored server address turned into the
// WebSocket endpoint, and that endpoint split into what the client needs.

#include <optional>
#include <string>
#include <string_view>

namespace lumoth {

// `server` (scheme, host, optional port; no trailing "/") with its first
// "http" turned into "ws" and "/ws" appended.
std::string relay_endpoint(std::string_view server);

struct EndpointParts {
  bool tls = false;
  std::string host;        // as written, IPv6 literals in brackets
  std::string lookup_host; // for name resolution: without brackets
  std::string port;        // explicit or the scheme's default
  std::string host_header; // host, plus ":port" when the address names one
  std::string target;      // path, e.g. "/ws"
};

// Nothing for anything but a "ws" or "wss" address with a host.
std::optional<EndpointParts> split_endpoint(std::string_view endpoint);

} // namespace lumoth
