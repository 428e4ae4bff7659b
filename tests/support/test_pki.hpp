#pragma once
// Throw-away certificates for TLS tests, made with OpenSSL at test time.

#include <string>

namespace lumoth::test {

struct TestPki {
  std::string ca_pem;   // the test CA's certificate
  std::string cert_pem; // the server's certificate, signed by the CA
  std::string key_pem;  // the server's private key
};

// A fresh CA and a server certificate for `alt_names`, an OpenSSL
// subjectAltName list such as "DNS:localhost,IP:127.0.0.1".
TestPki make_test_pki(const std::string &alt_names);

} // namespace lumoth::test
