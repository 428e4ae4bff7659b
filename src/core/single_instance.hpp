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
//
// A copy that is ending stops listening first and keeps the lock until its
// last writes are on disk: a start meanwhile finds the lock taken and no one
// to ask, waits for the lock and then runs as the profile's copy.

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

  // Called once the panel that one request asked for is up; from any
  // thread, at any time, even after the lock has gone.
  using Shown = std::function<void()>;
  // Answers the show requests of later starts on a thread of its own, calling
  // `show` there for each. A start is told its request was met only once
  // `show` has called its `Shown`: a copy that ends first never tells a
  // start that its panel came up. Every peer is served on its own, with its
  // own time limit to send its request, so an idle one never holds up
  // another; once its show is asked for, it waits for `Shown` however long
  // that takes. Requests from other users are refused.
  void listen(std::function<void(Shown)> show);
  // Stops listening and removes the socket, the lock kept: later starts wait
  // for it. Requests not yet answered are hung up on, and their starts try
  // again.
  void stop_listening();
  // Stops listening and gives the lock up. Also done by the destructor.
  void release();

private:
  struct ShownRequests;
  void serve();

  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int socket_fd_ = -1;
  std::string why_not_held_;
  int stop_fds_[2] = {-1, -1};
  std::function<void(Shown)> show_;
  std::shared_ptr<ShownRequests> shown_; // shared with every Shown handed out
  std::thread listener_;
};

// Takes the profile folder `folder` (made if missing) for this copy, or, when
// a running copy holds it, asks that copy to show its panel and returns no
// lock. `spare_folder` (none when empty) holds the lock when the profile
// folder cannot. A copy that holds the lock without listening is ending: the
// start waits for it to let go. Fails when the folder cannot be made, or
// when within `patience` the running copy neither answers nor lets go. A
// request is asked once: its answer is awaited until the patience is spent,
// and at least 2 s, since a second request would show the panel twice.
Expected<std::unique_ptr<InstanceLock>> claim_profile(const std::filesystem::path &folder,
                                                      std::chrono::milliseconds patience = kHandOffPatience,
                                                      const std::filesystem::path &spare_folder = {});

} // namespace lumoth
