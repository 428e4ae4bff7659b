#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <future>

#include "core/diagnostics.hpp"
#include "core/setup.hpp"
#include "shell/memory/memory_shell.hpp"
#include "support/ended_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/waited.hpp"

namespace lumoth {
namespace {

using testing_support::ended_process;
using testing_support::folder_names;
using testing_support::read_file;
using testing_support::saved;
using testing_support::TempDir;
using testing_support::write_file;

TEST(PetPlacement, UsesTheMonitorFrameInLogicalPixels) {
  struct Case {
    Monitor monitor;
    double x, y;
  };
  for (const Case &c : {Case{{0, 0, 2880, 1800, 2}, 1170, 590}, Case{{-1920, 0, 1920, 1080, 1}, -270, 770},
                        Case{{0, 0, 1366, 768, 1.5}, 1366 / 1.5 - 270, 768 / 1.5 - 310}}) {
    auto [x, y] = pet_position(c.monitor);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
  }
}

TEST(StatusIconTitle, NamesEveryProfileButTheDefault) {
  struct Case {
    const char *profile, *title;
  };
  for (const Case &c :
       {Case{"default", "Lumoth"}, Case{"qa-a", "Lumoth · qa-a"}, Case{"qa-b", "Lumoth · qa-b"},
        Case{"dev-a", "Lumoth · dev-a"}, Case{"dev-b", "Lumoth · dev-b"}}) {
    EXPECT_EQ(status_icon_title(c.profile), c.title) << c.profile;
  }
}

class Setup : public testing::Test {
protected:
  Setup() {
    shell_.config_folder = dir_.path();
    shell_.windows["pet"].monitor = Monitor{0, 0, 2880, 1800, 2};
    shell_.windows["pet"].visible = true;
  }
  Status run(const std::string &profile = "qa-b") {
    static const std::vector<std::uint8_t> icon(512 * 512 * 4);
    return run_setup(shell_, profile, icon, runtime_);
  }

  TempDir dir_;
  MemoryShell shell_;
  std::unique_ptr<Runtime> runtime_;
};

TEST_F(Setup, FirstStartUsesDefaultsAndWritesNothing) {
  ASSERT_TRUE(run());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "qa-b"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "qa-b" / "settings.json"));
  EXPECT_EQ(runtime_->settings.get(), Settings{});
  EXPECT_EQ(runtime_->profile_name, "qa-b");
  EXPECT_EQ(runtime_->settings_path, dir_ / "qa-b" / "settings.json");
  const auto &pet = shell_.windows["pet"];
  EXPECT_FALSE(pet.visible);
  EXPECT_FALSE(pet.focusable);
  EXPECT_FALSE(pet.ignore_pointer);
  EXPECT_EQ(pet.position, std::make_pair(1170.0, 590.0));
  ASSERT_TRUE(shell_.app_menu);
  ASSERT_TRUE(shell_.status_menu);
  EXPECT_EQ(shell_.status_tooltip, "Lumoth · qa-b");
  EXPECT_EQ(shell_.status_icon_bytes, 1048576u);
  runtime_->files.flush(); // the start does not wait for its record
  Json log = Json::parse(read_file(dir_ / "qa-b" / "diagnostics.json"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["code"], "APP_START");
}

TEST_F(Setup, AnUnwritableLogDoesNotStopTheStart) {
  std::filesystem::create_directories(dir_ / "qa-b" / "diagnostics.json" / "blocked");
  EXPECT_TRUE(run());
}

TEST_F(Setup, StoredValuesAreSanitisedInMemoryOnly) {
  const std::string stored = R"({"server":"https://relay.lumoth.app","hidden":true,"opacity":0.1})";
  write_file(dir_ / "qa-b" / "settings.json", stored);
  ASSERT_TRUE(run());
  Settings s = runtime_->settings.get();
  EXPECT_EQ(s.opacity, 0.3);
  EXPECT_TRUE(s.hidden);
  EXPECT_FALSE(s.interactive);
  EXPECT_TRUE(shell_.windows["pet"].ignore_pointer); // click-through from the first moment
  EXPECT_EQ(read_file(dir_ / "qa-b" / "settings.json"), stored);
}

TEST_F(Setup, TheStoredAddressIsCheckedButNotRewritten) {
  struct Case {
    const char *stored, *in_memory;
  };
  for (const Case &c : {Case{"http://8.8.8.8", "https://relay.lumoth.app"},
                        Case{"HTTPS://192.168.1.20:443/", "https://192.168.1.20"},
                        Case{"http://127.0.0.1:8787", "http://127.0.0.1:8787"}}) {
    const std::string text = std::string(R"({"server":")") + c.stored + R"(","hidden":false})";
    write_file(dir_ / "qa-b" / "settings.json", text);
    ASSERT_TRUE(run());
    EXPECT_EQ(runtime_->settings.get().server, c.in_memory);
    EXPECT_EQ(read_file(dir_ / "qa-b" / "settings.json"), text);
  }
}

TEST_F(Setup, InvalidFileFallsBackToDefaults) {
  write_file(dir_ / "qa-b" / "settings.json", R"({"server":"x","hidden":null,"opacity":5})");
  ASSERT_TRUE(run());
  EXPECT_EQ(runtime_->settings.get(), Settings{});
}

// The copies of settings.json kept beside it in `folder`.
std::vector<std::filesystem::path> kept_settings(const std::filesystem::path &folder) {
  std::vector<std::filesystem::path> kept;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("settings.json.invalid-")) kept.push_back(entry.path());
  return kept;
}

// What could not be read as settings stays as it is at start and is kept
// beside settings.json before the first save writes over it.
TEST_F(Setup, AStoredFileThatIsNoSettingsIsKeptBeforeTheFirstSave) {
  struct Case {
    const char *name;
    std::string stored;
  };
  for (const Case &c :
       {Case{"truncated", R"({"server":"https://192.168.1.20","hid)"},
        Case{"wrong_type", R"({"server":"https://192.168.1.20","hidden":null})"}, Case{"empty", ""}}) {
    TempDir dir;
    shell_.config_folder = dir.path();
    const auto path = dir / "qa-b" / "settings.json";
    write_file(path, c.stored);
    ASSERT_TRUE(run()) << c.name;
    EXPECT_EQ(runtime_->settings.get(), Settings{}) << c.name;
    EXPECT_EQ(read_file(path), c.stored) << c.name; // untouched at start
    ASSERT_TRUE(saved(*runtime_)) << c.name;
    ASSERT_TRUE(saved(*runtime_)) << c.name;
    const auto kept = kept_settings(dir / "qa-b");
    ASSERT_EQ(kept.size(), 1u) << c.name; // kept once, by the first save
    EXPECT_EQ(read_file(kept[0]), c.stored) << c.name;
    EXPECT_EQ(read_file(path), format_settings(Settings{})) << c.name;
  }
}

TEST_F(Setup, ALinkToAFileThatIsNoSettingsIsKeptAsItsLink) {
  const auto target = dir_ / "elsewhere.json";
  write_file(target, "broken");
  const auto path = dir_ / "qa-b" / "settings.json";
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::create_symlink(target, path);
  ASSERT_TRUE(run());
  ASSERT_TRUE(saved(*runtime_));
  const auto kept = kept_settings(dir_ / "qa-b");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(std::filesystem::read_symlink(kept[0]), target);
  EXPECT_EQ(read_file(target), "broken");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
}

TEST_F(Setup, AValidOrMissingFileIsNeverKeptBeside) {
  for (bool present : {false, true}) {
    TempDir dir;
    shell_.config_folder = dir.path();
    if (present) write_file(dir / "qa-b" / "settings.json", R"({"server":"s","hidden":false})");
    ASSERT_TRUE(run());
    ASSERT_TRUE(saved(*runtime_));
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir / "qa-b"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"diagnostics.json", "settings.json"})) << present;
  }
}

TEST_F(Setup, AFifoNamedSettingsNeverBlocksTheStart) {
  const auto path = dir_ / "qa-b" / "settings.json";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto started = std::async(std::launch::async, [&] { return run(); });
  ASSERT_EQ(started.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "blocked opening the FIFO";
  ASSERT_TRUE(started.get());
  EXPECT_EQ(runtime_->settings.get(), Settings{});
  EXPECT_TRUE(runtime_->unread_settings.get().has_value());
}

// Sparse files: their size costs nothing on disk, and reading them would
// cost seconds and gigabytes.
TEST_F(Setup, FilesFarLargerThanTheirLimitAreNotReadAndAreKeptBeside) {
  const auto folder = dir_ / "qa-b";
  write_file(folder / "settings.json", "");
  std::filesystem::resize_file(folder / "settings.json", std::uintmax_t{1} << 30);
  write_file(folder / "diagnostics.json", "");
  std::filesystem::resize_file(folder / "diagnostics.json", 300'000'000);
  ASSERT_TRUE(run());
  EXPECT_EQ(runtime_->settings.get(), Settings{});
  EXPECT_EQ(std::filesystem::file_size(folder / "settings.json"),
            std::uintmax_t{1} << 30); // untouched at start
  runtime_->files.flush();
  ASSERT_TRUE(saved(*runtime_));
  std::vector<std::string> names = folder_names(folder);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "diagnostics.json");
  EXPECT_TRUE(names[1].starts_with("diagnostics.json.invalid-"));
  EXPECT_EQ(names[2], "settings.json");
  EXPECT_TRUE(names[3].starts_with("settings.json.invalid-"));
  EXPECT_EQ(std::filesystem::file_size(folder / names[1]), 300'000'000u);
  EXPECT_EQ(std::filesystem::file_size(folder / names[3]), std::uintmax_t{1} << 30);
  EXPECT_EQ(Json::parse(read_file(folder / "diagnostics.json")).size(), 1u);
  EXPECT_EQ(read_file(folder / "settings.json"), format_settings(Settings{}));
}

TEST_F(Setup, FilesUpToTheirLimitAreRead) {
  const auto folder = dir_ / "qa-b";
  std::string settings = R"({"server":"https://192.168.1.20","hidden":true})";
  settings += std::string(kSettingsFileLimit - settings.size(), ' ');
  write_file(folder / "settings.json", settings);
  std::string log =
      "[" + Json{{"at", diagnostics::millis_since_epoch(std::chrono::system_clock::now())}}.dump();
  log += std::string(diagnostics::kLogFileLimit - log.size() - 1, ' ') + "]";
  write_file(folder / "diagnostics.json", log);
  ASSERT_TRUE(run());
  EXPECT_EQ(runtime_->settings.get().server, "https://192.168.1.20");
  runtime_->files.flush();
  EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"diagnostics.json", "settings.json"}));
  EXPECT_EQ(Json::parse(read_file(folder / "diagnostics.json")).size(), 2u);
}

TEST_F(Setup, TemporaryFilesOfWritesThatNeverEndedAreRemoved) {
  const auto folder = dir_ / "qa-b";
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  for (const std::string &name : {"settings.json.tmp-" + dead + "-1", "diagnostics.json.tmp-" + dead + "-2",
                                  "settings.json.tmp-" + alive + "-3"})
    write_file(folder / name, "partial");
  ASSERT_TRUE(run());
  runtime_->files.flush();
  EXPECT_EQ(folder_names(folder),
            (std::vector<std::string>{"diagnostics.json", "settings.json.tmp-" + alive + "-3"}));
}

TEST_F(Setup, TemporaryFilesBesideTheFilesThatLinkedFilesLeadToAreRemoved) {
  const auto folder = dir_ / "qa-b";
  const auto elsewhere = dir_ / "elsewhere";
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  write_file(elsewhere / "settings.real", R"({"server":"https://relay.lumoth.app","hidden":false})");
  write_file(elsewhere / "log.real", "[]");
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(elsewhere / "settings.real", folder / "settings.json");
  std::filesystem::create_symlink("../elsewhere/log.real", folder / "diagnostics.json");
  const std::vector<std::string> left = {"log.real.tmp-" + dead + "-2", "settings.real.tmp-" + dead + "-1"};
  const std::vector<std::string> kept = {"other.tmp-" + dead + "-4", "settings.real.tmp-" + alive + "-3"};
  for (const auto &names : {left, kept})
    for (const std::string &name : names)
      write_file(elsewhere / name, "partial");
  ASSERT_TRUE(run());
  runtime_->files.flush();
  EXPECT_EQ(folder_names(elsewhere),
            (std::vector<std::string>{"log.real", "other.tmp-" + dead + "-4", "settings.real",
                                      "settings.real.tmp-" + alive + "-3"}));
}

TEST_F(Setup, AProfileFolderThatCannotBeMadeIsNamed) {
  struct Case {
    const char *name;
    const char *file; // a regular file that stands in the way, relative to the test's folder
    const char *config_folder;
  };
  for (const Case &c : {Case{"the configuration folder is a file", "config", "config"},
                        Case{"a file where the profile folder goes", "config/qa-b", "config"},
                        Case{"a file above the configuration folder", "home", "home/config"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / c.file, "not a folder");
    shell_.config_folder = dir / c.config_folder;
    Status started = run();
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find((dir / c.config_folder / "qa-b").string()), std::string::npos)
        << started.error();
  }
}

TEST_F(Setup, NoMonitorLeavesThePetWhereItIs) {
  shell_.windows["pet"].monitor.reset();
  ASSERT_TRUE(run());
  EXPECT_FALSE(shell_.windows["pet"].position);
}

TEST_F(Setup, FailuresThatStopTheStart) {
  shell_.fail_monitor_query = "monitor query failed";
  EXPECT_EQ(run().error(), "monitor query failed");
  shell_.fail_monitor_query.reset();
  shell_.fail_window_ops = "window gone";
  EXPECT_EQ(run().error(), "window gone");
  shell_.fail_window_ops.reset();
  shell_.config_folder = dir_ / "file";
  write_file(dir_ / "file", "not a folder");
  EXPECT_FALSE(run());
}

} // namespace
} // namespace lumoth
