#pragma once
// One HTTPS GET with Beast: the built-in roots (plus test roots), SNI and
// host name check, one time limit for the whole exchange, a size limit for
// the body, progress per chunk. No redirects, no proxies, no compression.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
} // namespace boost::asio

namespace lumoth {

// What a GET needs from an https address.
struct HttpsTarget {
  std::string host;        // for look-up and certificate check: no brackets
  std::string port;        // explicit or 443
  std::string host_header; // host as written, plus ":port" when not 443
  std::string target;      // path and query
};

// Nothing unless `address` parses as an https URL with a host and without
// a user name or password. A fragment is never sent.
std::optional<HttpsTarget> https_target(std::string_view address);

struct HttpsLimits {
  std::chrono::milliseconds time{20'000}; // from the look-up to the last byte
  std::uint64_t body_bytes = 1024 * 1024;
};

struct HttpsProgress {
  // Once the headers are in: the announced length, if any.
  std::function<void(std::optional<std::uint64_t>)> started;
  // After every piece of the body.
  std::function<void(std::size_t)> chunk;
};

struct HttpsResponse {
  unsigned status = 0; // 200 or 204; anything else is a failure
  std::string body;
};

// Runs on `io`; calls `done` exactly once, on one of its threads.
void https_get(boost::asio::io_context &io, std::shared_ptr<boost::asio::ssl::context> tls,
               std::string address, std::string accept, HttpsLimits limits, HttpsProgress progress,
               std::function<void(Expected<HttpsResponse>)> done);

} // namespace lumoth
