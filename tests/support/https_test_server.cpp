/*
 * Serves fixed HTTPS answers on a loopback port that the system picks, chosen by request target.
 * One thread runs the io_context and a chain of accepts. Each accepted socket gets its own thread,
 * which does the TLS handshake and then answers requests one after another with blocking Beast
 * calls, logging each target. Routes, the request log, the open socket descriptors and the
 * stopping flag share one mutex across all threads. The destructor sets stopping and shuts down
 * open sockets to wake blocked reads, then joins the accept thread before the connection threads.
 */
#include "support/https_test_server.hpp"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace lumoth::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

struct HttpsTestServer::Impl {
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::ssl::context tls{net::ssl::context::tls_server};
  std::uint16_t port = 0;
  std::thread accept_thread;

  mutable std::mutex mutex; // guards everything below
  std::condition_variable stopping_changed;
  bool stopping = false;
  std::map<std::string, HttpsRoute> routes;
  std::vector<std::string> requests;
  std::set<int> open_sockets;
  std::vector<std::thread> connections;

  // Each accept queues the next one, so a pending accept keeps io.run() busy. Once stopping is
  // set, a newly accepted socket is dropped and no further accept is queued.
  void accept_next() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (ec) return;
      std::lock_guard lock(mutex);
      if (stopping) return;
      // Recorded so that the destructor can shut this socket down while serve() is blocked reading
      // from it.
      open_sockets.insert(socket.native_handle());
      connections.emplace_back([this, socket = std::move(socket)]() mutable { serve(std::move(socket)); });
      accept_next();
    });
  }

  void serve(tcp::socket socket) {
    const int fd = socket.native_handle();
    beast::ssl_stream<tcp::socket> stream(std::move(socket), tls);
    boost::system::error_code ec;
    stream.handshake(net::ssl::stream_base::server, ec);
    while (!ec) {
      beast::flat_buffer buffer;
      http::request<http::empty_body> request;
      http::read(stream, buffer, request, ec);
      if (ec) break;
      const std::string target(request.target());
      // A target with no route gets this 404 answer.
      HttpsRoute route{404, "not found"};
      {
        std::unique_lock lock(mutex);
        requests.push_back(target);
        if (auto found = routes.find(target); found != routes.end()) route = found->second;
        if (route.stall.count() > 0) {
          // wait_for releases the mutex while it stalls. A notify from the destructor cuts the
          // stall short, and the connection then ends without answering.
          stopping_changed.wait_for(lock, route.stall, [this] { return stopping; });
          if (stopping) break;
        }
      }
      http::response<http::string_body> response{static_cast<http::status>(route.status), request.version()};
      response.set(http::field::content_type, "application/octet-stream");
      response.body() = route.body;
      // A chunked body carries no Content-Length, while prepare_payload sets Content-Length from
      // the body size.
      if (route.chunked)
        response.chunked(true);
      else
        response.prepare_payload();
      http::write(stream, response, ec);
    }
    std::lock_guard lock(mutex);
    open_sockets.erase(fd);
  }
};

HttpsTestServer::HttpsTestServer(const TestPki &pki) : impl_(std::make_unique<Impl>()) {
  impl_->tls.use_certificate_chain(net::buffer(pki.cert_pem));
  impl_->tls.use_private_key(net::buffer(pki.key_pem), net::ssl::context::pem);
  tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->accept_next();
  // The accept is queued before run() starts, so run() has work and does not return at once.
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

HttpsTestServer::~HttpsTestServer() {
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    for (int fd : impl_->open_sockets)
      ::shutdown(fd, SHUT_RDWR); // ends reads that wait for a client
  }
  impl_->stopping_changed.notify_all();
  impl_->io.stop();
  impl_->accept_thread.join();
  {
    std::lock_guard lock(impl_->mutex);
    // After the accept thread is joined, no connection thread can be added. The joins happen
    // outside the lock because each serve() takes the mutex as it ends.
    connections.swap(impl_->connections);
  }
  for (auto &connection : connections)
    connection.join();
}

void HttpsTestServer::route(const std::string &target, HttpsRoute route) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[target] = std::move(route);
}

std::string HttpsTestServer::base_address() const {
  return "https://127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<std::string> HttpsTestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

} // namespace lumoth::test
