/*
 * Parses URL hosts into a Host and serializes them back. parse_host sends bracketed input to
 * parse_ipv6 and opaque hosts to percent-encoding. Anything else goes through percent-decoding and
 * domain_to_ascii, and the ASCII result becomes an IPv4 address when its last label reads as a
 * number, otherwise a domain. The IPv4 and IPv6 parsers and serializers work on the numeric forms
 * Host stores.
 */
#include "core/url/host.hpp"

#include <algorithm>
#include <vector>

#include "core/url/encoding.hpp"

namespace lumoth::url {
namespace {

// Larger than any valid part, small enough never to overflow while summing.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

std::vector<std::string_view> split_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address: decimal, "0x" hex or "0" octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // A "0x" prefix means hex, and any other leading "0" with more digits means octal. "0" alone is
  // decimal, and "0x" alone reads as 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char ch : input) {
    const int digit = hex_value(static_cast<unsigned char>(ch));
    // hex_value accepts hex letters for every radix, so each digit is also checked against the
    // radix: "08" fails as octal.
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    // The clamp keeps huge parts from overflowing and from passing: 2^40 fails every later size
    // check.
    value = std::min(value * radix + static_cast<unsigned>(digit), kTooLarge);
  }
  return value;
}

// Whether the last label reads as a number, which makes the host an IPv4
// address (or a failure) instead of a domain.
bool ends_in_a_number(std::string_view input) {
  std::vector<std::string_view> parts = split_dots(input);
  // A single trailing dot is ignored, so "1.2.3.4." ends in "4". An input that is only one empty
  // part is not a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (parse_ipv4_number(last)) return true;
  // A label of digits that fails as a number, such as "09", still counts. parse_ipv4 then fails
  // the host rather than it becoming a domain.
  return !last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); });
}

std::optional<Host> parse_opaque_host(std::u32string_view input) {
  if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) return std::nullopt;
  Host host;
  host.name = percent_encode(input, EncodeSet::c0_control);
  // An empty input gives an empty host, not an opaque one.
  host.kind = host.name.empty() ? Host::Kind::empty : Host::Kind::opaque;
  return host;
}

} // namespace

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
  case 0x00:
  case 0x09:
  case 0x0A:
  case 0x0D:
  case ' ':
  case '#':
  case '/':
  case ':':
  case '<':
  case '>':
  case '?':
  case '@':
  case '[':
  case '\\':
  case ']':
  case '^':
  case '|':
    return true;
  default:
    return false;
  }
}

bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<Ipv4Address> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_dots(input);
  // As in ends_in_a_number, one trailing dot is dropped.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    // Every part but the last must fit in one byte.
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills every byte the earlier ones left.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  // For example, "192.168.1" has three numbers, so the last may fill two bytes (limit 65536) and
  // the result is 192.168.0.1. "0x7f.1" gives 127.0.0.1.
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    address += numbers[i] << (8 * (3 - i));
  return static_cast<Ipv4Address>(address);
}

std::optional<Ipv6Address> parse_ipv6(std::u32string_view input) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Past the end, at() answers kEnd, so look-ahead never reads outside input.
  const auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
  constexpr char32_t kEnd = 0xFFFFFFFF;

  // A leading ':' must be part of "::", and the compression then starts at piece 1.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEnd) {
    // Eight pieces are already filled and input remains, so the address is too long.
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    // A piece takes at most four hex digits. A fifth is left over and then fails as an unexpected
    // character.
    while (length < 4 && is_ascii_hex(at(p))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits read as hex are read again as the first decimal number of the dotted part.
      p -= length;
      // The four numbers need two pieces, so they must start at piece 6 or earlier.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEnd) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (is_ascii_digit(at(p))) {
          const unsigned number = at(p) - '0';
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two numbers fill one piece: 192 and 168 give 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A ':' at the very end, as in "1:", fails.
      if (at(p) == kEnd) return std::nullopt;
    } else if (at(p) != kEnd) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Pieces written after "::" are moved to the end and the gap is left as zeros. "1::2" is parsed
  // as 1 at piece 0 and 2 at piece 2 with compress 2, and the swap moves 2 to piece 7.
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(Ipv4Address address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

std::string serialize_ipv6(const Ipv6Address &address) {
  // The first longest run of at least two zero pieces.
  std::optional<std::size_t> compress;
  // Starting at 1 means only runs of two or more zero pieces are compressed. The strict > keeps
  // the first of two equal runs.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0)
      ++end;
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // At the start the run needs "::". Elsewhere, the ':' after the previous piece supplies the
      // first colon, so 1:0:0:0:0:0:0:2 gives "1::2", and a run reaching the end gives a trailing
      // "::".
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    std::string piece;
    // Hex digits are collected from the lowest up, with no leading zeros, and 0 gives "0".
    for (unsigned v = address[i];; v >>= 4) {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      if (v < 0x10) break;
    }
    out += piece;
    if (i != 7) out.push_back(':');
  }
  return out;
}

std::string Host::serialize() const {
  switch (kind) {
  case Kind::ipv4:
    return serialize_ipv4(ipv4);
  case Kind::ipv6:
    return "[" + serialize_ipv6(ipv6) + "]";
  case Kind::domain:
  case Kind::opaque:
    return name;
  // An empty host serializes as the empty string.
  case Kind::empty:
    break;
  }
  return {};
}

std::optional<Host> parse_host(std::u32string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    // The size check keeps a lone "[" from serving as both brackets.
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    Host host;
    host.kind = Host::Kind::ipv6;
    host.ipv6 = *address;
    return host;
  }
  if (opaque) return parse_opaque_host(input);

  // Percent-escapes are decoded on the UTF-8 form. Bytes that are not valid UTF-8 after decoding
  // become U+FFFD.
  const std::u32string domain = decode_utf8(percent_decode(encode_utf8(input)));
  auto ascii = domain_to_ascii(encode_utf8(domain));
  if (!ascii) return std::nullopt;
  Host host;
  // A numeric last label makes the host IPv4 or a failure, never a domain.
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return std::nullopt;
    host.kind = Host::Kind::ipv4;
    host.ipv4 = *address;
    return host;
  }
  host.kind = Host::Kind::domain;
  host.name = std::move(*ascii);
  return host;
}

} // namespace lumoth::url
