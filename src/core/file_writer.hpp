#pragma once
// The one thread that writes the profile's files (settings.json,
// diagnostics.json, exports), so that the main loop never waits for the
// disk. Writes run one at a time in the order they were handed over: a file
// ends as its last write left it, and a read-modify-write never overlaps
// another. Only a replacing write (post_replacing) moves ahead, into the
// place of the queued write of its file that it replaces. Each write's
// outcome goes to its `then` once the write has ended, the file on disk.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/expected.hpp"

namespace lumoth {

class FileWriter {
public:
  // Runs on the writer's thread.
  using Write = std::function<Status()>;
  // Runs on the writer's thread right after its write: it may only do what
  // any thread may (answer a command, emit an event), never wait for the
  // main thread.
  using Then = std::function<void(Status)>;

  FileWriter() = default;
  // Runs every write handed over before, then ends the thread.
  ~FileWriter();
  FileWriter(const FileWriter &) = delete;
  FileWriter &operator=(const FileWriter &) = delete;

  // Queues `write`, then `then` (which may be empty). Any thread; the
  // thread starts with the first write.
  void post(Write write, Then then);
  // As post, for writes that each replace one whole file, named by `key`,
  // with its newest content: while a write of the same key waits in the
  // queue, `write` takes its place there (the older write never runs) and
  // `then` is added after that write's thens, all called with this write's
  // outcome. Saves made faster than the disk takes them end as one write.
  // A write already under way is never replaced: this one runs after it.
  void post_replacing(std::string key, Write write, Then then);
  // Returns once every write handed over before, and its `then`, has run.
  // Never from the writer's own thread.
  void flush();

private:
  struct Job {
    std::optional<std::string> key; // none: never replaced
    Write write;
    std::vector<Then> thens; // of every post the write carries, in their order
  };
  void add(std::optional<std::string> key, Write write, Then then);
  void run();

  std::mutex mutex_; // guards jobs_, stopping_ and the start of thread_
  std::condition_variable queued_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace lumoth
