#pragma once
// A small HTTPS server on 127.0.0.1 for the update tests: fixed answers by
// request target, served with Beast on threads of its own.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/test_pki.hpp"

namespace lumoth::test {

struct HttpsRoute {
  unsigned status = 200;
  std::string body;
  bool chunked = false;               // no Content-Length: the client learns no length
  std::chrono::milliseconds stall{0}; // wait this long before answering
};

class HttpsTestServer {
public:
  explicit HttpsTestServer(const TestPki &pki);
  ~HttpsTestServer();

  // Answers requests for `target` (path and query) with `route`; any
  // other target gets 404.
  void route(const std::string &target, HttpsRoute route);
  // "https://127.0.0.1:<port>"
  std::string base_address() const;
  // The targets requested so far, in order.
  std::vector<std::string> requests() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

} // namespace lumoth::test
