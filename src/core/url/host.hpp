#pragma once
// Hosts of URLs: domains, IPv4 and IPv6 addresses, opaque and empty hosts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumoth::url {

using Ipv4Address = std::uint32_t;
using Ipv6Address = std::array<std::uint16_t, 8>;

struct Host {
  enum class Kind { domain, ipv4, ipv6, opaque, empty };
  Kind kind = Kind::empty;
  std::string name; // the ASCII domain or the percent-encoded opaque host
  Ipv4Address ipv4 = 0;
  Ipv6Address ipv6{};

  // Dotted decimal, compressed IPv6 in brackets, or the name.
  std::string serialize() const;
  bool operator==(const Host &) const = default;
};

// `opaque` is true for schemes that are not special: their hosts are kept
// as written (percent-encoded) unless they are IPv6 addresses in brackets.
std::optional<Host> parse_host(std::u32string_view input, bool opaque);

// Every IPv4 form a URL accepts: "127.1", "0x7f.1", "0177.0.0.1", "2130706433".
std::optional<Ipv4Address> parse_ipv4(std::string_view input);
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input);
std::string serialize_ipv4(Ipv4Address address);
// Without brackets; the longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address &address);

// UTS #46 ToASCII as URLs use it (no hyphen, STD3 or DNS length checks),
// with the forbidden domain code points refused. Input is UTF-8.
std::optional<std::string> domain_to_ascii(std::string_view domain);

bool is_forbidden_host_code_point(char32_t c);
bool is_forbidden_domain_code_point(char32_t c);

} // namespace lumoth::url
