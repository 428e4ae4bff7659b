#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/atomic_file.hpp"
#include "support/ended_process.hpp"
#include "support/scratch_folder.hpp"

namespace lumoth {
namespace {

using testing_support::ended_process;
using testing_support::folder_names;
using testing_support::ScratchFolder;
using testing_support::write_file;

TEST(StaleTemporaries, OnlyOursOfEndedProcessesAreRemoved) {
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool removed;
  };
  // Traced case by case: a trailing "-", a missing counter, "-1.bak", a non-numeric pid, an extra
  // dash before the pid, and pid 0 all keep the file. The current process's own pid keeps it too,
  // and so do names whose base is not in the list.
  const std::vector<Case> cases = {
      {"settings.json.tmp-" + dead + "-123", true},    {"diagnostics.json.tmp-" + dead + "-0", true},
      {"settings.json.tmp-" + alive + "-5", false}, // a write of a running process
      {"settings.json.tmp-" + dead + "-", false},      {"settings.json.tmp-" + dead, false},
      {"settings.json.tmp-" + dead + "-1.bak", false}, {"settings.json.tmp-x-1", false},
      {"settings.json.tmp--" + dead + "-1", false},    {"settings.json.tmp-0-1", false},
      {"other.json.tmp-" + dead + "-1", false}, // not a file this program writes there
      {"xsettings.json.tmp-" + dead + "-1", false},    {"settings.json", false},
  };
  ScratchFolder folder;
  for (const Case &c : cases)
    write_file(folder / c.name, "partial");
  // Only regular files: a folder or a link of that name is not a temporary file.
  std::filesystem::create_directory(folder / ("settings.json.tmp-" + dead + "-7"));
  // This link's name matches the pattern with an ended pid, but it points at settings.json and is
  // not a regular file, so it must stay.
  std::filesystem::create_symlink(folder / "settings.json", folder / ("settings.json.tmp-" + dead + "-8"));

  remove_stale_temporaries(folder.path(), {"settings.json", "diagnostics.json"});

  // Besides the cases marked as kept, the directory and the link made above must survive.
  std::vector<std::string> left = {"settings.json.tmp-" + dead + "-7", "settings.json.tmp-" + dead + "-8"};
  for (const Case &c : cases)
    if (!c.removed) left.push_back(c.name);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(folder_names(folder.path()), left);
}

// In the link-to-a-link case, settings.json leads to elsewhere/hop.json, which leads on to
// other/real.json. Cleanup is therefore expected in other/, not beside hop.json. The last case
// shows that the target does not need to exist yet.
TEST(StaleTemporaries, ThoseBesideTheFileALinkLeadsToAreRemovedToo) {
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  struct Case {
    const char *name;
    std::string link;   // what settings.json in the profile folder holds, relative to the scratch folder
    std::string target; // the file the writes replace, relative to the scratch folder
    bool made;          // whether that file exists yet
  };
  const Case cases[] = {
      {"an absolute link", "/elsewhere/real.json", "elsewhere/real.json", true},
      {"a relative link", "../elsewhere/real.json", "elsewhere/real.json", true},
      {"a link to a link", "/elsewhere/hop.json", "other/real.json", true},
      {"a link to a file not yet made", "/elsewhere/new.json", "elsewhere/new.json", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const auto profile = scratch / "profile";
    std::filesystem::create_directories(profile);
    std::filesystem::create_directories(scratch / "elsewhere");
    std::filesystem::create_directories(scratch / "other");
    std::filesystem::create_symlink(scratch / "other/real.json", scratch / "elsewhere/hop.json");
    // Absolute cases are rebased under the scratch folder. The relative case resolves from
    // profile/, so "../elsewhere" is scratch/elsewhere.
    std::filesystem::create_symlink(c.link.starts_with("/") ? scratch.path().string() + c.link : c.link,
                                    profile / "settings.json");
    const auto target = scratch / c.target;
    const auto beside = target.parent_path();
    const std::string name = target.filename().string();
    std::vector<std::string> kept = {
        name + ".tmp-" + alive + "-1", // a write of a running process
        name + ".tmp-" + dead + "-x",  // not a name of ours
        "unrelated.json.tmp-" + dead + "-3",
    };
    if (c.made) kept.push_back(name);
    for (const std::string &file : kept)
      write_file(beside / file, "partial");
    // This is the only entry expected to go: the right name, an ended pid, a digit counter, and a
    // regular file.
    write_file(beside / (name + ".tmp-" + dead + "-2"), "partial");
    // Only regular files: a folder of that name is not a temporary file.
    std::filesystem::create_directory(beside / (name + ".tmp-" + dead + "-4"));

    remove_stale_temporaries(profile, {"settings.json", "diagnostics.json"});

    std::vector<std::string> left = folder_names(beside);
    std::vector<std::string> expected = kept;
    expected.push_back(name + ".tmp-" + dead + "-4");
    // hop.json itself lives in elsewhere/, so it is expected there whenever the target's folder is
    // elsewhere/.
    if (beside == scratch / "elsewhere") expected.push_back("hop.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
  }
}

TEST(StaleTemporaries, AMissingFolderIsNoError) {
  ScratchFolder folder;
  // A missing folder must neither throw nor be created.
  remove_stale_temporaries(folder / "missing", {"settings.json"});
  EXPECT_TRUE(folder_names(folder.path()).empty());
}

// The limit is inclusive: 4096 bytes are read, while 4097 bytes fail with an error naming the
// limit and return no partial text.
TEST(ReadWholeFile, ReadsUpToTheLimitAndNothingOfALargerFile) {
  constexpr std::size_t kLimit = 4096;
  struct Case {
    const char *name;
    std::uintmax_t size;
    bool read;
  };
  const Case cases[] = {
      {"empty", 0, true},
      {"at the limit", kLimit, true},
      {"one byte more", kLimit + 1, false},
      {"a gibibyte", std::uintmax_t{1} << 30, false},
  };
  for (const Case &c : cases) {
    ScratchFolder folder;
    const auto path = folder / "file";
    write_file(path, "");
    // Sparse: a gibibyte costs nothing on disk.
    std::filesystem::resize_file(path, c.size);
    Expected<std::string> text = read_whole_file(path, kLimit);
    ASSERT_EQ(text.ok(), c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(text->size(), c.size) << c.name;
    } else {
      EXPECT_EQ(text.error(), "larger than 4096 bytes") << c.name;
    }
  }
}

// Nothing ever opens the fifo for writing, so the call has to reject it by its type rather than
// wait for data.
TEST(ReadWholeFile, AFifoIsNotARegularFile) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  Expected<std::string> text = read_whole_file(folder / "fifo", 100);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), kNotARegularFile);
}

} // namespace
} // namespace lumoth
