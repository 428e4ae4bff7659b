/*
 * Counts in-flight texts under a mutex, pausing at either limit.
 */
#include "core/relay/in_flight.hpp"

namespace lumoth {

bool InFlight::add(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  ++texts_;
  bytes_ += bytes;
  if (texts_ >= kInFlightTexts || bytes_ >= kInFlightBytes) paused_ = true;
  return paused_;
}

bool InFlight::remove(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  --texts_;
  bytes_ -= bytes;
  // Resuming only at half of both limits keeps the reader from toggling on every text.
  if (!paused_ || texts_ > kInFlightTexts / 2 || bytes_ > kInFlightBytes / 2) return false;
  paused_ = false;
  return true;
}

} // namespace lumoth
