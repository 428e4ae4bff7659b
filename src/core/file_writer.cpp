#include "core/file_writer.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <iterator>
#include <memory>

namespace lumoth {

FileWriter::~FileWriter() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void FileWriter::post(Write write, Then then) { add(std::nullopt, std::move(write), std::move(then)); }

void FileWriter::post_replacing(std::string key, Write write, Then then) {
  add(std::move(key), std::move(write), std::move(then));
}

void FileWriter::add(std::optional<std::string> key, Write write, Then then) {
  {
    std::lock_guard hold(mutex_);
    // Only a job still in the queue is replaced: the one the thread has
    // taken may already have written older content.
    auto queued =
        key ? std::find_if(jobs_.begin(), jobs_.end(), [&key](const Job &job) { return job.key == key; })
            : jobs_.end();
    if (queued == jobs_.end()) {
      jobs_.push_back({std::move(key), std::move(write), {}});
      queued = std::prev(jobs_.end());
    } else {
      queued->write = std::move(write);
    }
    if (then) queued->thens.push_back(std::move(then));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  queued_.notify_one();
}

void FileWriter::flush() {
  // Shared: the writer may still be inside set_value when this returns.
  auto reached = std::make_shared<std::promise<void>>();
  std::future<void> waited = reached->get_future();
  post(
      [reached] {
        reached->set_value();
        return done();
      },
      nullptr);
  waited.wait();
}

void FileWriter::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock hold(mutex_);
      queued_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return; // stopping, and nothing is left to write
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Status outcome = done();
    try {
      outcome = job.write();
    } catch (const std::exception &e) {
      // Out of memory while building a text: that write fails, the next ones run.
      outcome = fail(e.what());
    }
    // Every post the write carried learns the outcome of that write.
    for (Then &then : job.thens)
      then(outcome);
  }
}

} // namespace lumoth
