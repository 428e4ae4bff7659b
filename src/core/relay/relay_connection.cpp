#include "core/relay/relay_connection.hpp"
#include "core/window_rules.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/json.hpp"
#include "core/json_text.hpp"
#include "core/relay/endpoint.hpp"
#include "core/relay/frame_watch.hpp"
#include "core/relay/in_flight.hpp"
#include "core/relay/opening.hpp"
#include "core/relay/relay_link.hpp"
#include "core/relay/texts.hpp"
#include "core/relay/tls_trust.hpp"
#include "shell/shell.hpp"

namespace lumoth {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using Strand = net::strand<net::io_context::executor_type>;
using Clock = std::chrono::steady_clock;

using PlainStream = websocket::stream<FrameWatch<tcp::socket>>;
using TlsStream = websocket::stream<FrameWatch<beast::ssl_stream<tcp::socket>>>;

constexpr const char *kWireEvent = "wire";

using Phase = RelayPhase;

// How a read of one server message ended.
enum class Inbound { Message, Oversize, Error };

// A read that completed before the relay task took over from the attempt.
struct HeldRead {
  Inbound kind = Inbound::Error;
  bool text = false;
};

// Everything runs on the connection's strand; the object lives as long as
// one of its operations is pending.
template <class Ws> class Connection : public std::enable_shared_from_this<Connection<Ws>> {
public:
  template <class... Layer>
  Connection(Strand strand, RelayLink &link, Shell &shell, std::uint64_t number, RelaySettings settings,
             EndpointParts endpoint, std::function<void(Status)> finish, std::shared_ptr<void> anchor,
             Layer &...layer)
      : strand_(strand), link_(link), shell_(shell), number_(number), settings_(std::move(settings)),
        endpoint_(std::move(endpoint)), finish_(std::move(finish)), anchor_(std::move(anchor)),
        ws_(strand, layer...), resolver_(strand), timer_(strand), keep_alive_(strand) {}

  void start() {
    ws_.next_layer().watch(kInboundLimit, [this](DeclaredOversize oversize) {
      declared_ = oversize;
      net::post(strand_, [self = self_()] { self->on_declared_oversize(); });
    });
    if constexpr (std::is_same_v<Ws, TlsStream>) {
      if (!expect_peer_name(ws_.next_layer().next_layer().native_handle(), endpoint_.lookup_host).ok()) {
        return fail(relay_text::kConnectFailed);
      }
    }
    timer_.expires_after(link_.options().connect_limit);
    timer_.async_wait([self = self_()](error_code ec) { self->on_connect_limit(ec); });
    resolver_.async_resolve(endpoint_.lookup_host, endpoint_.port,
                            [self = self_()](error_code ec, tcp::resolver::results_type results) {
                              self->on_resolved(ec, std::move(results));
                            });
  }

private:
  std::shared_ptr<Connection> self_() { return this->shared_from_this(); }

  void enter(Phase phase) {
    phase_ = phase;
    if (const auto &observe = link_.options().on_phase) observe(number_, phase);
  }

  // --- opening exchange ------------------------------------------------

  // Answers at once, without waiting for the pending step to notice: a name
  // look-up in progress cannot be interrupted.
  void on_connect_limit(error_code ec) {
    if (ec || phase_ != Phase::Connecting) return;
    fail(relay_text::kConnectTimeout);
  }

  void connect_failed() { fail(relay_text::kConnectFailed); }

  void on_resolved(error_code ec, tcp::resolver::results_type results) {
    if (phase_ != Phase::Connecting) return;
    if (ec) return connect_failed();
    net::async_connect(
        beast::get_lowest_layer(ws_), results,
        [self = self_()](error_code ec, const tcp::endpoint &) { self->on_tcp_connected(ec); });
  }

  void on_tcp_connected(error_code ec) {
    if (phase_ != Phase::Connecting) return;
    if (ec) return connect_failed();
    // Each text is written whole: waiting to coalesce it with the next only
    // delays it (by a delayed acknowledgement when one is still unanswered).
    error_code ignored;
    beast::get_lowest_layer(ws_).set_option(tcp::no_delay(true), ignored);
    if constexpr (std::is_same_v<Ws, TlsStream>) {
      ws_.next_layer().next_layer().async_handshake(
          net::ssl::stream_base::client, [self = self_()](error_code ec) { self->on_tls_done(ec); });
    } else {
      websocket_handshake();
    }
  }

  void on_tls_done(error_code ec) {
    if (phase_ != Phase::Connecting) return;
    if (ec) return connect_failed();
    websocket_handshake();
  }

  void websocket_handshake() {
    ws_.async_handshake(endpoint_.host_header, endpoint_.target,
                        [self = self_()](error_code ec) { self->on_handshake_done(ec); });
  }

  void on_handshake_done(error_code ec) {
    if (phase_ != Phase::Connecting) return;
    if (ec) return connect_failed();
    timer_.cancel();
    if (!link_.is_current(number_)) return fail(relay_text::kReplaced);

    // No limit inside Beast: read_next applies it, so that the close frame
    // for an oversized text is ours (one without a status code).
    ws_.read_message_max(0);
    // Each text goes out as one frame: Beast would cut long ones into 4 KiB
    // pieces, and a relay may read frame by frame.
    ws_.auto_fragment(false);
    ws_.control_callback(
        [this](websocket::frame_type kind, beast::string_view payload) { on_control_frame(kind, payload); });
    enter(Phase::AwaitingGreeting);
    timer_.expires_after(link_.options().greeting_limit);
    timer_.async_wait([self = self_()](error_code ec) {
      if (!ec && self->phase_ == Phase::AwaitingGreeting) self->fail(relay_text::kNetworkError);
    });
    read_next();
  }

  // Ping and pong frames: during the wait for the greeting their payload is
  // the greeting. A close frame is none: the read then ends with an error,
  // as for a connection that ended before the greeting. Beast itself
  // answers pings with the same payload and replies to a close.
  void on_control_frame(websocket::frame_type kind, beast::string_view payload) {
    if (kind == websocket::frame_type::close && (phase_ == Phase::Relaying || phase_ == Phase::Greeted)) {
      // Not from inside Beast's read, which goes on to write the reply.
      net::post(strand_, [self = self_()] { self->on_peer_close(); });
      return;
    }
    if (phase_ == Phase::Relaying) {
      last_heard_ = Clock::now();
      if (kind == websocket::frame_type::pong) ping_sent_.reset();
      return;
    }
    if (phase_ != Phase::AwaitingGreeting || kind == websocket::frame_type::close) return;
    std::string text(payload);
    enter(Phase::Greeted);
    // Not from inside Beast's read: the exchange continues from the strand.
    net::post(strand_, [self = self_(), text = std::move(text)] { self->on_greeting(text); });
  }

  void on_greeting(const std::string &text) {
    if (phase_ != Phase::Greeted) return;
    timer_.cancel();
    if (!is_greeting(text)) return fail(relay_text::kUpdateRequired);
    outgoing_ = auth_message(settings_.hidden);
    ws_.text(true);
    ws_.async_write(net::buffer(outgoing_),
                    [self = self_()](error_code ec, std::size_t) { self->on_auth_written(ec); });
    // The header of the message after the greeting may have come in the
    // same read: its report was then handled before the greeting counted.
    on_declared_oversize();
  }

  void on_auth_written(error_code ec) {
    if (phase_ != Phase::Greeted) return;
    if (ec) return fail(relay_text::kAuthSendFailed);
    auto [sender, receiver] = make_text_queue(kOutboxCapacity);
    if (!link_.install_outbox(number_, std::move(sender))) return fail(relay_text::kReplaced);
    receiver_ = std::move(receiver);
    enter(Phase::Relaying);
    std::exchange(finish_, nullptr)(done());
    last_heard_ = Clock::now();
    keep_alive_after(link_.options().ping_after_idle);

    if (held_read_) {
      HeldRead held = *std::exchange(held_read_, std::nullopt);
      on_inbound(held.kind, held.text);
    } else if (peer_closed_) {
      return on_peer_close(); // its read is still replying
    } else if (!reading_) {
      read_next();
    }
    pump_outgoing();
  }

  // A failed attempt drops the connection without a close frame.
  void fail(const char *message) {
    if (phase_ == Phase::Finished) return;
    enter(Phase::Finished);
    timer_.cancel();
    resolver_.cancel();
    close_socket();
    if (finish_) std::exchange(finish_, nullptr)(lumoth::fail(message));
  }

  // --- reading -----------------------------------------------------------

  // Reads the next piece of a message, at most one byte past the limit so
  // that an oversized message is noticed without Beast failing the stream:
  // the close frame that ends the connection stays ours.
  void read_next() {
    reading_ = true;
    ws_.async_read_some(inbound_, kInboundLimit + 1 - inbound_.size(),
                        [self = self_()](error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(error_code ec) {
    reading_ = false;
    // The read that met the server's close frame ends with the closing
    // handshake (or with the socket).
    if (phase_ == Phase::Ending && peer_closed_) return on_closed();
    if (phase_ == Phase::Ending || phase_ == Phase::Finished) return;
    if (!ec) last_heard_ = Clock::now();
    // Past the greeting, binary messages are ignored whatever their size:
    // nothing of them is kept, so they never reach the limit.
    if (!ec && phase_ != Phase::AwaitingGreeting && ws_.got_binary()) inbound_.consume(inbound_.size());
    Inbound kind = Inbound::Message;
    if (ec) {
      kind = Inbound::Error;
    } else if (inbound_.size() > kInboundLimit) {
      kind = Inbound::Oversize;
    } else if (!ws_.is_message_done()) {
      return read_next();
    } else {
      ++messages_done_;
    }
    switch (phase_) {
    case Phase::AwaitingGreeting:
      if (kind == Inbound::Error) return fail(relay_text::kNetworkError);
      if (kind == Inbound::Oversize) return fail(relay_text::kUpdateRequired);
      enter(Phase::Greeted);
      {
        std::string text = beast::buffers_to_string(inbound_.data());
        inbound_.consume(inbound_.size());
        on_greeting(text);
      }
      return;
    case Phase::Greeted: // after a control-frame greeting: kept for the task
      held_read_ = HeldRead{kind, ws_.got_text()};
      return;
    default:
      return on_inbound(kind, ws_.got_text());
    }
  }

  void on_inbound(Inbound kind, bool text) {
    if (kind != Inbound::Message) return end();
    bool pause = false;
    if (text && link_.is_current(number_)) {
      // Checked, not parsed: the page reads the message itself, so the text
      // it gets is this one, and no tree is built and written out again.
      std::optional<JsonText> message =
          JsonText::check(std::string(static_cast<const char *>(inbound_.data().data()), inbound_.size()));
      if (message) pause = hand_to_page(*message, inbound_.size());
    }
    inbound_.consume(inbound_.size());
    if (declared_next() && declared_->text) return end();
    if (pause) {
      read_paused_ = true; // TCP now holds back the server
      if (const auto &observe = link_.options().on_reading_paused) observe(number_);
      return;
    }
    read_next();
  }

  // Whether the message after those handled is one whose header declared
  // more than the limit.
  bool declared_next() const { return declared_ && declared_->message == messages_done_ + 1; }

  // A header promised more than the limit: that message is refused as soon as
  // the ones before it are handled, without waiting for its bytes. Past the
  // greeting only texts count; binary messages are never kept.
  void on_declared_oversize() {
    if (!declared_next()) return; // the messages before it come first
    switch (phase_) {
    case Phase::AwaitingGreeting:
      // It is the greeting, unless a control frame came first: that one is
      // the greeting, and this message is judged once it has been taken.
      if (!declared_->after_control) fail(relay_text::kUpdateRequired);
      return;
    case Phase::Greeted:
      if (declared_->text) held_read_ = HeldRead{Inbound::Oversize, true};
      return;
    case Phase::Relaying:
      if (declared_->text) end();
      return;
    default:
      return;
    }
  }

  // Emits one server message; answers whether reading must pause until the
  // page side has caught up.
  bool hand_to_page(const JsonText &message, std::size_t bytes) {
    const bool pause = in_flight_->add(bytes);
    shell_.emit_text_to_then(
        kManager, kWireEvent, message,
        [in_flight = in_flight_, bytes, strand = strand_, weak = std::weak_ptr<Connection>(self_())] {
          if (!in_flight->remove(bytes)) return;
          net::post(strand, [weak] {
            if (auto self = weak.lock()) self->resume_reading();
          });
        });
    return pause;
  }

  void resume_reading() {
    if (phase_ != Phase::Relaying || !read_paused_) return;
    read_paused_ = false;
    last_heard_ = Clock::now(); // nothing could be heard while paused
    ping_sent_.reset();
    read_next();
  }

  // --- writing -----------------------------------------------------------

  void pump_outgoing() {
    if (phase_ != Phase::Relaying || writing_) return;
    switch (receiver_.take(outgoing_)) {
    case TextReceiver::Take::Text:
      writing_ = true;
      ws_.text(true);
      ws_.async_write(net::buffer(outgoing_), [self = self_()](error_code ec, std::size_t) {
        self->writing_ = false;
        if (ec) return self->end();
        self->pump_outgoing();
      });
      return;
    case TextReceiver::Take::Empty:
      receiver_.when_ready([weak = std::weak_ptr<Connection>(self_())] {
        if (auto self = weak.lock()) net::post(self->strand_, [self] { self->pump_outgoing(); });
      });
      return;
    case TextReceiver::Take::Closed:
      return end();
    }
  }

  // --- keeping alive -------------------------------------------------------

  void keep_alive_after(Clock::duration wait) {
    keep_alive_.expires_after(wait);
    keep_alive_.async_wait([self = self_()](error_code ec) {
      if (!ec) self->on_keep_alive();
    });
  }

  // A server that stops answering leaves the connection open for as long as
  // TCP does: a ping it does not answer in time ends it as a failure, so
  // that the page's usual retry follows.
  void on_keep_alive() {
    if (phase_ != Phase::Relaying) return;
    const TransportOptions &options = link_.options();
    const auto now = Clock::now();
    // Not reading, a pong could not be seen: the keep-alive rests until
    // the page side has caught up.
    if (read_paused_) return keep_alive_after(options.ping_after_idle);
    if (ping_sent_) {
      if (now - *ping_sent_ >= options.pong_limit) return end();
      return keep_alive_after(*ping_sent_ + options.pong_limit - now);
    }
    const auto idle = now - last_heard_;
    if (idle < options.ping_after_idle && !receiver_.full()) {
      return keep_alive_after(options.ping_after_idle - idle);
    }
    ping_sent_ = now;
    if (!pinging_) {
      pinging_ = true;
      // A ping that cannot be written shows as a missing pong.
      ws_.async_ping({}, [self = self_()](error_code) { self->pinging_ = false; });
    }
    keep_alive_after(options.pong_limit);
  }

  // --- the end -----------------------------------------------------------

  // The page learns of the end at once, and the outbox goes with it, so
  // that no text is taken that would never be written; only then the
  // closing handshake, which may wait for the server's reply.
  void end() {
    if (!report_end()) return;
    if (!ws_.is_open()) return on_closed(); // the server closed first; Beast replied
    close_socket_at_limit();
    websocket::stream_base::timeout limits{};
    limits.handshake_timeout = link_.options().close_limit;
    limits.idle_timeout = websocket::stream_base::none();
    limits.keep_alive_pings = false;
    ws_.set_option(limits);
    ws_.async_close(websocket::close_reason{}, [self = self_()](error_code) { self->on_closed(); });
  }

  // The server's close frame is the end: Beast writes the reply, then waits
  // for the server to end TCP before the read completes, which a server that
  // no longer reads may never do. The reply stands as Beast writes it.
  void on_peer_close() {
    peer_closed_ = true;
    if (!report_end()) return; // Greeted: the end follows once the task runs
    close_socket_at_limit();
  }

  // Moves to Ending; answers false when the connection was not relaying.
  bool report_end() {
    if (phase_ != Phase::Relaying) return false;
    enter(Phase::Ending);
    keep_alive_.cancel();
    if (link_.release_outbox_if_current(number_)) {
      shell_.emit_to(kManager, kWireEvent, Json{{"type", "transport.closed"}});
    }
    receiver_ = TextReceiver();
    return true;
  }

  // Beast's own limit only starts once the close frame is out; behind a
  // write the server never reads, it would wait for good.
  void close_socket_at_limit() {
    timer_.expires_after(link_.options().close_limit);
    timer_.async_wait([self = self_()](error_code ec) {
      if (!ec && self->phase_ == Phase::Ending) self->close_socket();
    });
  }

  void on_closed() {
    if (phase_ != Phase::Ending) return;
    enter(Phase::Finished);
    timer_.cancel();
    close_socket();
  }

  void close_socket() {
    error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  Strand strand_;
  RelayLink &link_;
  Shell &shell_;
  const std::uint64_t number_;
  const RelaySettings settings_;
  const EndpointParts endpoint_;
  std::function<void(Status)> finish_;
  std::shared_ptr<void> anchor_; // keeps the TLS context alive

  Ws ws_;
  tcp::resolver resolver_;
  net::steady_timer timer_; // the connect limit, the greeting limit, then the close limit
  Phase phase_ = Phase::Connecting;

  beast::flat_buffer inbound_;
  bool reading_ = false;
  bool read_paused_ = false; // too many texts in flight to the page
  std::shared_ptr<InFlight> in_flight_ = std::make_shared<InFlight>();
  std::optional<HeldRead> held_read_;
  bool peer_closed_ = false;        // the server's close frame came
  std::uint64_t messages_done_ = 0; // data messages read whole, the greeting included
  std::optional<DeclaredOversize> declared_;

  TextReceiver receiver_;
  std::string outgoing_;
  bool writing_ = false;

  net::steady_timer keep_alive_;
  Clock::time_point last_heard_;               // the last frame of any kind from the server
  std::optional<Clock::time_point> ping_sent_; // waiting for its pong
  bool pinging_ = false;
};

} // namespace

void open_relay_connection(net::io_context &context, RelayLink &link, Shell &shell, std::uint64_t number,
                           const RelaySettings &settings, std::function<void(Status)> finish) {
  auto endpoint = split_endpoint(relay_endpoint(settings.server));
  if (!endpoint) return finish(fail(relay_text::kConnectFailed));
  Strand strand = net::make_strand(context);
  if (endpoint->tls) {
    std::shared_ptr<net::ssl::context> tls = link.tls_context();
    auto connection = std::make_shared<Connection<TlsStream>>(
        strand, link, shell, number, settings, std::move(*endpoint), std::move(finish), tls, *tls);
    net::post(strand, [connection] { connection->start(); });
  } else {
    auto connection = std::make_shared<Connection<PlainStream>>(
        strand, link, shell, number, settings, std::move(*endpoint), std::move(finish), nullptr);
    net::post(strand, [connection] { connection->start(); });
  }
}

} // namespace lumoth
