#pragma once
// URLs as the WHATWG URL Standard parses and serialises them (the basic URL
// parser, without a base URL). This is the program's only URL parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/url/host.hpp"

namespace lumoth::url {

// The URL record itself. Every text in it is ASCII (percent-encoded).
struct UrlRecord {
  std::string scheme; // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;          // no host at all, unlike an empty host
  std::optional<std::uint16_t> port; // never the scheme's default port
  // Segments for hierarchical URLs; one text for an opaque path ("mailto:x").
  std::variant<std::vector<std::string>, std::string> path;
  std::optional<std::string> query;    // present even when empty ("?")
  std::optional<std::string> fragment; // present even when empty ("#")

  bool operator==(const UrlRecord &) const = default;
};

class Url {
public:
  explicit Url(UrlRecord record) : record_(std::move(record)) {}

  const UrlRecord &record() const { return record_; }
  bool is_special() const;
  bool has_opaque_path() const { return std::holds_alternative<std::string>(record_.path); }

  // The getters of the URL API, with the same results.
  std::string href() const;
  std::string protocol() const { return record_.scheme + ":"; }
  const std::string &username() const { return record_.username; }
  const std::string &password() const { return record_.password; }
  std::string host() const;     // hostname plus ":port" when there is a port
  std::string hostname() const; // "" without a host
  std::string port() const;     // "" without a port
  std::string pathname() const;
  std::string search() const; // "" for no query and for an empty one
  std::string hash() const;   // "" for no fragment and for an empty one

private:
  UrlRecord record_;
};

// Nothing for text that is no absolute URL.
std::optional<Url> parse_url(std::string_view input);

// 21 ftp, 80 http and ws, 443 https and wss; nothing for other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

} // namespace lumoth::url
