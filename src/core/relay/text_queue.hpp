#pragma once
// A bounded first-in first-out queue of texts with one sending end and one
// receiving end. Putting never waits; the receiving end still yields what
// was queued after the sending end is gone, then reports the queue closed.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace lumoth {

namespace detail {
struct TextQueueState;
}

class TextReceiver;

class TextSender {
public:
  enum class Put { Queued, Full, ReceiverGone };

  TextSender(TextSender &&) noexcept = default;
  TextSender &operator=(TextSender &&other) noexcept;
  ~TextSender();

  Put try_put(std::string text);

private:
  friend std::pair<TextSender, TextReceiver> make_text_queue(std::size_t capacity);
  explicit TextSender(std::shared_ptr<detail::TextQueueState> state) : state_(std::move(state)) {}
  void release();

  std::shared_ptr<detail::TextQueueState> state_;
};

class TextReceiver {
public:
  enum class Take { Text, Empty, Closed };

  TextReceiver() = default; // holds no queue: always closed
  TextReceiver(TextReceiver &&) noexcept = default;
  TextReceiver &operator=(TextReceiver &&other) noexcept;
  ~TextReceiver();

  // Moves the oldest text into `text`; Closed once the sender is gone and
  // nothing is left.
  Take take(std::string &text);
  // Whether the queue holds as many texts as it has room for.
  bool full() const;
  // Calls `wake` once, on the thread that makes the queue ready (or at once
  // when it already is): a text arrived or the sender is gone. Replaces an
  // earlier wish.
  void when_ready(std::function<void()> wake);

private:
  friend std::pair<TextSender, TextReceiver> make_text_queue(std::size_t capacity);
  explicit TextReceiver(std::shared_ptr<detail::TextQueueState> state) : state_(std::move(state)) {}
  void release();

  std::shared_ptr<detail::TextQueueState> state_;
};

std::pair<TextSender, TextReceiver> make_text_queue(std::size_t capacity);

} // namespace lumoth
