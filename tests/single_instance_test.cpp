#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app.hpp"
#include "core/single_instance.hpp"
#include "shell/memory/memory_shell.hpp"
#include "support/scratch_folder.hpp"

namespace {

// Every accept of the code linked into this program, counted: this
// definition comes before the C library's.
std::atomic<long> accept_calls = 0;

} // namespace

extern "C" int accept4(int fd, sockaddr *address, socklen_t *length, int flags) {
  using Accept = int (*)(int, sockaddr *, socklen_t *, int);
  static const auto real = reinterpret_cast<Accept>(::dlsym(RTLD_NEXT, "accept4"));
  ++accept_calls;
  return real(fd, address, length, flags);
}

namespace lumoth {
namespace {

using namespace std::chrono_literals;
using testing_support::file_mode;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::write_file;
namespace fs = std::filesystem;

// A folder that refuses new files, or a file that refuses writing, while this
// lives: immutable for root, whom mode bits do not stop, read-only for anyone
// else.
class ReadOnly {
public:
  explicit ReadOnly(fs::path path) : path_(std::move(path)), folder_(fs::is_directory(path_)) { set(true); }
  ~ReadOnly() { set(false); }
  ReadOnly(const ReadOnly &) = delete;
  ReadOnly &operator=(const ReadOnly &) = delete;

  bool refuses_writing() const {
    const fs::path probe = folder_ ? path_ / "probe" : path_;
    const int fd = ::open(probe.c_str(), O_WRONLY | (folder_ ? O_CREAT | O_EXCL : 0), 0600);
    if (fd < 0) return true;
    ::close(fd);
    if (folder_) ::unlink(probe.c_str());
    return false;
  }

private:
  void set(bool read_only) {
    if (::geteuid() != 0) {
      ::chmod(path_.c_str(), (read_only ? 0555 : 0755) & (folder_ ? 0777 : 0666));
      return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = read_only ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }

  fs::path path_;
  bool folder_;
};

sockaddr_un unix_address(const fs::path &socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  return address;
}

// A connection to the running copy that sends nothing.
int idle_peer(const fs::path &socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = unix_address(socket_path);
  EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
  return fd;
}

// A connection to the running copy that has sent its whole request.
int asking_peer(const fs::path &socket_path) {
  const int fd = idle_peer(socket_path);
  EXPECT_EQ(::write(fd, "show\n", 5), 5);
  return fd;
}

// True when the copy has hung up on `fd` within `limit`.
bool hung_up_on(int fd, std::chrono::milliseconds limit) {
  pollfd entry{fd, POLLIN, 0};
  char byte;
  return ::poll(&entry, 1, static_cast<int>(limit.count())) == 1 && ::read(fd, &byte, 1) == 0;
}

// Counts the show requests and answers each at once, as a copy whose panel
// comes up as soon as asked.
std::function<void(InstanceLock::Shown)> counted(std::atomic<int> &shown) {
  return [&shown](InstanceLock::Shown done) {
    ++shown;
    done();
  };
}

// True once `check` holds; false if it has not within a limit that only
// keeps a broken case from hanging the test.
bool eventually(const std::function<bool()> &check) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!check()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// True once a later start on `folder` has handed off to a listening `lock`.
bool later_start_hands_off(InstanceLock &lock, const fs::path &folder, const fs::path &spare = {}) {
  std::atomic<int> shown = 0;
  lock.listen(counted(shown));
  auto later = claim_profile(folder, kHandOffPatience, spare);
  EXPECT_TRUE(later) << later.error();
  const bool handed_off = later && later->get() == nullptr && shown.load() == 1;
  lock.release();
  return handed_off;
}

TEST(SingleInstance, FirstStartOwnsTheProfileAndMakesItsFolder) {
  ScratchFolder scratch;
  const auto folder = scratch / "config" / "qa-a";
  auto claim = claim_profile(folder);
  ASSERT_TRUE(claim) << claim.error();
  ASSERT_NE(claim->get(), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(file_mode(folder / kInstanceLockFile), 0600u);
  EXPECT_EQ(file_mode(folder / kInstanceSocketFile) & 0777, 0600u);
}

TEST(SingleInstance, SecondStartAsksTheRunningCopyToShowAndGetsNoLock) {
  ScratchFolder scratch;
  auto first = claim_profile(scratch.path());
  ASSERT_TRUE(first && *first);
  std::atomic<int> shown = 0;
  (*first)->listen(counted(shown));
  for (int start = 1; start <= 2; ++start) {
    auto second = claim_profile(scratch.path(), 2000ms);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->get(), nullptr);
    EXPECT_EQ(shown.load(), start);
  }
}

TEST(SingleInstance, OtherProfilesRunSideBySide) {
  ScratchFolder scratch;
  auto a = claim_profile(scratch / "qa-a");
  auto b = claim_profile(scratch / "qa-b");
  ASSERT_TRUE(a && *a);
  ASSERT_TRUE(b && *b);
}

TEST(SingleInstance, ARunningCopyThatNeverAnswersIsReportedNotJoined) {
  ScratchFolder scratch;
  auto first = claim_profile(scratch.path());
  ASSERT_TRUE(first && *first); // holds the lock but does not listen
  const auto started = std::chrono::steady_clock::now();
  auto second = claim_profile(scratch.path(), 300ms);
  EXPECT_FALSE(second);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

TEST(SingleInstance, AReleasedProfileIsFreeForTheNextStart) {
  ScratchFolder scratch;
  {
    auto first = claim_profile(scratch.path());
    ASSERT_TRUE(first && *first);
    (*first)->listen([](InstanceLock::Shown) {});
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / kInstanceSocketFile));
  auto next = claim_profile(scratch.path(), 300ms);
  ASSERT_TRUE(next) << next.error();
  EXPECT_NE(next->get(), nullptr);
}

TEST(SingleInstance, ACrashedCopyLeavesNothingThatBlocks) {
  ScratchFolder scratch;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto claim = claim_profile(scratch.path());
    ::_exit(claim && *claim ? 0 : 1); // no clean-up: the socket file stays
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(std::filesystem::exists(scratch / kInstanceSocketFile));
  auto next = claim_profile(scratch.path(), 300ms);
  ASSERT_TRUE(next) << next.error();
  ASSERT_NE(next->get(), nullptr);
  // The new owner answers on the socket that replaced the stale one.
  std::atomic<int> shown = 0;
  (*next)->listen(counted(shown));
  auto again = claim_profile(scratch.path(), 2000ms);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(shown.load(), 1);
}

TEST(SingleInstance, RequestsFromAnotherUserAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0755);
  auto first = claim_profile(scratch.path());
  ASSERT_TRUE(first && *first);
  std::atomic<int> shown = 0;
  (*first)->listen(counted(shown));
  // The socket file's mode already keeps others out; open it up to reach
  // the credential check behind it.
  ::chmod((scratch / kInstanceSocketFile).c_str(), 0666);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (scratch / kInstanceSocketFile).c_str());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) ::_exit(3);
    (void)!::write(fd, "show\n", 5);
    char reply[4] = {};
    // The copy hangs up without answering.
    ::_exit(::read(fd, reply, sizeof(reply)) <= 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(shown.load(), 0);
}

TEST(SingleInstance, AProfileFolderThatRefusesFilesSendsTheLockToTheSpareFolderOrStartsUnguarded) {
  enum class Spare { None, Writable, ReadOnly };
  const struct {
    const char *what;
    Spare spare;
    bool held;
  } cases[] = {
      {"a writable spare folder holds it", Spare::Writable, true},
      {"no spare folder: unguarded", Spare::None, false},
      {"a spare folder that refuses files too: unguarded", Spare::ReadOnly, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const fs::path folder = scratch / "qa-a";
    const fs::path spare = c.spare == Spare::None ? fs::path() : scratch / "run";
    fs::create_directories(folder);
    if (!spare.empty()) fs::create_directories(spare);
    ReadOnly profile_read_only(folder);
    std::optional<ReadOnly> spare_read_only;
    if (c.spare == Spare::ReadOnly) spare_read_only.emplace(spare);
    if (!profile_read_only.refuses_writing()) GTEST_SKIP() << "cannot make a folder refuse files here";

    auto first = claim_profile(folder, kHandOffPatience, spare);
    ASSERT_TRUE(first) << first.error();
    ASSERT_NE(first->get(), nullptr);
    EXPECT_EQ((*first)->held(), c.held);
    EXPECT_FALSE(fs::exists(folder / kInstanceLockFile));
    if (c.held) {
      EXPECT_EQ((*first)->socket_path().parent_path(), spare);
      EXPECT_TRUE(later_start_hands_off(**first, folder, spare));
    } else {
      EXPECT_NE((*first)->why_not_held().find("cannot open " + (folder / kInstanceLockFile).string()),
                std::string::npos)
          << (*first)->why_not_held();
    }
  }
}

TEST(SingleInstance, ALockFileThatCannotBeWrittenStillLocksInTheProfileFolder) {
  ScratchFolder scratch;
  write_file(scratch / kInstanceLockFile, "");
  ReadOnly lock_read_only(scratch / kInstanceLockFile);
  if (!lock_read_only.refuses_writing()) GTEST_SKIP() << "cannot make a file refuse writing here";
  auto first = claim_profile(scratch.path());
  ASSERT_TRUE(first && *first);
  ASSERT_TRUE((*first)->held()) << (*first)->why_not_held();
  EXPECT_EQ((*first)->socket_path(), scratch / kInstanceSocketFile);
  EXPECT_TRUE(later_start_hands_off(**first, scratch.path()));
}

TEST(SingleInstance, ALinkWhereTheLockOrSocketBelongsIsNeverFollowed) {
  const struct {
    const char *name;
    bool target_exists;
  } cases[] = {
      {kInstanceLockFile, false},
      {kInstanceLockFile, true},
      {kInstanceSocketFile, false},
      {kInstanceSocketFile, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.target_exists ? " -> a file" : " -> nothing"));
    ScratchFolder scratch;
    const fs::path folder = scratch / "qa-a";
    const fs::path spare = scratch / "run";
    const fs::path target = scratch / "elsewhere" / "target";
    fs::create_directories(folder);
    fs::create_directories(spare);
    fs::create_directories(target.parent_path());
    if (c.target_exists) {
      write_file(target, "keep");
      ::chmod(target.c_str(), 0644);
    }
    fs::create_symlink(target, folder / c.name);

    auto first = claim_profile(folder, kHandOffPatience, spare);
    ASSERT_TRUE(first) << first.error();
    ASSERT_NE(first->get(), nullptr);
    EXPECT_TRUE((*first)->held()) << (*first)->why_not_held();
    EXPECT_EQ((*first)->socket_path().parent_path(), spare);
    // Both copies still meet, at the spare folder.
    EXPECT_TRUE(later_start_hands_off(**first, folder, spare));

    EXPECT_TRUE(fs::is_symlink(folder / c.name));
    if (c.target_exists) {
      EXPECT_EQ(read_file(target), "keep");
      EXPECT_EQ(file_mode(target), 0644u);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
  }
}

TEST(SingleInstance, AProfilePathTooLongForASocketAddressStillHandsOff) {
  ScratchFolder scratch;
  const fs::path folder = scratch / std::string(60, 'a') / std::string(60, 'b') / "qa-a";
  ASSERT_GT((folder / kInstanceSocketFile).string().size(), sizeof(sockaddr_un{}.sun_path));
  auto first = claim_profile(folder);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->socket_path(), folder / kInstanceSocketFile);
  EXPECT_TRUE(later_start_hands_off(**first, folder));
}

TEST(SingleInstance, IdlePeersDoNotHoldUpAShowRequestAndAreHungUpOnInTheirOwnTime) {
  ScratchFolder scratch;
  auto first = claim_profile(scratch.path());
  ASSERT_TRUE(first && *first);
  std::atomic<int> shown = 0;
  (*first)->listen(counted(shown));
  // Each idle peer would cost a copy that serves one at a time its whole
  // limit: together more than the later start's patience.
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i)
    idle.push_back(idle_peer(scratch / kInstanceSocketFile));
  (void)!::write(idle.back(), "sh", 2); // half a request is idle too

  auto second = claim_profile(scratch.path());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->get(), nullptr);
  EXPECT_EQ(shown.load(), 1);
  for (const int fd : idle) {
    // The copy ends each idle peer itself; the poll limit only keeps a
    // broken listener from hanging the test.
    pollfd entry{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 30000), 1);
    char byte;
    EXPECT_EQ(::read(fd, &byte, 1), 0);
    ::close(fd);
  }
  EXPECT_EQ(shown.load(), 1);
}

TEST(SingleInstance, AStartThatRunsOutOfPatienceSaysWhyTheProfileIsNotFree) {
  const struct {
    const char *what;
    bool listening;
    const char *says;
  } cases[] = {
      {"a copy that listens but never answers", true, "does not answer"},
      {"a copy that no longer listens, still ending", false, "is still ending"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    std::unique_ptr<InstanceLock> holder;
    int held_lock = -1;
    if (c.listening) {
      auto first = claim_profile(scratch.path());
      ASSERT_TRUE(first && *first);
      holder = std::move(*first);
    } else {
      held_lock = ::open((scratch / kInstanceLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_EQ(::flock(held_lock, LOCK_EX), 0);
    }
    auto later = claim_profile(scratch.path(), 300ms);
    ASSERT_FALSE(later);
    EXPECT_NE(later.error().find((scratch / kInstanceLockFile).string() + " and " + c.says),
              std::string::npos)
        << later.error();
    if (held_lock >= 0) ::close(held_lock);
  }
}

TEST(SingleInstance, AListenerOutOfDescriptorsRestsInsteadOfSpinningAndServesOnceSomeAreFree) {
  ScratchFolder scratch;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The descriptor table is filled in a child of its own, so that nothing
  // else of this program runs short.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto claim = claim_profile(scratch.path());
    if (!claim || !*claim) ::_exit(2);
    (*claim)->listen([](InstanceLock::Shown shown) { shown(); });
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    if (peer < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
    std::vector<int> filler;
    for (int fd; (fd = ::dup(peer)) >= 0;)
      filler.push_back(fd);
    if (errno != EMFILE) ::_exit(4);
    const sockaddr_un address = unix_address(scratch / kInstanceSocketFile);
    if (::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        ::write(peer, "show\n", 5) != 5) {
      ::_exit(5);
    }
    // The connection waits in the queue while every accept fails.
    const long before = accept_calls.load();
    std::this_thread::sleep_for(500ms);
    const long tries = accept_calls.load() - before;
    for (const int fd : filler)
      ::close(fd);
    char answer[4] = {};
    pollfd entry{peer, POLLIN, 0};
    const bool served =
        ::poll(&entry, 1, 10000) == 1 && ::read(peer, answer, 3) == 3 && std::string_view(answer) == "ok\n";
    const long result[2] = {tries, served ? 1 : 0};
    ::_exit(::write(report[1], result, sizeof(result)) == sizeof(result) ? 0 : 6);
  }
  ::close(report[1]);
  long result[2] = {-1, 0};
  const ssize_t got = ::read(report[0], result, sizeof(result));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof(result)));
  // Resting 100 ms between tries makes about five in the half second; a
  // loop that spins makes many thousands.
  EXPECT_GE(result[0], 1);
  EXPECT_LE(result[0], 20);
  EXPECT_EQ(result[1], 1) << "the waiting start was not answered once descriptors were free";
}

// The in-memory shell, counting the tasks handed to its main thread and the
// times the panel was shown.
class CountingShell : public MemoryShell {
public:
  void run_on_main(std::function<void()> task) override {
    ++posted;
    MemoryShell::run_on_main(std::move(task));
  }
  Status show_window(const std::string &label) override {
    if (label == "panel") {
      ++panel_shown;
      std::this_thread::sleep_for(showing_panel_takes);
    }
    return MemoryShell::show_window(label);
  }
  std::atomic<int> posted = 0;
  std::atomic<int> panel_shown = 0;
  std::chrono::milliseconds showing_panel_takes{0}; // the main loop's time, each show
};

// A running copy of the program on profile "qa-a", set up, its main loop
// played by the test: what is handed to it runs only in run_posted().
class RunningCopy {
public:
  RunningCopy() {
    shell.config_folder = scratch_.path();
    shell.windows["pet"].monitor = Monitor{0, 0, 1920, 1080, 1};
    auto claim = claim_profile(folder());
    EXPECT_TRUE(claim && *claim);
    if (claim && *claim) app.hold_profile(std::move(*claim));
    const Status ready = app.setup(shell, config_);
    EXPECT_TRUE(ready) << ready.error();
  }
  fs::path folder() const { return scratch_ / "qa-a"; }

private:
  ScratchFolder scratch_;
  std::vector<std::uint8_t> icon_ = std::vector<std::uint8_t>(kIconSize * kIconSize * 4);
  BuiltInConfiguration config_{.default_icon_rgba = icon_, .page_files = PageFileTable({})};

public:
  CountingShell shell;
  App app{"qa-a"};
};

// What a later start on the profile came to.
struct Claim {
  std::optional<std::string> failure;
  std::unique_ptr<InstanceLock> lock; // none when handed off
};

struct Finally {
  std::function<void()> run;
  ~Finally() { run(); }
};

std::future<Claim> later_start(const fs::path &folder, std::chrono::milliseconds patience = 10s) {
  return std::async(std::launch::async, [folder, patience] {
    auto claim = claim_profile(folder, patience);
    return claim ? Claim{std::nullopt, std::move(*claim)} : Claim{claim.error(), nullptr};
  });
}

TEST(SingleInstance, AStartIsAnsweredOnlyOnceTheRunningCopysMainLoopHasShownThePanel) {
  RunningCopy copy;
  std::future<Claim> later = later_start(copy.folder());
  // The loop has not turned: nothing may have told the start its panel is up.
  EXPECT_EQ(later.wait_for(300ms), std::future_status::timeout);
  EXPECT_TRUE(eventually([&] {
    copy.shell.run_posted();
    return later.wait_for(0s) == std::future_status::ready;
  }));
  EXPECT_TRUE(copy.shell.windows["panel"].visible);
  Claim handed_off = later.get();
  ASSERT_FALSE(handed_off.failure) << *handed_off.failure;
  EXPECT_EQ(handed_off.lock, nullptr);
  copy.app.stop();
}

TEST(SingleInstance, AStartDuringAStalledMainLoopIsAnsweredOnceThePanelIsShownAndShowsItOnce) {
  const struct {
    const char *what;
    std::chrono::milliseconds busy;      // from the first request on to the loop's first turn
    std::chrono::milliseconds each_show; // the loop's time for showing the panel
    int starts;                          // a second after one another
    int idle_peers;                      // connecting after the first request, never sending it whole
  } cases[] = {
      {"every show holds the loop 2.5 s, longer than a peer may take to ask", 0ms, 2500ms, 1, 0},
      {"two starts in one loop busy 3 s, idle peers beside them", 3000ms, 0ms, 2, 2},
      {"a full set of idle peers arriving while the show waits", 1000ms, 0ms, 1, 32},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RunningCopy copy;
    copy.shell.showing_panel_takes = c.each_show;
    const fs::path socket = copy.folder() / kInstanceSocketFile;
    const int posted_before = copy.shell.posted;
    const int shown_before = copy.shell.panel_shown;
    std::vector<std::future<Claim>> starts;
    starts.push_back(later_start(copy.folder(), kHandOffPatience));
    ASSERT_TRUE(eventually([&] { return copy.shell.posted > posted_before; }))
        << "the request never reached the copy";
    const auto asked = std::chrono::steady_clock::now();
    std::vector<int> idle;
    for (int i = 0; i < c.idle_peers; ++i) {
      idle.push_back(idle_peer(socket));
      if (i % 2) (void)!::write(idle.back(), "sh", 2); // half a request is idle too
    }
    for (int i = 1; i < c.starts; ++i) {
      std::this_thread::sleep_until(asked + i * 1s);
      starts.push_back(later_start(copy.folder(), kHandOffPatience));
    }
    std::this_thread::sleep_until(asked + c.busy);
    // The loop turns at last.
    EXPECT_TRUE(eventually([&] {
      copy.shell.run_posted();
      return std::ranges::all_of(starts,
                                 [](auto &start) { return start.wait_for(0s) == std::future_status::ready; });
    }));
    for (auto &start : starts) {
      Claim handed_off = start.get();
      EXPECT_FALSE(handed_off.failure) << *handed_off.failure;
      EXPECT_EQ(handed_off.lock, nullptr);
    }
    copy.shell.run_posted();
    EXPECT_EQ(copy.shell.panel_shown - shown_before, c.starts);
    // A peer that never asks whole is still hung up on in its own time; the
    // poll limit only keeps a broken listener from hanging the test.
    for (const int fd : idle) {
      EXPECT_TRUE(hung_up_on(fd, 10s));
      ::close(fd);
    }
    copy.app.stop();
  }
}

TEST(SingleInstance, PeersWaitingForAStalledLoopAreKeptAndARequestBeyondTheirRoomIsTurnedAwayUnasked) {
  RunningCopy copy;
  const fs::path socket = copy.folder() / kInstanceSocketFile;
  const int posted_before = copy.shell.posted;
  const int shown_before = copy.shell.panel_shown;
  // Twice as many as the peers that may wait to ask: none of them is
  // dropped as the oldest.
  constexpr int kRoom = 64;
  std::vector<int> waiting;
  for (int i = 0; i < kRoom; ++i)
    waiting.push_back(asking_peer(socket));
  ASSERT_TRUE(eventually([&] { return copy.shell.posted - posted_before == kRoom; }));
  const int turned_away = asking_peer(socket);
  EXPECT_TRUE(hung_up_on(turned_away, 10s));
  ::close(turned_away);
  EXPECT_EQ(copy.shell.posted - posted_before, kRoom) << "the panel was asked for beyond the room";
  for (const int fd : waiting)
    EXPECT_FALSE(hung_up_on(fd, 0ms));
  // The loop turns: every waiting peer hears its panel is up.
  EXPECT_TRUE(eventually([&] { return copy.shell.run_posted() == 0; }));
  EXPECT_EQ(copy.shell.panel_shown - shown_before, kRoom);
  for (const int fd : waiting) {
    char answer[4] = {};
    pollfd entry{fd, POLLIN, 0};
    EXPECT_TRUE(::poll(&entry, 1, 10000) == 1 && ::read(fd, answer, 3) == 3 &&
                std::string_view(answer) == "ok\n");
    ::close(fd);
  }
  copy.app.stop();
}

TEST(SingleInstance, AStartWhileTheCopyEndsWaitsForItsLastWriteAndRunsInItsPlace) {
  const struct {
    const char *what;
    bool asks_first;
  } cases[] = {
      {"asked before the copy began to end, its loop already over", true},
      {"asking once the copy has stopped listening", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RunningCopy copy;
    std::promise<void> disk;
    std::atomic<bool> written = false;
    // The copy's last write is still on its way to the disk when it ends.
    copy.app.runtime()->files.post(
        [on_disk = disk.get_future().share(), &written] {
          on_disk.wait();
          written = true;
          return done();
        },
        {});
    std::future<Claim> later;
    std::future<void> ending;
    bool disk_free = false;
    const auto free_disk = [&] {
      if (!std::exchange(disk_free, true)) disk.set_value();
    };
    // The disk finishes however the case goes, before the end is waited for.
    const Finally finally{free_disk};
    const fs::path socket = copy.folder() / kInstanceSocketFile;
    if (c.asks_first) {
      const int before = copy.shell.posted;
      later = later_start(copy.folder());
      // The request has reached the copy, whose loop will never show the panel.
      ASSERT_TRUE(eventually([&] { return copy.shell.posted > before; }));
    }
    ending = std::async(std::launch::async, [&] { copy.app.stop(); });
    ASSERT_TRUE(eventually([&] { return !fs::exists(socket); })) << "still listening while it writes";
    if (!c.asks_first) later = later_start(copy.folder());
    EXPECT_EQ(later.wait_for(300ms), std::future_status::timeout)
        << "not kept waiting while the write is on its way";
    free_disk();
    ending.get();
    Claim next = later.get();
    ASSERT_FALSE(next.failure) << *next.failure;
    ASSERT_NE(next.lock, nullptr) << "handed off to the copy that ended";
    EXPECT_TRUE(next.lock->held());
    EXPECT_TRUE(written);
  }
}

} // namespace
} // namespace lumoth
