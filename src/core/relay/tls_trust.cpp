/*
 * Builds the relay's client TLS context and sets each connection's expected peer name. The context
 * requires TLS 1.2 or later and verifies the peer against a store filled only from the built-in
 * roots and the extra PEM texts. Per connection, expect_peer_name chooses between an IP address
 * check and SNI with a DNS name check.
 */
#include "core/relay/tls_trust.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "core/relay/root_certificates.hpp"

namespace lumoth {

namespace {

// Adds every certificate of a PEM text to `store`; answers how many.
int add_pem_roots(X509_STORE *store, std::string_view pem) {
  BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return 0;
  int added = 0;
  while (X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  ERR_clear_error(); // the read that ends the loop leaves "no start line"
  BIO_free(bio);
  return added;
}

} // namespace

std::shared_ptr<boost::asio::ssl::context>
make_client_tls_context(const std::vector<std::string> &extra_roots_pem) {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  SSL_CTX *native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  // With SSL_VERIFY_PEER and no callback, a handshake whose certificate chain does not verify
  // against the store fails.
  SSL_CTX_set_verify(native, SSL_VERIFY_PEER, nullptr);
  // Deliberately no set_default_verify_paths(): only the roots below count.
  X509_STORE *store = SSL_CTX_get_cert_store(native);
  for (std::string_view pem : built_in_root_certificates())
    add_pem_roots(store, pem);
  for (const std::string &pem : extra_roots_pem)
    add_pem_roots(store, pem);
  return context;
}

Status expect_peer_name(SSL *ssl, const std::string &host) {
  boost::system::error_code not_ip;
  boost::asio::ip::make_address(host, not_ip);
  X509_VERIFY_PARAM *param = SSL_get0_param(ssl);
  // make_address succeeded, so `host` is an IP literal: it is matched against the certificate's IP
  // entries and no server name is sent.
  if (!not_ip) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return fail("bad IP address");
    return done();
  }
  if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) return fail("bad server name");
  // A certificate name with a wildcard inside a label, such as "w*.example.com", will not match.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) return fail("bad host name");
  return done();
}

} // namespace lumoth
