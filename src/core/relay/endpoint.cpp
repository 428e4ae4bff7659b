/*
 * Turns the stored server address into a WebSocket endpoint and splits that endpoint into what a
 * client connection needs. TLS comes from the scheme and the target from the first "/". The host,
 * lookup host and port come from the authority, with the scheme's default port when none is
 * written.
 */
#include "core/relay/endpoint.hpp"

#include <algorithm>

namespace lumoth {

namespace {
constexpr std::string_view kEndpointPath = "/ws";

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

std::string relay_endpoint(std::string_view server) {
  std::string endpoint(server);
  if (auto at = endpoint.find("http"); at != std::string::npos) endpoint.replace(at, 4, "ws");
  endpoint += kEndpointPath;
  return endpoint;
}

std::optional<EndpointParts> split_endpoint(std::string_view endpoint) {
  EndpointParts parts;
  std::string_view rest;
  if (endpoint.starts_with("wss://")) {
    parts.tls = true;
    rest = endpoint.substr(6);
  } else if (endpoint.starts_with("ws://")) {
    rest = endpoint.substr(5);
  } else {
    return std::nullopt;
  }
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  // With no "/" after the authority the target is "/".
  parts.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));

  std::string_view host = authority;
  std::string_view port;
  // "[::1]:9000" gives host "[::1]", lookup host "::1" and port "9000".
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return std::nullopt;
      port = after.substr(1);
    }
    parts.lookup_host = std::string(host.substr(1, host.size() - 2));
  } else {
    // The last colon splits host from port.
    if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    parts.lookup_host = std::string(host);
  }
  if (parts.lookup_host.empty()) return std::nullopt;
  // Anything after the host must be a port of digits only, so "host:" or "host:80a" is rejected.
  if (authority.size() != host.size() && !all_digits(port)) return std::nullopt;

  parts.host = std::string(host);
  // The Host header keeps the authority as written, port included.
  parts.host_header = std::string(authority);
  // With no port written, wss uses 443 and ws uses 80.
  parts.port = port.empty() ? (parts.tls ? "443" : "80") : std::string(port);
  return parts;
}

} // namespace lumoth
