#pragma once
// A value with its own lock, held only for a copy or an assignment.

#include <mutex>

namespace lumoth {

template <class T> class Guarded {
public:
  explicit Guarded(T value = T()) : value_(std::move(value)) {}
  Guarded(const Guarded &) = delete;
  Guarded &operator=(const Guarded &) = delete;

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Runs `f` on the value under the lock; `f` must not block.
  template <class F> auto with(F &&f) const {
    std::lock_guard lock(mutex_);
    return f(value_);
  }
  template <class F> auto with(F &&f) {
    std::lock_guard lock(mutex_);
    return f(value_);
  }

private:
  mutable std::mutex mutex_;
  T value_;
};

} // namespace lumoth
