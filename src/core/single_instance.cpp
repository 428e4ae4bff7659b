#include "core/single_instance.hpp"

#include "core/profile.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace lumoth {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kShowAnswer = "ok\n";
constexpr int kExchangeTimeoutMs = 2000;
// How long a peer may take to send its request. A start sends it as soon as
// it is connected; what is slower is stuck or no start at all.
constexpr auto kPeerLimit = std::chrono::milliseconds(kExchangeTimeoutMs);
// Peers waiting for their request at once; beyond it the oldest goes.
constexpr std::size_t kMaxPeers = 32;
// Peers whose show is with the main loop at once. They leave as soon as the
// loop has shown the panel or their start gives up, so only starts within one
// stall of the loop count; a request beyond it is hung up on before its show
// is asked for, and its start asks again.
constexpr std::size_t kMaxHandedOver = 64;
constexpr auto kRetryInterval = std::chrono::milliseconds(50);
// How long accepting rests after it failed for want of descriptors or memory.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

std::string error_text(const std::string &what) { return what + ": " + std::strerror(errno); }

// A descriptor closed when it goes.
class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd &operator=(Fd &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

private:
  int fd_;
};

// Where the lock and the socket of one profile may live.
struct Place {
  fs::path folder;
  std::string lock_name;
  std::string socket_name;

  fs::path lock_path() const { return folder / lock_name; }
  fs::path socket_path() const { return folder / socket_name; }
};

// The same name for the same profile folder in every copy and every build
// (FNV-1a of its absolute path).
std::string folder_key(const fs::path &folder) {
  std::error_code ignored;
  const std::string text = fs::absolute(folder, ignored).lexically_normal().string();
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text)
    hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// The profile folder first, then the spare one: every copy tries them in
// this order.
std::vector<Place> places(const fs::path &folder, const fs::path &spare_folder) {
  std::vector<Place> result{{folder, kInstanceLockFile, kInstanceSocketFile}};
  if (!spare_folder.empty()) {
    const std::string stem = "lumoth-" + folder_key(folder);
    result.push_back({spare_folder, stem + ".lock", stem + ".sock"});
  }
  return result;
}

// The type of what lies at `name` in the folder, a link not followed; 0 when
// nothing can be seen there.
mode_t entry_type(int dir_fd, const std::string &name) {
  struct stat info {};
  if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return info.st_mode & S_IFMT;
}

// The socket's path when it fits into an address; else the same file reached
// through the open folder, whose name under /proc is short whatever the
// folder's path.
std::optional<sockaddr_un> socket_address(int dir_fd, const Place &place) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string text = place.socket_path().string();
  if (text.size() >= sizeof(address.sun_path))
    text = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + place.socket_name;
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool wait_for(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, timeout_ms) == 1 && (entry.revents & events);
}

enum class Received { Whole, Other, Nothing };

// Reads until `expected` has come whole, something else has, or `until`.
Received receive(int fd, std::string_view expected, Clock::time_point until) {
  std::string got;
  while (got.size() < expected.size()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (!wait_for(fd, POLLIN, static_cast<int>(std::max<std::int64_t>(0, left.count()))))
      return Received::Nothing;
    char buffer[16];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof(buffer), expected.size() - got.size()));
    if (n <= 0) return Received::Other;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got == expected ? Received::Whole : Received::Other;
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class Outcome {
  Held,
  HandedOff,
  Busy,       // held by a copy that hung up or could not be reached
  Unanswered, // held by a copy that was asked and did not answer in time
  Ending,     // held by a copy that no longer listens
  Unusable,
};

// One try at the copy that holds the place, its answer awaited until
// `answer_by`. Only a socket is asked, never what a link points at; none
// there, or none listening on it, is a copy that is ending (or one so new
// that it will listen in a moment).
Outcome ask_to_show(int dir_fd, const Place &place, Clock::time_point answer_by) {
  if (entry_type(dir_fd, place.socket_name) != S_IFSOCK) return Outcome::Ending;
  const std::optional<sockaddr_un> address = socket_address(dir_fd, place);
  if (!address) return Outcome::Busy;
  // Non-blocking, so that a full queue is one more try, not a hang.
  const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return Outcome::Busy;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) != 0)
    return errno == ECONNREFUSED || errno == ENOENT ? Outcome::Ending : Outcome::Busy;
  if (!send_all(fd.get(), kShowRequest)) return Outcome::Busy;
  // A copy that ends before it has shown its panel hangs up instead, and is
  // asked again. One that is only slow has the request and will show the
  // panel: asking again would show it twice.
  switch (receive(fd.get(), kShowAnswer, answer_by)) {
  case Received::Whole:
    return Outcome::HandedOff;
  case Received::Other:
    return Outcome::Busy;
  case Received::Nothing:
    return Outcome::Unanswered;
  }
  return Outcome::Busy;
}

// Opens the lock file, made if missing, never through a link. A file that is
// there but cannot be written is opened for reading: the lock needs no more.
Expected<Fd> open_lock(int dir_fd, const Place &place) {
  const std::string where = "cannot open " + place.lock_path().string();
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  Fd fd(::openat(dir_fd, place.lock_name.c_str(), O_RDWR | O_CREAT | kFlags, 0600));
  if (!fd && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int refused = errno;
    fd = Fd(::openat(dir_fd, place.lock_name.c_str(), O_RDONLY | kFlags));
    if (!fd) errno = refused;
  }
  if (!fd) return fail(error_text(where));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(where + ": not a regular file");
  return fd;
}

// Listens at the place. The lock says that a socket left there is stale; any
// other thing there (a link above all) is left alone and the place refused.
Expected<Fd> open_socket(int dir_fd, const Place &place) {
  const std::string where = "cannot listen on " + place.socket_path().string();
  const mode_t found = entry_type(dir_fd, place.socket_name);
  if (found != 0 && found != S_IFSOCK) return fail(where + ": something else is there");
  if (found == S_IFSOCK) ::unlinkat(dir_fd, place.socket_name.c_str(), 0);
  const std::optional<sockaddr_un> address = socket_address(dir_fd, place);
  if (!address) return fail(where + ": the name is too long");
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fail(error_text("socket"));
  // bind makes a new file and never follows a link; the mode is set without
  // following one either, so a link slipped in after the bind is refused.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) != 0 ||
      ::fchmodat(dir_fd, place.socket_name.c_str(), 0600, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::listen(fd.get(), 8) != 0) {
    return fail(error_text(where));
  }
  return fd;
}

struct Attempt {
  Outcome outcome;
  std::unique_ptr<InstanceLock> lock = {};
  std::string why_unusable = {};
};

Attempt try_place(const Place &place, Clock::time_point answer_by) {
  const Fd dir(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return {Outcome::Unusable, {}, error_text("cannot open " + place.folder.string())};
  Expected<Fd> lock = open_lock(dir.get(), place);
  if (!lock) return {Outcome::Unusable, {}, lock.error()};
  if (::flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return {Outcome::Unusable, {}, error_text("cannot lock " + place.lock_path().string())};
    }
    // Held by a copy that may still be starting or just ending.
    return {ask_to_show(dir.get(), place, answer_by)};
  }
  // A place where this copy cannot be reached is no place: the lock goes
  // with `lock` and the next place is tried, as the next start will.
  Expected<Fd> socket = open_socket(dir.get(), place);
  if (!socket) return {Outcome::Unusable, {}, socket.error()};
  return {Outcome::Held,
          std::make_unique<InstanceLock>(place.socket_path(), lock->release(), socket->release())};
}

} // namespace

// The requests whose panel is up, handed from the thread that showed it to
// the listener, whom the descriptor wakes.
struct InstanceLock::ShownRequests {
  Fd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::mutex mutex; // guards ids
  std::vector<std::uint64_t> ids;

  void add(std::uint64_t id) {
    {
      std::lock_guard lock(mutex);
      ids.push_back(id);
    }
    const std::uint64_t one = 1;
    (void)!::write(wake.get(), &one, sizeof(one));
  }
  std::vector<std::uint64_t> take() {
    std::uint64_t count = 0;
    (void)!::read(wake.get(), &count, sizeof(count));
    std::lock_guard lock(mutex);
    return std::exchange(ids, {});
  }
};

InstanceLock::InstanceLock(fs::path socket_path, int lock_fd, int socket_fd)
    : socket_path_(std::move(socket_path)), lock_fd_(lock_fd), socket_fd_(socket_fd) {}

InstanceLock::InstanceLock(std::string why_not_held) : why_not_held_(std::move(why_not_held)) {}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::listen(std::function<void(Shown)> show) {
  if (socket_fd_ < 0 || listener_.joinable()) return;
  auto shown = std::make_shared<ShownRequests>();
  if (!shown->wake || ::pipe2(stop_fds_, O_CLOEXEC) != 0) return;
  show_ = std::move(show);
  shown_ = std::move(shown);
  listener_ = std::thread([this] { serve(); });
}

void InstanceLock::serve() {
  struct Peer {
    Fd fd;
    std::uint64_t id;
    std::string got;
    Clock::time_point until;
    bool asked = false;
    bool finished = false;
  };
  std::vector<Peer> peers;
  std::uint64_t next_id = 0;
  std::optional<Clock::time_point> accepting_rests_until;
  // Reads what the peer has sent so far; asks for the panel once its request
  // is whole. An asked peer only waits, however long the main loop takes:
  // anything more from it, its hang-up above all, ends it.
  const auto take = [this, &peers](Peer &peer) {
    if (peer.asked) {
      peer.finished = true;
      return;
    }
    char buffer[16];
    const ssize_t n =
        ::read(peer.fd.get(), buffer, std::min(sizeof(buffer), kShowRequest.size() - peer.got.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      peer.finished = true;
      return;
    }
    peer.got.append(buffer, static_cast<std::size_t>(n));
    if (!kShowRequest.starts_with(peer.got)) {
      peer.finished = true;
    } else if (peer.got.size() == kShowRequest.size()) {
      if (std::ranges::count_if(peers, &Peer::asked) >= static_cast<std::ptrdiff_t>(kMaxHandedOver)) {
        peer.finished = true;
        return;
      }
      peer.asked = true;
      show_([shown = shown_, id = peer.id] { shown->add(id); });
    }
  };
  const auto answer = [&peers](const std::vector<std::uint64_t> &shown) {
    for (Peer &peer : peers) {
      if (peer.finished || std::find(shown.begin(), shown.end(), peer.id) == shown.end()) continue;
      send_all(peer.fd.get(), kShowAnswer);
      peer.finished = true;
    }
  };
  constexpr std::size_t kFirstPeer = 3;
  for (;;) {
    auto now = Clock::now();
    if (accepting_rests_until && *accepting_rests_until <= now) accepting_rests_until.reset();
    // A negative descriptor is left out of the poll.
    std::vector<pollfd> entries{{stop_fds_[0], POLLIN, 0},
                                {shown_->wake.get(), POLLIN, 0},
                                {accepting_rests_until ? -1 : socket_fd_, POLLIN, 0}};
    std::optional<Clock::time_point> wake_at = accepting_rests_until;
    for (const Peer &peer : peers) {
      entries.push_back({peer.fd.get(), POLLIN, 0});
      if (!peer.asked) wake_at = wake_at ? std::min(*wake_at, peer.until) : peer.until;
    }
    int timeout_ms = -1;
    if (wake_at) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake_at - now);
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    if (::poll(entries.data(), entries.size(), timeout_ms) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[0].revents) return;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      if (entries[i + kFirstPeer].revents) take(peers[i]);
    }
    if (entries[1].revents & POLLIN) answer(shown_->take());
    now = Clock::now();
    // The limit is for sending the request; the main loop's turn is not the
    // peer's to hurry.
    std::erase_if(peers,
                  [now](const Peer &peer) { return peer.finished || (!peer.asked && peer.until <= now); });
    if (!(entries[2].revents & POLLIN)) continue;
    Fd peer(::accept4(socket_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer) {
      // Out of descriptors or memory, the connection stays queued and the
      // socket readable: accepting rests a while instead of spinning.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
        accepting_rests_until = now + kAcceptPause;
      continue;
    }
    // Only the same user may ask; the socket's mode says the same, but a
    // folder made by someone else could let others reach it.
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != ::geteuid()) {
      continue;
    }
    // The oldest of those still to send their request goes: one whose show
    // is asked for would ask again and have the panel shown twice.
    if (std::ranges::count_if(peers, std::not_fn(&Peer::asked)) >= static_cast<std::ptrdiff_t>(kMaxPeers))
      peers.erase(std::ranges::find_if(peers, std::not_fn(&Peer::asked)));
    peers.push_back({std::move(peer), next_id++, {}, now + kPeerLimit});
  }
}

void InstanceLock::stop_listening() {
  if (listener_.joinable()) {
    (void)!::write(stop_fds_[1], "x", 1);
    listener_.join();
  }
  for (int &fd : stop_fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  show_ = nullptr;
  shown_.reset();
  if (socket_fd_ >= 0) {
    ::close(socket_fd_);
    ::unlink(socket_path_.c_str());
    socket_fd_ = -1;
  }
}

void InstanceLock::release() {
  // The socket goes before the lock, so that it never removes the socket of
  // the copy that takes the lock next.
  stop_listening();
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

Expected<std::unique_ptr<InstanceLock>>
claim_profile(const fs::path &folder, std::chrono::milliseconds patience, const fs::path &spare_folder) {
  if (Status made = make_profile_folder(folder); !made) return fail(made.error());
  const std::vector<Place> candidates = places(folder, spare_folder);
  const auto deadline = Clock::now() + patience;
  for (;;) {
    std::string why_not_held;
    const Place *busy = nullptr;
    Outcome held_by = Outcome::Busy;
    // A start that has asked waits for the answer as long as its patience
    // lasts, and at least one exchange's time.
    const auto answer_by = std::max(deadline, Clock::now() + std::chrono::milliseconds(kExchangeTimeoutMs));
    for (const Place &place : candidates) {
      Attempt attempt = try_place(place, answer_by);
      if (attempt.outcome == Outcome::Held) return std::move(attempt.lock);
      if (attempt.outcome == Outcome::HandedOff) return std::unique_ptr<InstanceLock>();
      if (attempt.outcome == Outcome::Busy || attempt.outcome == Outcome::Unanswered ||
          attempt.outcome == Outcome::Ending) {
        busy = &place;
        held_by = attempt.outcome;
        break;
      }
      why_not_held += (why_not_held.empty() ? "" : "; ") + attempt.why_unusable;
    }
    // Nowhere to hold it: running unguarded beats not running.
    if (!busy) return std::make_unique<InstanceLock>(why_not_held);
    // The running copy may still be starting, or be ending and writing its
    // last files: both the request and the lock are tried again until the
    // patience is spent. A second copy beside one that will not let go would
    // share its files, so the start ends instead. So does one whose request
    // went unanswered: the copy has it, and asking again would show twice.
    if (Clock::now() >= deadline || held_by == Outcome::Unanswered) {
      const std::string lock = busy->lock_path().string();
      if (held_by == Outcome::Ending)
        return fail("another copy holds " + lock + " and is still ending; start again once it has ended");
      return fail("another copy holds " + lock + " and does not answer");
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

} // namespace lumoth
