/*
 * Performs one HTTPS GET on an io_context and reports the result once through a callback.
 * https_target turns the address into a look-up host, port, Host header and request target.
 * https_get binds a shared Exchange to a new strand, sets the expected peer name, arms the time
 * limit and spawns the exchange coroutine. The coroutine resolves, connects, handshakes, sends the
 * request, reads the headers, then reads the body piece by piece into a fixed buffer, reporting
 * progress as it goes. If the timer fires first, its handler sets timed_out and closes the socket
 * so the pending step fails, and the completion handler then reports a time-out.
 */
#include "core/update/https_get.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <vector>

#include "core/relay/tls_trust.hpp"
#include "core/url/url.hpp"

namespace lumoth {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using Strand = net::strand<net::io_context::executor_type>;

// Size of the buffer the parser fills on each read, so each progress call reports at most 64 KiB.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr const char *kUserAgent = "Lumoth-updater";

// Everything one GET holds; the time limit's timer cancels the pending step.
struct Exchange {
  // The resolver, the stream and the timer share one strand, so the timer handler never runs at
  // the same time as a step of the coroutine.
  Exchange(Strand strand, net::ssl::context &tls) : resolver(strand), stream(strand, tls), timer(strand) {}
  tcp::resolver resolver;
  beast::ssl_stream<beast::tcp_stream> stream;
  net::steady_timer timer;
  // Set only by the timer handler. The completion handler checks it first, so a step that fails
  // because of the timer's close is reported as "timed out", not as that step's error.
  bool timed_out = false;
};

struct Outcome {
  std::string error; // empty on success
  HttpsResponse response;
};

std::string describe(const char *step, const error_code &ec) {
  return std::string(step) + ": " + ec.message();
}

// Every argument is taken by value so the coroutine owns it across suspensions, and the shared_ptr
// keeps the Exchange alive while a step is pending.
net::awaitable<Outcome> exchange(std::shared_ptr<Exchange> x, HttpsTarget where, std::string accept,
                                 HttpsLimits limits, HttpsProgress progress) {
  error_code ec;
  // With redirect_error, a failing step stores its error in ec instead of throwing, so each
  // co_await is followed by a check of ec.
  auto token = net::redirect_error(net::use_awaitable, ec);
  auto results = co_await x->resolver.async_resolve(where.host, where.port, token);
  if (ec) co_return Outcome{describe("look-up", ec)};
  // Tries the resolved endpoints in turn until one connects.
  co_await beast::get_lowest_layer(x->stream).async_connect(results, token);
  if (ec) co_return Outcome{describe("connect", ec)};
  co_await x->stream.async_handshake(net::ssl::stream_base::client, token);
  if (ec) co_return Outcome{describe("TLS", ec)};

  // Version 11 means HTTP/1.1.
  http::request<http::empty_body> request{http::verb::get, where.target, 11};
  request.set(http::field::host, where.host_header);
  request.set(http::field::user_agent, kUserAgent);
  request.set(http::field::accept, accept);
  co_await http::async_write(x->stream, request, token);
  if (ec) co_return Outcome{describe("request", ec)};

  beast::flat_buffer buffer;
  // With buffer_body the parser writes body bytes straight into memory the loop supplies, with no
  // copy into a growing body.
  http::response_parser<http::buffer_body> parser;
  // The parser counts the body bytes it actually reads, so the limit also holds for a body sent
  // without a Content-Length.
  parser.body_limit(limits.body_bytes);
  co_await http::async_read_header(x->stream, buffer, parser, token);
  if (ec) co_return Outcome{describe("response", ec)};
  Outcome outcome;
  outcome.response.status = parser.get().result_int();
  // Every other status fails, redirects included, and no body is read.
  if (outcome.response.status != 200 && outcome.response.status != 204) {
    co_return Outcome{"the server answered " + std::to_string(outcome.response.status)};
  }
  std::optional<std::uint64_t> length;
  if (auto announced = parser.content_length()) length = *announced;
  // Refuses before reading any body. For example, a Content-Length of 2,000,000 against the
  // default limit of 1,048,576 fails here.
  if (length && *length > limits.body_bytes) co_return Outcome{"the body is too large"};
  if (progress.started) progress.started(length);

  std::vector<char> chunk(kChunkBytes);
  // For a 204 or a zero length, the parser can be done after the headers, so the loop never runs
  // and the body stays empty.
  while (!parser.is_done()) {
    // Each pass hands the parser the whole chunk again. The parser lowers size by the number of
    // bytes it writes.
    parser.get().body().data = chunk.data();
    parser.get().body().size = chunk.size();
    co_await http::async_read_some(x->stream, buffer, parser, token);
    // need_buffer only says the chunk is full.
    if (ec == http::error::body_limit) co_return Outcome{"the body is too large"};
    // need_buffer only means the chunk filled up, so reading goes on with a fresh chunk.
    if (ec && ec != http::error::need_buffer) co_return Outcome{describe("body", ec)};
    // For example, if the parser wrote 10,000 bytes, size fell from 65,536 to 55,536 and got is
    // 10,000.
    const std::size_t got = chunk.size() - parser.get().body().size;
    // A read can consume only framing, such as chunk headers, and deliver no body bytes.
    if (got == 0) continue;
    outcome.response.body.append(chunk.data(), got);
    if (progress.chunk) progress.chunk(got);
  }
  co_return outcome;
}

} // namespace

// Fails on anything that is not https, has no host or an empty or opaque one, or carries a user
// name or password.
std::optional<HttpsTarget> https_target(std::string_view address) {
  auto parsed = url::parse_url(address);
  if (!parsed || parsed->record().scheme != "https" || !parsed->record().host) return std::nullopt;
  if (!parsed->username().empty() || !parsed->password().empty()) return std::nullopt;
  const url::Host &host = *parsed->record().host;
  if (host.kind == url::Host::Kind::empty || host.kind == url::Host::Kind::opaque) return std::nullopt;
  HttpsTarget out;
  // An IPv6 literal is serialized for the look-up and the certificate check, while host_header
  // keeps the host as the URL writes it.
  out.host = host.kind == url::Host::Kind::ipv6 ? url::serialize_ipv6(host.ipv6) : parsed->hostname();
  // With no port in the URL, the default port 443 is used.
  out.port = parsed->port().empty() ? "443" : parsed->port();
  out.host_header = parsed->host();
  // Only the path and the query are joined, so a fragment never reaches the server.
  out.target = parsed->pathname() + parsed->search();
  return out;
}

void https_get(net::io_context &io, std::shared_ptr<net::ssl::context> tls, std::string address,
               std::string accept, HttpsLimits limits, HttpsProgress progress,
               std::function<void(Expected<HttpsResponse>)> done) {
  auto where = https_target(address);
  // A bad address is reported at once from the calling thread, before any I/O is started.
  if (!where) return done(fail("not an https address: " + address));
  auto strand = net::make_strand(io);
  // The SSL stream uses *tls. The completion handler captures tls, which keeps the context alive
  // until the exchange ends.
  auto x = std::make_shared<Exchange>(strand, *tls);
  // The peer name goes on the native handle before the handshake, and a failure is reported at
  // once without connecting.
  if (Status named = expect_peer_name(x->stream.native_handle(), where->host); !named) {
    return done(fail(named.error()));
  }
  // The timer starts before the look-up, so one limit covers the whole exchange.
  x->timer.expires_after(limits.time);
  x->timer.async_wait([x](error_code ec) {
    // The completion handler's cancel gives this error when the exchange finished first.
    if (ec) return; // cancelled: the exchange ended first
    x->timed_out = true;
    // Cancelling the resolver ends a pending look-up. Closing the socket ends a pending connect,
    // handshake, write or read.
    x->resolver.cancel();
    beast::get_lowest_layer(x->stream).close();
  });
  net::co_spawn(strand, exchange(x, *where, std::move(accept), limits, std::move(progress)),
                [x, tls, done = std::move(done)](std::exception_ptr thrown, Outcome outcome) {
                  x->timer.cancel();
                  error_code ignored;
                  // Also closes a socket the timer already closed, so the close error is ignored.
                  beast::get_lowest_layer(x->stream).socket().close(ignored);
                  // A time-out wins over every other outcome, even a complete response.
                  if (x->timed_out) return done(fail("timed out"));
                  if (thrown) return done(fail("the request failed"));
                  if (!outcome.error.empty()) return done(fail(outcome.error));
                  done(std::move(outcome.response));
                });
}

} // namespace lumoth
