#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "core/single_instance.hpp"
#include "support/scratch_folder.hpp"

namespace lumoth {
namespace {

using namespace std::chrono_literals;
using testing_support::file_mode;
using testing_support::ScratchFolder;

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

} // namespace
} // namespace lumoth
