/*
 * Runs a loopback WebSocket server on its own io_context thread. Each accepted TCP connection is
 * counted, then either held open unanswered (Silent mode) or wrapped in a Peer. The Peer does the
 * optional TLS handshake, reads the HTTP upgrade request, accepts the WebSocket and is queued for
 * accept(). Frames the client sends are recorded into the peer's mutex-guarded queue, read by
 * next() on the test thread. Test-thread commands are posted to the io thread and block until it
 * has acted. Each peer's write queue and flags are touched only on the io thread.
 */
#include "support/ws_test_server.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <future>
#include <thread>
#include <type_traits>
#include <vector>

namespace lumoth::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

using PlainWs = websocket::stream<tcp::socket>;
using TlsWs = websocket::stream<beast::ssl_stream<tcp::socket>>;

// --- TestPeer ----------------------------------------------------------------

std::optional<Frame> TestPeer::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Returns nullopt if no frame arrived within the timeout; frames come out in the order they were
  // recorded.
  if (!changed_.wait_for(lock, timeout, [&] { return !frames_.empty(); })) return std::nullopt;
  Frame frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

bool TestPeer::wait_ended(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // ended_ is never reset, so once the connection ends every later call returns true at once.
  return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

void TestPeer::record(Frame frame) {
  {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
  }
  // Waiters are woken after the lock is released, so they can take it without blocking again.
  changed_.notify_all();
}

void TestPeer::record_end() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

// --- the server ----------------------------------------------------------------

struct TestRelayServer::Impl {
  explicit Impl(Options options) : options(std::move(options)) {}

  void deliver(std::shared_ptr<TestPeer> peer) {
    {
      std::lock_guard lock(mutex);
      accepted.push_back(std::move(peer));
    }
    changed.notify_all();
  }

  void accept_next();

  Options options;
  net::io_context io;
  // Keeps io.run() from returning while no work is pending; the destructor resets it before
  // stopping.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  tcp::acceptor acceptor{io};
  std::optional<net::ssl::context> tls;
  // Silent mode keeps its sockets here so the connections stay open without any reply.
  std::vector<tcp::socket> silent;
  std::thread thread;

  mutable std::mutex mutex; // guards accepted and tcp_count
  std::condition_variable changed;
  std::deque<std::shared_ptr<TestPeer>> accepted;
  std::size_t tcp_count = 0;
  std::uint16_t port = 0;
};

namespace {

// Each async handler holds a shared_ptr from shared_from_this, keeping the peer alive while an
// operation is pending even after the test drops its pointer.
template <class Ws> class Peer : public TestPeer, public std::enable_shared_from_this<Peer<Ws>> {
public:
  template <class... Args>
  explicit Peer(TestRelayServer::Impl &server, Args &&...args)
      : server_(server), ws_(std::forward<Args>(args)...) {}

  void start() {
    if constexpr (std::is_same_v<Ws, TlsWs>) {
      ws_.next_layer().async_handshake(
          net::ssl::stream_base::server, [self = this->shared_from_this()](error_code ec) {
            if (ec) return self->record_end();
            // server_name_ stays empty when the client sent no SNI.
            const char *name =
                SSL_get_servername(self->ws_.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
            self->server_name_ = name ? name : "";
            self->read_request();
          });
    } else {
      read_request();
    }
  }

  bool send(Outgoing frame) override {
    // The promise is shared because the write can finish after send has stopped waiting; a write
    // that takes longer than 10s counts as false.
    auto written = std::make_shared<std::promise<bool>>();
    auto result = written->get_future();
    net::post(server_.io, [self = this->shared_from_this(), frame = std::move(frame), written]() mutable {
      self->queue_.push_back({std::move(frame), written});
      self->write_next();
    });
    if (result.wait_for(10s) != std::future_status::ready) return false;
    return result.get();
  }

  void drop() override {
    std::promise<void> dropped;
    // Capturing this and the local promise by reference holds only because the caller waits below;
    // closing the socket makes the pending read fail, which records the end.
    net::post(server_.io, [this, &dropped] {
      error_code ignored;
      beast::get_lowest_layer(ws_).close(ignored);
      dropped.set_value();
    });
    dropped.get_future().wait();
  }

  void echo_texts() override {
    on_server([this] { echo_ = true; });
  }

  void stop_reading() override {
    on_server([this] { reading_ = false; });
  }

private:
  // Runs `change` on the server's thread and waits for it.
  template <class Change> void on_server(Change change) {
    std::promise<void> done;
    net::post(server_.io, [&] {
      change();
      done.set_value();
    });
    done.get_future().wait();
  }

  struct Pending {
    Outgoing frame;
    std::shared_ptr<std::promise<bool>> written; // none for echoes
  };

  void read_request() {
    http::async_read(ws_.next_layer(), buffer_, request_,
                     [self = this->shared_from_this()](error_code ec, std::size_t) {
                       if (ec) return self->record_end();
                       // The callback is stored inside ws_, which this peer owns, so it takes a
                       // raw pointer; a shared_ptr there would keep the peer alive through itself.
                       self->ws_.control_callback(
                           [raw = self.get()](websocket::frame_type kind, beast::string_view payload) {
                             raw->on_control(kind, payload);
                           });
                       // No idle timeout and no keep-alive pings, so the server never pings the
                       // client on its own and only frames the test asked for are sent.
                       websocket::stream_base::timeout limits{};
                       limits.handshake_timeout = 5s;
                       limits.idle_timeout = websocket::stream_base::none();
                       limits.keep_alive_pings = false;
                       self->ws_.set_option(limits);
                       // Accepting with the request already read leaves request_ in place for the
                       // test to inspect.
                       self->ws_.async_accept(self->request_, [self](error_code ec) {
                         if (ec) return self->record_end();
                         self->server_.deliver(self);
                         self->read_next();
                       });
                     });
  }

  void on_control(websocket::frame_type kind, beast::string_view payload) {
    switch (kind) {
    case websocket::frame_type::ping:
      return record({Frame::Kind::Ping, std::string(payload)});
    case websocket::frame_type::pong:
      return record({Frame::Kind::Pong, std::string(payload)});
    case websocket::frame_type::close: {
      // The reason read here is the one from the client's close frame; a frame without a status
      // code is recorded as -1.
      auto code = ws_.reason().code;
      record(
          {Frame::Kind::Close, std::string(payload), code == websocket::close_code::none ? -1 : int(code)});
      return;
    }
    }
  }

  void read_next() {
    // Clears the previous message so the buffer holds only the next one.
    buffer_.consume(buffer_.size());
    ws_.async_read(buffer_, [self = this->shared_from_this()](error_code ec, std::size_t) {
      if (ec) return self->record_end();
      bool text = self->ws_.got_text();
      std::string payload = beast::buffers_to_string(self->buffer_.data());
      if (text && self->echo_) {
        // Echoes carry no promise, so completing them signals no waiting caller.
        self->queue_.push_back({{Outgoing::Kind::Text, payload}, nullptr});
        self->write_next();
      }
      self->record({text ? Frame::Kind::Text : Frame::Kind::Binary, std::move(payload)});
      // After stop_reading, the read already in flight still completes once; no further read is
      // started.
      if (self->reading_) self->read_next();
    });
  }

  void write_next() {
    // Only one write is in flight at a time; current_ keeps the frame alive so its payload stays
    // valid until the write completes.
    if (writing_ || queue_.empty()) return;
    writing_ = true;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    auto done = [self = this->shared_from_this()](error_code ec, std::size_t = 0) {
      self->writing_ = false;
      // Reports success as the absence of an error, then moves on to the next queued frame.
      if (self->current_.written) self->current_.written->set_value(!ec);
      self->current_.written.reset();
      self->write_next();
    };
    const std::string &payload = current_.frame.payload;
    switch (current_.frame.kind) {
    case Outgoing::Kind::Text:
    case Outgoing::Kind::Binary:
      ws_.text(current_.frame.kind == Outgoing::Kind::Text);
      ws_.async_write(net::buffer(payload), done);
      return;
    case Outgoing::Kind::Ping:
      ws_.async_ping(websocket::ping_data(payload.data(), payload.size()),
                     [done](error_code ec) { done(ec); });
      return;
    case Outgoing::Kind::Pong:
      ws_.async_pong(websocket::ping_data(payload.data(), payload.size()),
                     [done](error_code ec) { done(ec); });
      return;
    case Outgoing::Kind::Close: {
      websocket::close_reason reason;
      // A negative code leaves the reason empty, so the close frame goes out with no status code.
      if (current_.frame.close_code >= 0) {
        reason.code = static_cast<websocket::close_code>(current_.frame.close_code);
        reason.reason.assign(payload.data(), payload.size());
      }
      // The frame is out once the handshake starts; report that at once.
      if (current_.written) current_.written->set_value(true);
      // Resetting stops done from setting the promise a second time.
      current_.written.reset();
      ws_.async_close(reason, [done](error_code ec) { done(ec); });
      return;
    }
    }
  }

  TestRelayServer::Impl &server_;
  Ws ws_;
  beast::flat_buffer buffer_;
  std::deque<Pending> queue_;
  Pending current_;
  bool writing_ = false;
  bool echo_ = false;
  bool reading_ = true;
};

} // namespace

void TestRelayServer::Impl::accept_next() {
  acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    // An error, such as the acceptor closing when the io_context stops, ends the accept loop.
    if (ec) return;
    {
      std::lock_guard lock(mutex);
      // Every TCP connection is counted, Silent ones included, before any handshake.
      ++tcp_count;
    }
    if (options.mode == Mode::Silent) {
      silent.push_back(std::move(socket));
    } else if (tls) {
      std::make_shared<Peer<TlsWs>>(*this, std::move(socket), *tls)->start();
    } else {
      std::make_shared<Peer<PlainWs>>(*this, std::move(socket))->start();
    }
    accept_next();
  });
}

TestRelayServer::TestRelayServer() : TestRelayServer(Options{}) {}

TestRelayServer::TestRelayServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  if (impl_->options.tls) {
    impl_->tls.emplace(net::ssl::context::tls_server);
    const TestPki &pki = *impl_->options.tls;
    impl_->tls->use_certificate_chain(net::buffer(pki.cert_pem));
    impl_->tls->use_private_key(net::buffer(pki.key_pem), net::ssl::context::pem);
  }
  // Port 0 lets the system pick a free port, read back after listen so port() needs no lock.
  tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->work.emplace(impl_->io.get_executor());
  impl_->accept_next();
  // The accept is armed before the thread starts, so the first connection is served as soon as
  // run() begins.
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

TestRelayServer::~TestRelayServer() {
  impl_->work.reset();
  // Stopping the context makes run() return, so join finishes; peers the test never accepted are
  // then released.
  impl_->io.stop();
  impl_->thread.join();
  std::lock_guard lock(impl_->mutex);
  impl_->accepted.clear();
}

std::uint16_t TestRelayServer::port() const { return impl_->port; }

std::string TestRelayServer::base_address(const std::string &host) const {
  return std::string(impl_->tls ? "https://" : "http://") + host + ":" + std::to_string(port());
}

std::shared_ptr<TestPeer> TestRelayServer::accept(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  // Returns nullptr if no connection finished its WebSocket handshake within the timeout.
  if (!impl_->changed.wait_for(lock, timeout, [&] { return !impl_->accepted.empty(); })) return nullptr;
  auto peer = impl_->accepted.front();
  impl_->accepted.pop_front();
  return peer;
}

std::size_t TestRelayServer::tcp_accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->tcp_count;
}

std::uint16_t closed_port() {
  net::io_context io;
  // The port is bound, then released when the acceptor is destroyed on return.
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

} // namespace lumoth::test
