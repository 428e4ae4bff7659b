/*
 * Checks a relay server address. It parses the text as a URL and refuses user info, a query, a
 * fragment and any path but "/". It allows plain http only when the host is localhost or a local
 * IP address, and the result is the href without trailing slashes.
 */
#include "core/server_address.hpp"

#include "core/url/url.hpp"

namespace lumoth {
namespace {

constexpr std::string_view kLocalhost = "localhost";

bool is_local_host(std::string_view host) {
  // Brackets around an IPv6 host, as in "[::1]", are stripped before it is parsed as an address.
  while (host.starts_with('['))
    host.remove_prefix(1);
  while (host.ends_with(']'))
    host.remove_suffix(1);
  if (host == kLocalhost) return true;
  boost::system::error_code error;
  const auto address = boost::asio::ip::make_address(std::string(host), error);
  return !error && is_local_address(address);
}

} // namespace

bool is_local_address(const boost::asio::ip::address &address) {
  if (address.is_v4()) {
    const auto b = address.to_v4().to_bytes();
    return b[0] == 10 || b[0] == 127 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) ||
           (b[0] == 192 && b[1] == 168);
  }
  const auto v6 = address.to_v6();
  const auto b = v6.to_bytes();
  return v6.is_loopback() || b[0] == 0xfc || b[0] == 0xfd;
}

Expected<std::string> validate_server(std::string_view text) {
  const auto url = url::parse_url(text);
  if (!url) return fail(kServerNotUrl);
  const url::UrlRecord &record = url->record();
  if (!record.username.empty() || !record.password.empty() || record.query || record.fragment ||
      url->has_opaque_path() || url->pathname() != "/")
    return fail(kServerExtraParts);
  // An empty host (as in "file:///") names no machine either.
  if (!record.host || record.host->kind == url::Host::Kind::empty) return fail(kServerNoHost);
  const bool local = is_local_host(url->hostname());
  if (!(record.scheme == "https" || (record.scheme == "http" && local))) return fail(kServerNeedsHttps);
  std::string normal = url->href();
  while (normal.ends_with('/'))
    normal.pop_back();
  return normal;
}

} // namespace lumoth
