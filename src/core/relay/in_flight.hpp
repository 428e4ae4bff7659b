#pragma once
// Server texts handed to the page side and not yet delivered to it. The
// relay task stops reading from the socket while too many are in flight,
// so that a flood waits in TCP, at the relay server, instead of piling up
// in this process; nothing is dropped.

#include <cstddef>
#include <mutex>

namespace lumoth {

inline constexpr std::size_t kInFlightTexts = 256;
inline constexpr std::size_t kInFlightBytes = 16 * 1024 * 1024;

// Shared by the relay task (add) and the main thread (remove).
class InFlight {
public:
  // Counts one text of `bytes`; answers whether the reader must pause:
  // the count or the bytes reached their limit.
  bool add(std::size_t bytes);
  // Uncounts one; answers whether a paused reader must resume now: both
  // are down to half their limits.
  bool remove(std::size_t bytes);

private:
  std::mutex mutex_;
  std::size_t texts_ = 0;
  std::size_t bytes_ = 0;
  bool paused_ = false;
};

} // namespace lumoth
