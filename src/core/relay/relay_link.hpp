#pragma once
// The relay connection's shared state: the sending end of the current relay
// task's outgoing queue (behind its lock) and the generation counter. The
// Runtime owns exactly one.
//
// The counter is always advanced before the matching change of the outbox,
// and the comparisons that decide whether an attempt or a task may still
// change the outbox are made while the outbox lock is held.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/relay/text_queue.hpp"

namespace boost::asio::ssl {
class context;
}

namespace lumoth {

inline constexpr std::size_t kOutboxCapacity = 64;
// A relay that stops answering is noticed by a ping: one goes out after
// this long without a frame from the server, or while the outgoing queue
// is full...
inline constexpr std::chrono::milliseconds kPingAfterIdle{10'000};
// ...and with no pong this long after it the connection has failed.
inline constexpr std::chrono::milliseconds kPongLimit{10'000};

// The steps of one connection, in order; a failed attempt goes straight to
// Finished.
enum class RelayPhase {
  Connecting,       // resolve, TCP, TLS, WebSocket handshake
  AwaitingGreeting, // the server's first message
  Greeted,          // writing the auth message, installing the outbox
  Relaying,         // the relay task
  Ending,           // reported to the page; closing the WebSocket
  Finished,         // failed attempt or ended task: nothing more happens
};

struct TransportOptions {
  // Name resolution, TCP, TLS and the WebSocket handshake together.
  std::chrono::milliseconds connect_limit{10'000};
  // From the end of the handshake to the server's first message.
  std::chrono::milliseconds greeting_limit{5'000};
  // How long an ending connection waits for the server's close reply.
  std::chrono::milliseconds close_limit{5'000};
  // Keeping the connection alive; shorter only in tests.
  std::chrono::milliseconds ping_after_idle{kPingAfterIdle};
  std::chrono::milliseconds pong_limit{kPongLimit};
  // Extra trusted roots (PEM). Test code only: the program never sets it.
  std::vector<std::string> extra_roots_pem;
  // Test code only: called on the connection's strand when attempt `number`
  // enters a phase, and when it stops reading because the page side is behind.
  std::function<void(std::uint64_t number, RelayPhase phase)> on_phase;
  std::function<void(std::uint64_t number)> on_reading_paused;
};

class RelayLink {
public:
  enum class Send { Queued, NoConnection, FullOrGone };

  explicit RelayLink(TransportOptions options = {});
  ~RelayLink();
  RelayLink(const RelayLink &) = delete;
  RelayLink &operator=(const RelayLink &) = delete;

  // Atomically increments the counter; answers the new value.
  std::uint64_t advance_generation();
  std::uint64_t generation() const;
  bool is_current(std::uint64_t number) const;

  // Takes the sender out (leaving none) and drops it.
  void drop_outbox();
  // Stores `sender` if `number` is still the generation (dropping any sender
  // that is still there); otherwise drops `sender` and answers false.
  bool install_outbox(std::uint64_t number, TextSender sender);
  // Empties the outbox if `number` is still the generation; answers whether
  // it was.
  bool release_outbox_if_current(std::uint64_t number);
  // The non-blocking put of `socket_send`.
  Send send(std::string text);
  bool has_outbox() const;

  const TransportOptions &options() const { return options_; }
  // Built once, on first use: the built-in roots plus any extra ones.
  std::shared_ptr<boost::asio::ssl::context> tls_context();

private:
  const TransportOptions options_;
  std::atomic<std::uint64_t> generation_{0};
  mutable std::mutex outbox_mutex_;
  std::optional<TextSender> outbox_;

  std::once_flag tls_once_;
  std::shared_ptr<boost::asio::ssl::context> tls_context_;
};

} // namespace lumoth
