/*
 * Both ends share one state object, each holding it through a shared pointer, and every field is
 * read and changed under its mutex. Each end's release marks its side gone and takes the stored
 * wake callback, and wake callbacks run only after the mutex is unlocked. A moved-from end holds
 * no state, so its release and destructor do nothing.
 */
#include "core/relay/text_queue.hpp"

#include <deque>
#include <mutex>

namespace lumoth {

namespace detail {
struct TextQueueState {
  explicit TextQueueState(std::size_t capacity) : capacity(capacity) {}

  const std::size_t capacity;
  std::mutex mutex;
  std::deque<std::string> texts;
  bool sender_alive = true;
  bool receiver_alive = true;
  std::function<void()> wake;
};
} // namespace detail

std::pair<TextSender, TextReceiver> make_text_queue(std::size_t capacity) {
  auto state = std::make_shared<detail::TextQueueState>(capacity);
  return {TextSender(state), TextReceiver(state)};
}

// --- sending end ---------------------------------------------------------

TextSender &TextSender::operator=(TextSender &&other) noexcept {
  if (this != &other) {
    // Releases the queue this end held before taking over the other's, so that queue's receiver
    // sees its sender gone.
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

TextSender::~TextSender() { release(); }

void TextSender::release() {
  if (!state_) return;
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_alive = false;
    wake = std::exchange(state_->wake, nullptr);
  }
  state_.reset();
  // Waking the receiver lets it take what is left and then see Closed.
  if (wake) wake();
}

TextSender::Put TextSender::try_put(std::string text) {
  if (!state_) return Put::ReceiverGone;
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return Put::ReceiverGone;
    // With capacity 64, a 65th text while 64 wait answers Full, and nothing queued is dropped.
    if (state_->texts.size() >= state_->capacity) return Put::Full;
    state_->texts.push_back(std::move(text));
    wake = std::exchange(state_->wake, nullptr);
  }
  if (wake) wake();
  return Put::Queued;
}

// --- receiving end -------------------------------------------------------

TextReceiver &TextReceiver::operator=(TextReceiver &&other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

TextReceiver::~TextReceiver() { release(); }

void TextReceiver::release() {
  if (!state_) return;
  std::function<void()> wake;
  std::deque<std::string> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    // Queued texts are moved out and destroyed after the lock is released, when `dropped` goes out
    // of scope; a later try_put answers ReceiverGone.
    dropped.swap(state_->texts);
    wake = std::exchange(state_->wake, nullptr);
  }
  state_.reset();
  // `wake` is destroyed here, outside the lock, without being called.
}

TextReceiver::Take TextReceiver::take(std::string &text) {
  if (!state_) return Take::Closed;
  std::lock_guard lock(state_->mutex);
  if (!state_->texts.empty()) {
    text = std::move(state_->texts.front());
    state_->texts.pop_front();
    return Take::Text;
  }
  // An empty queue reads Empty while the sender lives and Closed once it is gone.
  return state_->sender_alive ? Take::Empty : Take::Closed;
}

bool TextReceiver::full() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->texts.size() >= state_->capacity;
}

void TextReceiver::when_ready(std::function<void()> wake) {
  if (!state_) {
    wake();
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    if (state_->texts.empty() && state_->sender_alive) {
      state_->wake = std::move(wake);
      return;
    }
  }
  wake();
}

} // namespace lumoth
