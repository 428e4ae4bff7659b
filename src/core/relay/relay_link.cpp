/*
 * Keeps the current relay task's sender and the generation counter. Attempts and tasks pass the
 * number they were started with, and the outbox changes only while that number is still current,
 * which is checked under the outbox lock. A sender taken out is destroyed after the lock is
 * released.
 */
#include "core/relay/relay_link.hpp"

#include "core/relay/tls_trust.hpp"

namespace lumoth {

RelayLink::RelayLink(TransportOptions options) : options_(std::move(options)) {}

RelayLink::~RelayLink() = default;

// fetch_add answers the old value, so adding one gives the new one: from 4 the counter becomes 5
// and 5 is answered, and the first call answers 1.
std::uint64_t RelayLink::advance_generation() { return generation_.fetch_add(1) + 1; }

std::uint64_t RelayLink::generation() const { return generation_.load(); }

bool RelayLink::is_current(std::uint64_t number) const { return generation_.load() == number; }

void RelayLink::drop_outbox() {
  std::optional<TextSender> old;
  {
    std::lock_guard lock(outbox_mutex_);
    old.swap(outbox_);
  }
  // `old` is dropped here, after the lock: its task sees the queue close.
}

bool RelayLink::install_outbox(std::uint64_t number, TextSender sender) {
  std::optional<TextSender> old;
  {
    std::lock_guard lock(outbox_mutex_);
    if (!is_current(number)) return false;
    old.swap(outbox_);
    outbox_.emplace(std::move(sender));
  }
  return true;
}

bool RelayLink::release_outbox_if_current(std::uint64_t number) {
  std::optional<TextSender> old;
  {
    std::lock_guard lock(outbox_mutex_);
    if (!is_current(number)) return false;
    old.swap(outbox_);
  }
  return true;
}

RelayLink::Send RelayLink::send(std::string text) {
  std::lock_guard lock(outbox_mutex_);
  if (!outbox_) return Send::NoConnection;
  // Both Full and ReceiverGone from the queue map to FullOrGone.
  return outbox_->try_put(std::move(text)) == TextSender::Put::Queued ? Send::Queued : Send::FullOrGone;
}

bool RelayLink::has_outbox() const {
  std::lock_guard lock(outbox_mutex_);
  return outbox_.has_value();
}

std::shared_ptr<boost::asio::ssl::context> RelayLink::tls_context() {
  std::call_once(tls_once_, [this] { tls_context_ = make_client_tls_context(options_.extra_roots_pem); });
  return tls_context_;
}

} // namespace lumoth
