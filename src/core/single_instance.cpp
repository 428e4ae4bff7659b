#include "core/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace lumoth {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kShowAnswer = "ok\n";
constexpr int kExchangeTimeoutMs = 2000;
constexpr auto kRetryInterval = std::chrono::milliseconds(50);

std::string error_text(const std::string &what) { return what + ": " + std::strerror(errno); }

// Nothing when the path does not fit into a socket address.
std::optional<sockaddr_un> socket_address(const fs::path &path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool wait_for(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, timeout_ms) == 1 && (entry.revents & events);
}

// Reads until `expected` has come whole, or gives up.
bool receive(int fd, std::string_view expected) {
  std::string got;
  while (got.size() < expected.size()) {
    if (!wait_for(fd, POLLIN, kExchangeTimeoutMs)) return false;
    char buffer[16];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof(buffer), expected.size() - got.size()));
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got == expected;
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One try at the running copy: true once it has answered.
bool ask_to_show(const fs::path &socket_path) {
  const std::optional<sockaddr_un> address = socket_address(socket_path);
  if (!address) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered = ::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) == 0 &&
                        send_all(fd, kShowRequest) && receive(fd, kShowAnswer);
  ::close(fd);
  return answered;
}

// Listens beside the lock; -1 when the path is too long for a socket.
Expected<int> open_socket(const fs::path &path) {
  const std::optional<sockaddr_un> address = socket_address(path);
  if (!address) return -1;
  // A socket file left by a copy that crashed; the lock says it is ours now.
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(error_text("socket"));
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    std::string message = error_text("cannot listen on " + path.string());
    ::close(fd);
    return fail(message);
  }
  return fd;
}

} // namespace

InstanceLock::InstanceLock(fs::path folder, int lock_fd, int socket_fd)
    : folder_(std::move(folder)), lock_fd_(lock_fd), socket_fd_(socket_fd) {}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::listen(std::function<void()> show) {
  if (socket_fd_ < 0 || listener_.joinable()) return;
  if (::pipe2(stop_fds_, O_CLOEXEC) != 0) return;
  show_ = std::move(show);
  listener_ = std::thread([this] { serve(); });
}

void InstanceLock::serve() {
  for (;;) {
    pollfd entries[2] = {{socket_fd_, POLLIN, 0}, {stop_fds_[0], POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[1].revents) return;
    if (!(entries[0].revents & POLLIN)) continue;
    const int peer = ::accept4(socket_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    // Only the same user may ask; the socket's mode says the same, but a
    // folder made by someone else could let others reach it.
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const bool same_user = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                           credentials.uid == ::geteuid();
    if (same_user && receive(peer, kShowRequest)) {
      show_();
      send_all(peer, kShowAnswer);
    }
    ::close(peer);
  }
}

void InstanceLock::release() {
  if (listener_.joinable()) {
    (void)!::write(stop_fds_[1], "x", 1);
    listener_.join();
  }
  for (int &fd : stop_fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // The socket goes before the lock, so that it never removes the socket of
  // the copy that takes the lock next.
  if (socket_fd_ >= 0) {
    ::close(socket_fd_);
    ::unlink((folder_ / kInstanceSocketFile).c_str());
    socket_fd_ = -1;
  }
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

Expected<std::unique_ptr<InstanceLock>> claim_profile(const fs::path &folder,
                                                      std::chrono::milliseconds patience) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  const fs::path lock_path = folder / kInstanceLockFile;
  const int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return fail(error_text("cannot open " + lock_path.string()));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      Expected<int> socket_fd = open_socket(folder / kInstanceSocketFile);
      if (!socket_fd) {
        ::close(lock_fd);
        return fail(socket_fd.error());
      }
      return std::make_unique<InstanceLock>(folder, lock_fd, *socket_fd);
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      std::string message = error_text("cannot lock " + lock_path.string());
      ::close(lock_fd);
      return fail(message);
    }
    // Held: the running copy may still be starting or just ending, so both
    // the request and the lock are tried again until the patience is spent.
    if (ask_to_show(folder / kInstanceSocketFile)) {
      ::close(lock_fd);
      return std::unique_ptr<InstanceLock>();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(lock_fd);
      return fail("another copy holds " + lock_path.string() + " and does not answer");
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

} // namespace lumoth
