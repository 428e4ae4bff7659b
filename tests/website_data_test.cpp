/*
 * Tests for adopt_shared_website_data and keep_website_data_private, run against throwaway folders
 * in a TempDir. adopt_shared_website_data(shared, own) gives a profile its own copy of the shared
 * website data when it has no folder yet. The tests expect the shared folder to stay untouched and
 * no "<own>.partial" folder to be left. In one test its result is an Expected list of LeftOut
 * entries, naming shared paths that were not copied. keep_website_data_private(own) is then
 * expected to make the profile's folder the user's alone. The helpers build FIFOs, sockets and
 * links, and describe what ends up in the copy.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/website_data.hpp"
#include "support/scratch_folder.hpp"

namespace lumoth {
namespace {

namespace fs = std::filesystem;
using testing_support::file_mode;
using testing_support::folder_names;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A missing profile folder is filled from the shared one, a present one is kept, and a leftover
// .partial folder never survives.
TEST(WebsiteData, AProfileWithoutItsOwnFolderStartsFromTheSharedOne) {
  struct Case {
    const char *name;
    bool shared;          // the shared folder holds a store
    const char *own;      // what the profile's folder holds before, or nullptr when it is missing
    const char *leftover; // what an interrupted copy left, or nullptr
    std::string expected; // the profile's store afterwards, "" when there is none
  };
  // In the second case the interrupted copy's "half" must neither remain nor become the store: the
  // profile still ends up with "old drafts".
  const Case cases[] = {
      {"first start with a shared store", true, nullptr, nullptr, "old drafts"},
      {"first start after an interrupted copy", true, nullptr, "half", "old drafts"},
      {"a profile that has its own folder keeps it", true, "own drafts", nullptr, "own drafts"},
      {"no shared store: nothing to copy", false, nullptr, nullptr, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path shared = dir / "data/lumoth";
    const fs::path own = dir / "data/app.lumoth.desktop/qa-a";
    if (c.shared) write_file(shared / "storage/localstorage.sqlite3", "old drafts");
    if (c.own) write_file(own / "storage/localstorage.sqlite3", c.own);
    if (c.leftover) write_file(dir / "data/app.lumoth.desktop/qa-a.partial/storage/x", c.leftover);

    // No shared store still counts as success; the call just has nothing to copy.
    ASSERT_TRUE(adopt_shared_website_data(shared, own));

    // The store exists exactly when a text is expected, so the last case checks that no empty
    // store was made.
    EXPECT_EQ(fs::exists(own / "storage/localstorage.sqlite3"), !c.expected.empty());
    if (!c.expected.empty()) {
      EXPECT_EQ(read_file(own / "storage/localstorage.sqlite3"), c.expected);
    }
    // Checked in every case, including the one where the profile kept its own folder and no copy
    // ran.
    EXPECT_FALSE(fs::exists(dir / "data/app.lumoth.desktop/qa-a.partial"));
    if (c.shared) {
      EXPECT_EQ(read_file(shared / "storage/localstorage.sqlite3"), "old drafts");
    }
  }
}

// Copies are independent: a write into qa-b's store changes neither default's copy nor the shared
// store.
TEST(WebsiteData, EachProfileGetsACopyOfItsOwn) {
  TempDir dir;
  const fs::path shared = dir / "lumoth";
  write_file(shared / "storage/localstorage.sqlite3", "old drafts");
  for (const char *profile : {"default", "qa-b"})
    ASSERT_TRUE(adopt_shared_website_data(shared, dir / "own" / profile));
  write_file(dir / "own/qa-b/storage/localstorage.sqlite3", "qa-b's new draft");
  EXPECT_EQ(read_file(dir / "own/default/storage/localstorage.sqlite3"), "old drafts");
  EXPECT_EQ(read_file(shared / "storage/localstorage.sqlite3"), "old drafts");
  // Listing exactly these two names also shows that no .partial folder was left for either
  // profile.
  EXPECT_EQ(folder_names(dir / "own"), (std::vector<std::string>{"default", "qa-b"}));
}

// The shared path is a link to a folder; the copy must be a real folder with its contents, not
// another link.
TEST(WebsiteData, ALinkToTheSharedFolderIsCopiedAsAFolder) {
  TempDir dir;
  write_file(dir / "elsewhere/storage/localstorage.sqlite3", "old drafts");
  fs::create_directory_symlink(dir / "elsewhere", dir / "lumoth");
  ASSERT_TRUE(adopt_shared_website_data(dir / "lumoth", dir / "own"));
  EXPECT_FALSE(fs::is_symlink(dir / "own"));
  EXPECT_EQ(read_file(dir / "own/storage/localstorage.sqlite3"), "old drafts");
}

// The profile's parent is a regular file, so the copy cannot be made and the call returns false.
TEST(WebsiteData, AFailedCopyLeavesNothingHalfMadeAndTheSharedFolderAsItWas) {
  TempDir dir;
  write_file(dir / "lumoth/storage/localstorage.sqlite3", "old drafts");
  write_file(dir / "blocked", "a file where the profile's parent folder should be");
  EXPECT_FALSE(adopt_shared_website_data(dir / "lumoth", dir / "blocked/qa-a"));
  // Nothing new appears beside the two entries, and both keep their contents.
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"blocked", "lumoth"}));
  EXPECT_EQ(read_file(dir / "blocked"), "a file where the profile's parent folder should be");
  EXPECT_EQ(read_file(dir / "lumoth/storage/localstorage.sqlite3"), "old drafts");
}

// What stands at `path`, as the copy's table names it: "" for nothing, "link:<text>", "folder",
// or the text of a regular file.
std::string what_stands_at(const fs::path &path) {
  std::error_code ec;
  // symlink_status does not follow the last link, so a link shows up as a link even when it leads
  // nowhere.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) return "";
  // The link's text is read as stored, not resolved, so tests see whether it was written relative.
  if (status.type() == fs::file_type::symlink) return "link:" + fs::read_symlink(path).string();
  if (status.type() == fs::file_type::directory) return "folder";
  if (status.type() == fs::file_type::regular) return read_file(path);
  // Only reached for a FIFO, socket or similar; the tables expect such entries to be absent (""),
  // so recreating one fails the comparison.
  return "something else";
}

void make_fifo(const fs::path &path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void make_socket(const fs::path &path) {
  fs::create_directories(path.parent_path());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less leaves room for the terminating NUL, which the zeroed address already holds
  // after strcpy.
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // Closing the socket leaves its name in the folder.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
  ::close(fd);
}

// The target is stored exactly as given, absolute or relative.
void make_link(const fs::path &to, const fs::path &path) {
  fs::create_directories(path.parent_path());
  fs::create_symlink(to, path);
}

// Whether every link in `folder` ends inside it, or nowhere.
bool no_link_leads_out(const fs::path &folder) {
  // Both sides are canonical, so the comparison is between fully resolved paths.
  const fs::path root = fs::canonical(folder);
  // The iterator does not follow directory links by default, so a link such as a/up -> .. does not
  // make it loop.
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_symlink()) continue;
    std::error_code ec;
    const fs::path end = fs::canonical(entry.path(), ec);
    // Links that cannot be resolved (dangling or looping) lead nowhere and count as staying
    // inside.
    if (ec) continue;
    // E.g. root /t/own and end /t/outside/secret give "../outside/secret", which leads out.
    if (end.lexically_relative(root).string().starts_with("..")) return false;
  }
  return true;
}

// Each case adds entries to the shared folder, then states what must stand in the copy and which
// shared paths the call reports as left out.
TEST(WebsiteData, TheCopyHoldsFoldersFilesAndLinksThatStayInsideOnly) {
  using Make = std::function<void(const fs::path &shared, const fs::path &outside)>;
  struct Case {
    const char *name;
    Make make; // adds to the shared folder, which holds storage/localstorage.sqlite3
    std::vector<std::pair<std::string, std::string>> expected; // path in the copy -> what stands there
    std::vector<std::string> left_out;                         // paths in the shared folder
  };
  const fs::path store = "storage/localstorage.sqlite3";
  // An absolute link that leads inside is expected back as a link relative to its own folder:
  // s/a/x -> s/storage becomes "../storage".
  const Case cases[] = {
      {"a FIFO", [](auto &s, auto &) { make_fifo(s / "x"); }, {{"x", ""}}, {"x"}},
      {"a FIFO in a nested folder",
       [](auto &s, auto &) {
         write_file(s / "a/b/kept.txt", "kept");
         make_fifo(s / "a/b/x");
       },
       {{"a/b/x", ""}, {"a/b/kept.txt", "kept"}},
       {"a/b/x"}},
      {"a socket", [](auto &s, auto &) { make_socket(s / "x"); }, {{"x", ""}}, {"x"}},
      {"nested folders and regular files",
       [](auto &s, auto &) {
         write_file(s / "a/b/c/deep.txt", "deep");
         write_file(s / "top.txt", "top");
         fs::create_directories(s / "empty");
       },
       {{"a/b/c/deep.txt", "deep"}, {"top.txt", "top"}, {"empty", "folder"}},
       {}},
      {"an absolute link to a file inside",
       [&](auto &s, auto &) { make_link(s / store, s / "x"); },
       {{"x", "link:" + store.string()}},
       {}},
      {"an absolute link to a folder inside, from a nested folder",
       [](auto &s, auto &) { make_link(s / "storage", s / "a/x"); },
       {{"a/x", "link:../storage"}},
       {}},
      {"an absolute link to a file outside",
       [](auto &s, auto &o) {
         write_file(o / "secret", "outside");
         make_link(o / "secret", s / "x");
       },
       {{"x", ""}},
       {"x"}},
      {"a relative link to a file inside",
       [](auto &s, auto &) { make_link("../storage/localstorage.sqlite3", s / "a/x"); },
       {{"a/x", "link:../storage/localstorage.sqlite3"}},
       {}},
      {"a relative link that leads out",
       [](auto &s, auto &o) {
         write_file(o / "secret", "outside");
         // From data/lumoth, "../.." reaches the TempDir, so with the folder name "outside" this
         // names dir/outside/secret.
         make_link(fs::path("../..") / o.filename() / "secret", s / "x");
       },
       {{"x", ""}},
       {"x"}},
      {"a relative link that looks inside but passes through a link that leads out",
       [](auto &s, auto &o) {
         write_file(o / "storage/localstorage.sqlite3", "outside");
         // sub is made while o/deep is still missing; the folder is created just after.
         make_link(o / "deep", s / "sub");
         fs::create_directories(o / "deep");
         // Read lexically this stays inside, but sub resolves to o/deep, whose ".." is o, so it
         // reaches o's store holding "outside"; both sub and x are left out.
         make_link("sub/../storage/localstorage.sqlite3", s / "x");
       },
       {{"x", ""}, {"sub", ""}},
       {"sub", "x"}},
      {"a link to a link inside",
       [&](auto &s, auto &) {
         make_link(s / store, s / "a/first");
         // x is expected to point straight at the final file, not at "first".
         make_link("first", s / "a/x");
       },
       {{"a/x", "link:../storage/localstorage.sqlite3"}, {"a/first", "link:../storage/localstorage.sqlite3"}},
       {}},
      {"a link to the folder that holds it",
       [](auto &s, auto &) { make_link("..", s / "a/up"); },
       {{"a/up", "link:.."}},
       {}},
      {"a loop of links",
       [](auto &s, auto &) {
         make_link("y", s / "x");
         // Neither link resolves, so both are left out.
         make_link("x", s / "y");
       },
       {{"x", ""}, {"y", ""}},
       {"x", "y"}},
      {"a link that leads nowhere",
       [](auto &s, auto &) { make_link("missing", s / "x"); },
       {{"x", ""}},
       {"x"}},
      {"a link to a FIFO inside",
       [](auto &s, auto &) {
         make_fifo(s / "fifo");
         // The FIFO is left out, and so is the link to it.
         make_link("fifo", s / "x");
       },
       {{"x", ""}, {"fifo", ""}},
       {"fifo", "x"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path shared = dir / "data/lumoth";
    const fs::path outside = dir / "outside";
    const fs::path own = dir / "data/app.lumoth.desktop/qa-a";
    write_file(shared / store, "old drafts");
    fs::create_directories(outside);
    c.make(shared, outside);

    Expected<std::vector<LeftOut>> adopted = adopt_shared_website_data(shared, own);
    // On failure the error text is printed with the check.
    EXPECT_TRUE(adopted) << adopted.error();
    // Skips the rest, which dereferences the result.
    if (!adopted) continue;

    // The store is copied in every case, whatever else is left out.
    EXPECT_EQ(read_file(own / store), "old drafts");
    for (const auto &[path, what] : c.expected)
      EXPECT_EQ(what_stands_at(own / path), what) << path;
    EXPECT_TRUE(no_link_leads_out(own));
    std::vector<std::string> left_out;
    for (const LeftOut &entry : *adopted)
      left_out.push_back(entry.path.lexically_relative(shared).string());
    // Sorted because the order of the reported entries is not checked.
    std::sort(left_out.begin(), left_out.end());
    EXPECT_EQ(left_out, c.left_out);
    EXPECT_FALSE(fs::exists(dir / "data/app.lumoth.desktop/qa-a.partial"));
  }
}

// x names the store through the link lumoth; the copy must still see it as inside and write it
// relative.
TEST(WebsiteData, ALinkInsideNamesTheSharedFolderThroughTheLinkToIt) {
  TempDir dir;
  write_file(dir / "elsewhere/storage/localstorage.sqlite3", "old drafts");
  fs::create_directory_symlink(dir / "elsewhere", dir / "lumoth");
  fs::create_symlink(dir / "lumoth/storage/localstorage.sqlite3", dir / "elsewhere/x");
  ASSERT_TRUE(adopt_shared_website_data(dir / "lumoth", dir / "own"));
  EXPECT_EQ(what_stands_at(dir / "own/x"), "link:storage/localstorage.sqlite3");
}

// After both calls, a folder the copy made or a plain folder is 0700; a linked folder and another
// user's folder keep their modes.
TEST(WebsiteData, AProfilesFolderIsTheUsersAlone) {
  enum class Before { Missing, Folder, LinkToAFolder, TheirFolder };
  struct Case {
    const char *name;
    bool shared;   // an earlier version's shared folder, open to all, is there
    Before before; // what stands where the profile's folder goes
    mode_t mode;   // the mode of that folder (or of the folder the link leads to) before
    mode_t after;  // and afterwards
  };
  const Case cases[] = {
      {"copied from a shared folder open to all", true, Before::Missing, 0, 0700},
      {"made anew", false, Before::Missing, 0, 0700},
      {"made open to all by WebKit or an earlier version", false, Before::Folder, 0755, 0700},
      {"a copy open to all made by an earlier version", true, Before::Folder, 0775, 0700},
      {"already the user's alone", false, Before::Folder, 0700, 0700},
      {"a link the user made to a folder open to all", false, Before::LinkToAFolder, 0755, 0755},
      {"another user's folder", false, Before::TheirFolder, 0755, 0755},
  };
  // A fixed umask makes the modes of newly made folders predictable; it is restored after the
  // loop.
  const mode_t umask_before = ::umask(022);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Only the superuser can give a folder away.
    if (c.before == Before::TheirFolder && ::geteuid() != 0) continue;
    TempDir dir;
    const fs::path shared = dir / "data/lumoth";
    const fs::path own = dir / "data/app.lumoth.desktop/qa-a";
    fs::create_directories(dir / "data");
    // 0705 differs from the usual 0755, so the check below shows an existing ancestor is left
    // alone.
    fs::permissions(dir / "data", fs::perms(0705));
    if (c.shared) {
      write_file(shared / "storage/localstorage.sqlite3", "old drafts");
      // The shared folder and its storage are open to all, so a copy that carried modes over would
      // fail the 0700 checks.
      fs::permissions(shared, fs::perms(0755));
      fs::permissions(shared / "storage", fs::perms(0755));
    }
    // For the link case, the mode is set and checked on the folder the link leads to.
    const fs::path folder = c.before == Before::LinkToAFolder ? dir / "elsewhere" : own;
    if (c.before != Before::Missing) {
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms(c.mode));
    }
    if (c.before == Before::LinkToAFolder) {
      fs::create_directories(own.parent_path());
      fs::create_directory_symlink(folder, own);
    }
    if (c.before == Before::TheirFolder) {
      // Hands the folder to a different owner and group ID.
      ASSERT_EQ(::chown(own.c_str(), 12345, 12345), 0);
    }

    // Both calls must succeed in every case, including a link and a folder owned by someone else.
    EXPECT_TRUE(adopt_shared_website_data(shared, own));
    EXPECT_TRUE(keep_website_data_private(own));

    EXPECT_EQ(file_mode(folder), c.after);
    // The parent made for it gets the usual permission, as WebKit gives it.
    EXPECT_EQ(file_mode(own.parent_path()), 0755u);
    EXPECT_EQ(file_mode(dir / "data"), 0705u); // a folder that was there stays as it was
    // The copied storage folder, 0755 in the shared folder, must also come out 0700.
    if (c.shared && c.before == Before::Missing) {
      EXPECT_EQ(file_mode(own / "storage"), 0700u);
    }
  }
  ::umask(umask_before);
}

// A regular file at the profile's path fails with "not a folder"; a file standing as its parent
// fails too.
TEST(WebsiteData, AFileWhereTheFolderGoesIsAnError) {
  TempDir dir;
  write_file(dir / "own", "not a folder");
  EXPECT_EQ(keep_website_data_private(dir / "own").error(), "not a folder");
  write_file(dir / "blocked", "not a folder");
  EXPECT_FALSE(keep_website_data_private(dir / "blocked/own"));
}

} // namespace
} // namespace lumoth
