#pragma once
// One running copy per profile. The first copy to start holds a lock on a
// file in the profile folder and listens on a socket beside it; a later start
// on the same profile finds the lock taken and asks that copy to show its
// panel instead of running a second one. The lock goes with the process that
// holds it, so a crashed copy never blocks the next start.
//
// A profile folder that cannot hold them (read-only, or a link where the
// files belong) sends both to a spare folder, named there after the profile
// folder; every copy looks in the same places in the same order, so they
// still meet. Where neither can hold them the copy starts unguarded.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/expected.hpp"

namespace lumoth {

inline constexpr const char *kInstanceLockFile = "instance.lock";
inline constexpr const char *kInstanceSocketFile = "instance.sock";
inline constexpr std::chrono::milliseconds kHandOffPatience{5000};

// This copy's hold on a profile, while it lives.
class InstanceLock {
public:
  InstanceLock(std::filesystem::path socket_path, int lock_fd, int socket_fd);
  // A copy that runs without the lock, and why.
  explicit InstanceLock(std::string why_not_held);
  ~InstanceLock();
  InstanceLock(const InstanceLock &) = delete;
  InstanceLock &operator=(const InstanceLock &) = delete;

  bool held() const { return lock_fd_ >= 0; }
  const std::string &why_not_held() const { return why_not_held_; }
  const std::filesystem::path &socket_path() const { return socket_path_; }

  // Answers the show requests of later starts on a thread of its own, calling
  // `show` there for each. Every peer is served on its own, with its own
  // time limit, so an idle one never holds up another. Requests from other
  // users are refused.
  void listen(std::function<void()> show);
  // Stops listening, removes the socket and gives the lock up. Also done by
  // the destructor.
  void release();

private:
  void serve();

  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int socket_fd_ = -1;
  std::string why_not_held_;
  int stop_fds_[2] = {-1, -1};
  std::function<void()> show_;
  std::thread listener_;
};

// Takes the profile folder `folder` (made if missing) for this copy, or, when
// a running copy holds it, asks that copy to show its panel and returns no
// lock. `spare_folder` (none when empty) holds the lock when the profile
// folder cannot. Fails when the folder cannot be made, or when the running
// copy does not answer within `patience`.
Expected<std::unique_ptr<InstanceLock>> claim_profile(const std::filesystem::path &folder,
                                                      std::chrono::milliseconds patience = kHandOffPatience,
                                                      const std::filesystem::path &spare_folder = {});

} // namespace lumoth
