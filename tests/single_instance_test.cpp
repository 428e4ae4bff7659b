#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "core/single_instance.hpp"
#include "support/scratch_folder.hpp"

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

// A connection to the running copy that sends nothing.
int idle_peer(const fs::path &socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
  return fd;
}

// True once a later start on `folder` has handed off to a listening `lock`.
bool later_start_hands_off(InstanceLock &lock, const fs::path &folder, const fs::path &spare = {}) {
  std::atomic<int> shown = 0;
  lock.listen([&] { ++shown; });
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
  (*first)->listen([&] { ++shown; });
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
    (*first)->listen([] {});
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
  (*next)->listen([&] { ++shown; });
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
  (*first)->listen([&] { ++shown; });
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
  (*first)->listen([&] { ++shown; });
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

} // namespace
} // namespace lumoth
