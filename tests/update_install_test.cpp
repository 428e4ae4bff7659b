// Unpacking update packages, replacing the program file, and starting the
// program again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/update/package.hpp"
#include "core/update/process_control.hpp"
#include "support/scratch_folder.hpp"
#include "support/update_fixtures.hpp"

namespace lumoth::test {
namespace {

using testing_support::file_mode;
using testing_support::folder_names;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::write_file;

// Returns a view over the string's own characters, so the string must outlive every use of the
// span.
std::span<const std::uint8_t> bytes(const std::string &text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

TEST(TarMember, FindsTheProgramAmongTheEntries) {
  struct Row {
    std::string name;
    std::vector<TarEntry> entries;
    std::optional<std::string> found;
  };
  // 1300 bytes fill two 512-byte blocks and part of a third, so the reader must skip whole padded
  // blocks to reach the next header.
  const std::string big(1300, 'b'); // spans several blocks
  // In a pax record the leading decimal counts the whole record, digits, space and newline
  // included: 2 + 1 + 5 + 21 + 1 = 30.
  const std::string pax = "30 path=nested/dir/lumoth.txt\n";
  // Same count here: 3 + 5 + 8 + 1 = 17; this path names the program, so it must override the name
  // of the entry that follows.
  const std::string pax_ours = "17 path=./lumoth\n";
  // Only a regular file named exactly lumoth or ./lumoth at the top level is taken. A second
  // match, a link or folder of that name, or an empty archive must give an error. A GNU long-name
  // ('L') or pax ('x') entry replaces the name of the entry after it.
  const Row rows[] = {
      {"only entry", {{"lumoth", "P"}}, "P"},
      {"dot slash", {{"./lumoth", "P"}}, "P"},
      {"after other files", {{"README", big}, {"lib/", "", '5'}, {"lumoth", "P"}}, "P"},
      {"large content", {{"lumoth", big}}, big},
      {"in a folder only", {{"dist/lumoth", "P"}}, std::nullopt},
      {"other name", {{"lumoth2", "P"}}, std::nullopt},
      {"twice", {{"lumoth", "A"}, {"./lumoth", "B"}}, std::nullopt},
      {"a symlink", {{"lumoth", "", '2'}}, std::nullopt},
      {"a hard link", {{"lumoth", "", '1'}}, std::nullopt},
      {"a folder", {{"lumoth", "", '5'}}, std::nullopt},
      {"GNU long name for it", {{"././@LongLink", "lumoth", 'L'}, {"placeholder", "P"}}, "P"},
      {"GNU long name elsewhere", {{"././@LongLink", "x/lumoth", 'L'}, {"lumoth", "P"}}, std::nullopt},
      {"pax path elsewhere", {{"PaxHeader", pax, 'x'}, {"lumoth", "P"}}, std::nullopt},
      {"pax path for it", {{"PaxHeader", pax_ours, 'x'}, {"other", "P"}}, "P"},
      {"empty archive", {}, std::nullopt},
  };
  for (const Row &row : rows) {
    auto found = tar_member(make_tar(row.entries), "lumoth");
    // ASSERT stops at the first mismatching row and prints the reader's error text when nothing
    // was found.
    ASSERT_EQ(found.ok(), row.found.has_value())
        << row.name << ": " << (found.ok() ? "found" : found.error());
    if (found) {
      EXPECT_EQ(*found, *row.found) << row.name;
    }
  }
}

TEST(TarMember, RefusesDamagedArchives) {
  // 600 bytes of content give one header block plus two content blocks, 512 + 1024 bytes, before
  // the end blocks.
  std::string tar = make_tar({{"lumoth", std::string(600, 'x')}});
  std::string bad_sum = tar;
  // Changing the first name byte leaves the stored header checksum stale, so the header must be
  // refused.
  bad_sum[0] = 'L';
  EXPECT_FALSE(tar_member(bad_sum, "lumoth").ok());
  // 700 bytes keep the header and only 188 of the 600 content bytes.
  EXPECT_FALSE(tar_member(tar.substr(0, 700), "lumoth").ok()) << "cut inside the content";
  // 1536 bytes hold the header and both content blocks but no terminating zero blocks, and that
  // must still count as complete.
  EXPECT_TRUE(tar_member(tar.substr(0, 512 + 1024), "lumoth").ok()) << "without the end blocks";
}

TEST(Gunzip, UnpacksAndRefusesBrokenOrOversizedStreams) {
  const std::string text(200'000, 'z');
  const std::string packed = gzip(text);
  auto unpacked = gunzip(bytes(packed));
  ASSERT_TRUE(unpacked.ok()) << unpacked.error();
  EXPECT_EQ(*unpacked, text);
  EXPECT_FALSE(gunzip(bytes(packed.substr(0, packed.size() / 2))).ok()) << "cut short";
  EXPECT_FALSE(gunzip(bytes("plain text, not gzip")).ok());
  // The second argument caps the unpacked size; 100,000 is below the 200,000 bytes this stream
  // expands to.
  EXPECT_FALSE(gunzip(bytes(packed), 100'000).ok()) << "over the limit";
}

TEST(ReplaceFile, PutsTheNewContentInPlaceWithTheOldPermissions) {
  ScratchFolder folder;
  const auto program = folder / "lumoth";
  write_file(program, "old program");
  ::chmod(program.c_str(), 0750);
  // The replacement must keep the 0750 mode set on the old file.
  ASSERT_TRUE(replace_file_atomically(program, "new program").ok());
  EXPECT_EQ(read_file(program), "new program");
  EXPECT_EQ(file_mode(program), 0750u);
  // Only the program's name may remain in the folder after the call.
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"lumoth"}) << "no temporary file left";
}

TEST(ReplaceFile, KeepsAnOpenCopyOfTheOldFileWhole) {
  ScratchFolder folder;
  const auto program = folder / "lumoth";
  write_file(program, "old program");
  std::ifstream running(program, std::ios::binary); // stands for the running process's file
  // The stream opened before the call must still read the old bytes, so the new content cannot be
  // written into the existing file itself.
  ASSERT_TRUE(replace_file_atomically(program, "new program").ok());
  std::string seen((std::istreambuf_iterator<char>(running)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "old program");
}

TEST(ReplaceFile, RefusesWhatIsNoRegularFile) {
  ScratchFolder folder;
  write_file(folder / "real", "old");
  // A missing target is refused rather than created.
  EXPECT_FALSE(replace_file_atomically(folder / "missing", "new").ok());
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  std::filesystem::create_directories(folder / "a-folder");
  EXPECT_FALSE(replace_file_atomically(folder / "a-folder", "new").ok());
  std::filesystem::create_symlink(folder / "real", folder / "link");
  // A symlink is refused even though it points at a regular file, and the file it points to keeps
  // its old content.
  EXPECT_FALSE(replace_file_atomically(folder / "link", "new").ok());
  EXPECT_EQ(read_file(folder / "real"), "old");
  // Only the three entries made here remain, so the failed attempts left nothing behind.
  EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{"a-folder", "link", "real"}));
}

TEST(ReplaceFile, RefusesWhatThisProcessMayNotWrite) {
  ScratchFolder folder;
  // This file is made read-only with 0555 while its folder stays writable.
  const auto read_only = folder / "read-only" / "lumoth";
  write_file(read_only, "old");
  ::chmod(read_only.c_str(), 0555);
  // Here the folder is locked with 0555 instead, so nothing can be created or renamed inside it
  // even though the file stays writable.
  const auto locked_folder = folder / "locked";
  const auto in_locked = locked_folder / "lumoth";
  write_file(in_locked, "old");
  ::chmod(locked_folder.c_str(), 0555);

  // Each call must fail and leave the old content; && stops at the first failed check.
  auto refused = [&] {
    return !replace_file_atomically(read_only, "new").ok() && read_file(read_only) == "old" &&
           !replace_file_atomically(in_locked, "new").ok() && read_file(in_locked) == "old";
  };
  // Root ignores these permission bits, so the checks only mean something for a non-root user.
  if (::geteuid() != 0) {
    EXPECT_TRUE(refused());
  } else {
    // Root may write anything: check as an unprivileged user in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group is changed first because once setuid drops root the process may no longer change
      // its group; both ids are non-zero.
      const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
      ::_exit(dropped && refused() ? 0 : 1);
    }
    // The child reports through its exit status: 0 only when both ids were dropped and both
    // replacements were refused.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::chmod(locked_folder.c_str(), 0755);
}

TEST(InstallPackage, ReplacesTheProgramOnlyWithAnExecutableFromThePackage) {
  ScratchFolder folder;
  const auto program = folder / "lumoth";
  write_file(program, fake_program("old"));
  ::chmod(program.c_str(), 0755);

  // Refused in turn: a package whose program is a shell script, a gzipped tar without a lumoth
  // entry, and input that is not gzip at all.
  EXPECT_FALSE(install_package(bytes(make_package("#!/bin/sh\necho not elf\n")), program).ok());
  EXPECT_FALSE(install_package(bytes(gzip(make_tar({{"other", fake_program("new")}}))), program).ok());
  EXPECT_FALSE(install_package(bytes(fake_program("not gzipped")), program).ok());
  // None of the refused packages may touch the old program.
  EXPECT_EQ(read_file(program), fake_program("old"));

  ASSERT_TRUE(install_package(bytes(make_package(fake_program("new"))), program).ok());
  EXPECT_EQ(read_file(program), fake_program("new"));
  // The installed program keeps the 0755 mode set before.
  EXPECT_EQ(file_mode(program), 0755u);
}

TEST(ProcessControl, StartsTheProgramFileAgainWithTheSameArguments) {
  ProcessControl control("/bin/sh", {"sh", "-c", "exit 7"});
  EXPECT_FALSE(control.restart_requested());
  control.request_restart();
  EXPECT_TRUE(control.restart_requested());
  // exec_again replaces the calling process image, so it runs in a forked child; exit status 7 can
  // only come from sh running these arguments.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)control.exec_again();
    ::_exit(99); // only reached when exec failed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 7 proves the new image ran; 99 would mean exec_again returned.
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcessControl, LeavesNoFileOfThisRunOpenInTheNext) {
  ScratchFolder folder;
  write_file(folder / "open", "x");
  const int fd = ::open((folder / "open").c_str(), O_RDONLY); // deliberately without O_CLOEXEC
  // Above 2 so the probe does not look at a standard stream, which a new image keeps.
  ASSERT_GT(fd, 2);
  // The probe exits 3 if the descriptor is still open after exec and 7 if it is gone;
  // /proc/self/fd makes this check Linux-only.
  const std::string probe = "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && exit 3 || exit 7";
  ProcessControl control("/bin/sh", {"sh", "-c", probe});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)control.exec_again();
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcessControl, ReportsAFileThatCannotBeStarted) {
  ScratchFolder folder;
  ProcessControl control(folder / "missing", {"lumoth"});
  // A missing file makes exec fail and return, so no fork is needed: the process image is never
  // replaced.
  EXPECT_FALSE(control.exec_again().ok());
  // Given only arguments, the control targets the file of the running program.
  EXPECT_EQ(ProcessControl({"x"}).executable(), running_executable());
  EXPECT_FALSE(running_executable().empty());
}

} // namespace
} // namespace lumoth::test
