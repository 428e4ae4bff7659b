#include <gtest/gtest.h>

#include "core/website_data.hpp"
#include "support/scratch_folder.hpp"

namespace lumoth {
namespace {

namespace fs = std::filesystem;
using testing_support::folder_names;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

TEST(WebsiteData, AProfileWithoutItsOwnFolderStartsFromTheSharedOne) {
  struct Case {
    const char *name;
    bool shared;          // the shared folder holds a store
    const char *own;      // what the profile's folder holds before, or nullptr when it is missing
    const char *leftover; // what an interrupted copy left, or nullptr
    std::string expected; // the profile's store afterwards, "" when there is none
  };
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

    ASSERT_TRUE(adopt_shared_website_data(shared, own));

    EXPECT_EQ(fs::exists(own / "storage/localstorage.sqlite3"), !c.expected.empty());
    if (!c.expected.empty()) {
      EXPECT_EQ(read_file(own / "storage/localstorage.sqlite3"), c.expected);
    }
    EXPECT_FALSE(fs::exists(dir / "data/app.lumoth.desktop/qa-a.partial"));
    if (c.shared) {
      EXPECT_EQ(read_file(shared / "storage/localstorage.sqlite3"), "old drafts");
    }
  }
}

TEST(WebsiteData, EachProfileGetsACopyOfItsOwn) {
  TempDir dir;
  const fs::path shared = dir / "lumoth";
  write_file(shared / "storage/localstorage.sqlite3", "old drafts");
  for (const char *profile : {"default", "qa-b"})
    ASSERT_TRUE(adopt_shared_website_data(shared, dir / "own" / profile));
  write_file(dir / "own/qa-b/storage/localstorage.sqlite3", "qa-b's new draft");
  EXPECT_EQ(read_file(dir / "own/default/storage/localstorage.sqlite3"), "old drafts");
  EXPECT_EQ(read_file(shared / "storage/localstorage.sqlite3"), "old drafts");
  EXPECT_EQ(folder_names(dir / "own"), (std::vector<std::string>{"default", "qa-b"}));
}

TEST(WebsiteData, ALinkToTheSharedFolderIsCopiedAsAFolder) {
  TempDir dir;
  write_file(dir / "elsewhere/storage/localstorage.sqlite3", "old drafts");
  fs::create_directory_symlink(dir / "elsewhere", dir / "lumoth");
  ASSERT_TRUE(adopt_shared_website_data(dir / "lumoth", dir / "own"));
  EXPECT_FALSE(fs::is_symlink(dir / "own"));
  EXPECT_EQ(read_file(dir / "own/storage/localstorage.sqlite3"), "old drafts");
}

TEST(WebsiteData, AFailedCopyLeavesNothingHalfMadeAndTheSharedFolderAsItWas) {
  TempDir dir;
  write_file(dir / "lumoth/storage/localstorage.sqlite3", "old drafts");
  write_file(dir / "blocked", "a file where the profile's parent folder should be");
  EXPECT_FALSE(adopt_shared_website_data(dir / "lumoth", dir / "blocked/qa-a"));
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"blocked", "lumoth"}));
  EXPECT_EQ(read_file(dir / "blocked"), "a file where the profile's parent folder should be");
  EXPECT_EQ(read_file(dir / "lumoth/storage/localstorage.sqlite3"), "old drafts");
}

} // namespace
} // namespace lumoth
