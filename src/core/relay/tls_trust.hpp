#pragma once
// TLS for the relay connection: a client context that trusts the built-in
// roots only and offers no client certificate, and the per-connection host
// name settings (SNI and certificate name check).

#include <memory>
#include <string>
#include <vector>

#include "core/expected.hpp"

namespace boost::asio::ssl {
class context;
}
typedef struct ssl_st SSL;

namespace lumoth {

// The built-in roots plus `extra_roots_pem` (test code only). Throws only
// when OpenSSL cannot allocate the context.
std::shared_ptr<boost::asio::ssl::context>
make_client_tls_context(const std::vector<std::string> &extra_roots_pem);

// Sends `host` as the server name (unless it is an IP address) and checks
// the certificate against it (as a DNS name or as an IP address).
Status expect_peer_name(SSL *ssl, const std::string &host);

} // namespace lumoth
