/*
 * Exercises FileWriter, which runs posted writes on a thread of its own and then runs each write's
 * continuation with the Status that write returned. The tests check order, the thread used, a
 * throwing write, that destruction still runs everything handed over, and posts from several
 * threads. A Journal records events across threads. HeldWriter parks the writer inside one write
 * so that later posts pile up in the queue, where post_replacing merges queued writes of one key
 * into a single run of the newest.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/file_writer.hpp"

namespace lumoth {
namespace {

// What the writes and their continuations did, in the order they did it.
struct Journal {
  // Taken on each add because entries arrive on the writer's thread. The test thread reads lines
  // only after flush or destruction, when no write is left to run.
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
          // Odd i fail, so the expected list marks then 1, 3, 5 and so on as failed, for example
          // "then 3 failed".
          if (i % 2) return Status(fail("odd"));
          return done();
        },
        [&journal, i](Status outcome) {
          journal.add("then " + std::to_string(i) + (outcome ? "" : " failed"));
        });
  }
  // The journal is read right after this, so flush must return only once every posted write and
  // its then have run.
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
  // The exception's message becomes the failed Status's error, so the first then records "no
  // memory" and the writer still goes on to the second post.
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
    for (const auto &line : journal.lines) {
      // Lines from other threads interleave freely; only the subsequence belonging to thread t
      // must count 0, 1, 2 up to 24.
      if (line.starts_with(std::to_string(t) + ".")) {
        EXPECT_EQ(line, std::to_string(t) + "." + std::to_string(next++));
      }
    }
  }
}

// Holds the writer's thread inside a write until released, so that what is
// posted meanwhile waits in the queue.
class HeldWriter {
public:
  // Posts the parking write, plainly or under key, and returns only once the writer is inside it,
  // so every post the caller makes afterwards is still queued.
  HeldWriter(FileWriter &files, Journal &journal, const std::string &key) {
    auto write = [this, &journal] {
      journal.add("write held");
      started_.set_value();
      released_.wait();
      return done();
    };
    auto then = [&journal](Status) { journal.add("then held"); };
    if (key.empty())
      files.post(write, then);
    else
      files.post_replacing(key, write, then);
    started_.get_future().wait();
  }
  void release() { release_.set_value(); }

private:
  std::promise<void> started_;
  std::promise<void> release_;
  // Declared after release_, so that promise is already constructed when this initialiser calls
  // get_future on it.
  std::shared_future<void> released_ = release_.get_future().share();
};

// One post while the writer is held: `key` empty for a plain post.
struct Post {
  std::string key;
  std::string name;
  bool fails = false;
};

struct QueuedCase {
  std::string behaviour;
  std::string held_key; // of the write under way when the posts come
  std::vector<Post> posts;
  std::vector<std::string> journal;
};

TEST(FileWriter, QueuedWritesOfOneKeyEndAsOneWriteOfTheNewest) {
  // Case one traced: s1 to s5 queue behind the held write and merge into one run of s5's write,
  // and each of the five thens is told s5's outcome in posting order. In the plain-post case, s2
  // replaces s1 in s1's queue slot, ahead of x1.
  const std::vector<QueuedCase> cases = {
      {"five saves of one file: one write of the newest, every then told once",
       "",
       {{"s", "s1"}, {"s", "s2"}, {"s", "s3"}, {"s", "s4"}, {"s", "s5"}},
       {"write held", "then held", "write s5", "then s1 ok", "then s2 ok", "then s3 ok", "then s4 ok",
        "then s5 ok"}},
      {"the newest write's failure reaches every then it carried",
       "",
       {{"s", "s1"}, {"s", "s2"}, {"s", "s3", true}},
       {"write held", "then held", "write s3", "then s1 failed: s3", "then s2 failed: s3",
        "then s3 failed: s3"}},
      {"an older write's failure is not told: it never ran",
       "",
       {{"s", "s1", true}, {"s", "s2"}},
       {"write held", "then held", "write s2", "then s1 ok", "then s2 ok"}},
      {"different keys are not merged, each written once",
       "",
       {{"a", "a1"}, {"b", "b1"}, {"a", "a2"}, {"b", "b2"}},
       {"write held", "then held", "write a2", "then a1 ok", "then a2 ok", "write b2", "then b1 ok",
        "then b2 ok"}},
      // A flush waits behind a plain post: it still finds every save handed over before it on disk.
      {"plain posts keep their order and are never merged, the newest save in the first one's place",
       "",
       {{"s", "s1"}, {"", "x1"}, {"s", "s2"}, {"", "x2"}, {"", "x3"}},
       {"write held", "then held", "write s2", "then s1 ok", "then s2 ok", "write x1", "then x1 ok",
        "write x2", "then x2 ok", "write x3", "then x3 ok"}},
      {"a write under way is not replaced: the next ones follow it as one",
       "s",
       {{"s", "s1"}, {"s", "s2"}},
       {"write held", "then held", "write s2", "then s1 ok", "then s2 ok"}},
  };
  for (const QueuedCase &c : cases) {
    SCOPED_TRACE(c.behaviour);
    Journal journal;
    FileWriter files;
    HeldWriter held(files, journal, c.held_key);
    for (const Post &post : c.posts) {
      auto write = [&journal, post] {
        journal.add("write " + post.name);
        // A failing post uses its own name as the error, which is how "then s1 failed: s3" shows
        // whose write actually ran.
        return post.fails ? Status(fail(post.name)) : done();
      };
      auto then = [&journal, name = post.name](Status outcome) {
        journal.add("then " + name + (outcome ? " ok" : " failed: " + outcome.error()));
      };
      if (post.key.empty())
        files.post(write, then);
      else
        files.post_replacing(post.key, write, then);
    }
    // Released only after every post is queued, so merging sees all of them; flush then waits for
    // the rest.
    held.release();
    files.flush();
    EXPECT_EQ(journal.lines, c.journal);
  }
}

} // namespace
} // namespace lumoth
