#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/file_writer.hpp"

namespace lumoth {
namespace {

// What the writes and their continuations did, in the order they did it.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> lines;
  void add(std::string line) {
    std::lock_guard hold(mutex);
    lines.push_back(std::move(line));
  }
};

TEST(FileWriter, WritesRunInTheOrderGivenEachFollowedByItsThen) {
  Journal journal;
  FileWriter files;
  for (int i = 0; i < 50; ++i) {
    files.post(
        [&journal, i] {
          journal.add("write " + std::to_string(i));
          if (i % 2) return Status(fail("odd"));
          return done();
        },
        [&journal, i](Status outcome) {
          journal.add("then " + std::to_string(i) + (outcome ? "" : " failed"));
        });
  }
  files.flush();
  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i) {
    expected.push_back("write " + std::to_string(i));
    expected.push_back("then " + std::to_string(i) + (i % 2 ? " failed" : ""));
  }
  EXPECT_EQ(journal.lines, expected);
}

TEST(FileWriter, WritesRunOffTheCallersThread) {
  FileWriter files;
  std::thread::id ran;
  files.post(
      [&ran] {
        ran = std::this_thread::get_id();
        return done();
      },
      nullptr);
  files.flush();
  EXPECT_NE(ran, std::this_thread::get_id());
}

TEST(FileWriter, AThrowingWriteFailsAndTheNextOnesRun) {
  Journal journal;
  FileWriter files;
  files.post([]() -> Status { throw std::runtime_error("no memory"); },
             [&journal](Status outcome) { journal.add(outcome ? "ok" : outcome.error()); });
  files.post([] { return done(); },
             [&journal](Status outcome) { journal.add(outcome ? "ok" : outcome.error()); });
  files.flush();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"no memory", "ok"}));
}

TEST(FileWriter, EndingRunsEveryWriteHandedOver) {
  Journal journal;
  {
    FileWriter files;
    for (int i = 0; i < 20; ++i)
      files.post(
          [&journal, i] {
            journal.add(std::to_string(i));
            return done();
          },
          nullptr);
  }
  ASSERT_EQ(journal.lines.size(), 20u);
  EXPECT_EQ(journal.lines.back(), "19");
}

TEST(FileWriter, PostsFromManyThreadsAllRun) {
  Journal journal;
  FileWriter files;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&files, &journal, t] {
      for (int i = 0; i < 25; ++i)
        files.post(
            [&journal, t, i] {
              journal.add(std::to_string(t) + "." + std::to_string(i));
              return done();
            },
            nullptr);
    });
  for (auto &poster : posters)
    poster.join();
  files.flush();
  ASSERT_EQ(journal.lines.size(), 100u);
  // Each thread's writes in the order that thread gave them.
  for (int t = 0; t < 4; ++t) {
    int next = 0;
    for (const auto &line : journal.lines)
      if (line.starts_with(std::to_string(t) + "."))
        EXPECT_EQ(line, std::to_string(t) + "." + std::to_string(next++));
  }
}

} // namespace
} // namespace lumoth
