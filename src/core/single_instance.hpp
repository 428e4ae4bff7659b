#pragma once
// One running copy per profile. The first copy to start holds a lock on a
// file in the profile folder and listens on a socket beside it; a later start
// on the same profile finds the lock taken and asks that copy to show its
// panel instead of running a second one. The lock goes with the process that
// holds it, so a crashed copy never blocks the next start.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/expected.hpp"

namespace lumoth {

inline constexpr const char *kInstanceLockFile = "instance.lock";
inline constexpr const char *kInstanceSocketFile = "instance.sock";

// This copy's hold on a profile folder, while it lives.
class InstanceLock {
public:
  InstanceLock(std::filesystem::path folder, int lock_fd, int socket_fd);
  ~InstanceLock();
  InstanceLock(const InstanceLock &) = delete;
  InstanceLock &operator=(const InstanceLock &) = delete;

  // Answers the show requests of later starts, calling `show` on a thread of
  // its own for each. Requests from other users are refused.
  void listen(std::function<void()> show);
  // Stops listening, removes the socket and gives the lock up. Also done by
  // the destructor.
  void release();

private:
  void serve();

  std::filesystem::path folder_;
  int lock_fd_;
  int socket_fd_; // -1 when the socket's path is too long for the system
  int stop_fds_[2] = {-1, -1};
  std::function<void()> show_;
  std::thread listener_;
};

// Takes the profile folder `folder` (made if missing) for this copy, or, when
// a running copy holds it, asks that copy to show its panel and returns no
// lock. Fails when the folder cannot be made or locked, or when the running
// copy does not answer within `patience`.
Expected<std::unique_ptr<InstanceLock>>
claim_profile(const std::filesystem::path &folder,
              std::chrono::milliseconds patience = std::chrono::milliseconds(5000));

} // namespace lumoth
