#pragma once
// A layer under the WebSocket that lets every byte pass and follows the
// server's frame headers in what is read. A message that declares more than
// the inbound limit is then known from its header alone: Beast reports a
// message only as its bytes come, and a server may promise far more than it
// ever sends.

#include <boost/asio/associated_allocator.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/detail/handler_cont_helpers.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace lumoth {

// A data message whose frames have declared more than the limit so far.
struct DeclaredOversize {
  std::uint64_t message = 0; // counted from 1, data messages only
  bool text = false;
  bool after_control = false; // a control frame came before the header that passed
};

// Reads the server's side of a client connection: first the handshake's
// answer (up to its blank line), then frames, which from a server carry no
// mask. Control frames between the pieces of a message belong to no message.
class FrameHeaders {
public:
  explicit FrameHeaders(std::uint64_t limit) : limit_(limit) {}

  // Takes the next bytes read; answers the message that passed the limit in
  // them, once per message.
  std::optional<DeclaredOversize> take(const unsigned char *bytes, std::size_t size);

private:
  enum class State { Answer, Header, Payload };

  // The header in header_ is whole: starts its payload.
  std::optional<DeclaredOversize> on_header();

  std::uint64_t limit_;
  State state_ = State::Answer;
  std::size_t answer_matched_ = 0; // bytes of "\r\n\r\n" in a row
  unsigned char header_[14] = {};
  std::size_t header_size_ = 0;
  std::uint64_t payload_left_ = 0;
  std::uint64_t messages_ = 0;
  bool seen_control_ = false;
  bool text_ = false;
  std::uint64_t declared_ = 0; // the current message, all its frames so far
  bool reported_ = false;
};

template <class Next> class FrameWatch {
public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;

  template <class... Args>
  explicit FrameWatch(Args &&...args) : next_(std::forward<Args>(args)...), headers_(0) {}

  // `on_oversize` runs inside the read that brought the header, so it must
  // start no I/O itself.
  void watch(std::uint64_t limit, std::function<void(DeclaredOversize)> on_oversize) {
    headers_ = FrameHeaders(limit);
    on_oversize_ = std::move(on_oversize);
  }

  Next &next_layer() { return next_; }
  const Next &next_layer() const { return next_; }
  executor_type get_executor() { return next_.get_executor(); }

  template <class Buffers, class Handler> auto async_read_some(const Buffers &buffers, Handler &&handler) {
    return boost::asio::async_initiate<Handler, void(boost::system::error_code, std::size_t)>(
        [this](auto done, const Buffers &into) {
          next_.async_read_some(into, Followed<Buffers, decltype(done)>{this, into, std::move(done)});
        },
        handler, buffers);
  }

  template <class Buffers, class Handler> auto async_write_some(const Buffers &buffers, Handler &&handler) {
    return next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

private:
  // The read's completion: follows the bytes, then hands on. It keeps the
  // handler's executor, allocator and continuation hint, so that Beast's
  // reads are scheduled as they would be without this layer.
  template <class Buffers, class Handler> struct Followed {
    FrameWatch *watch;
    Buffers into;
    Handler done;

    using executor_type = boost::asio::associated_executor_t<Handler, typename Next::executor_type>;
    using allocator_type = boost::asio::associated_allocator_t<Handler>;
    executor_type get_executor() const noexcept {
      return boost::asio::get_associated_executor(done, watch->next_.get_executor());
    }
    allocator_type get_allocator() const noexcept { return boost::asio::get_associated_allocator(done); }

    void operator()(boost::system::error_code ec, std::size_t size) {
      watch->follow(into, size);
      std::move(done)(ec, size);
    }

    friend bool asio_handler_is_continuation(Followed *self) {
      return boost_asio_handler_cont_helpers::is_continuation(self->done);
    }
  };

  template <class Buffers> void follow(const Buffers &read, std::size_t size) {
    for (auto it = boost::asio::buffer_sequence_begin(read);
         size > 0 && it != boost::asio::buffer_sequence_end(read); ++it) {
      boost::asio::const_buffer piece(*it);
      const std::size_t n = std::min(size, piece.size());
      if (auto oversize = headers_.take(static_cast<const unsigned char *>(piece.data()), n)) {
        if (on_oversize_) on_oversize_(*oversize);
      }
      size -= n;
    }
  }

  Next next_;
  FrameHeaders headers_;
  std::function<void(DeclaredOversize)> on_oversize_;
};

// The closing handshake's end is the next layer's.
template <class Next>
void teardown(boost::beast::role_type role, FrameWatch<Next> &stream, boost::system::error_code &ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, FrameWatch<Next> &stream, Handler &&handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

} // namespace lumoth
