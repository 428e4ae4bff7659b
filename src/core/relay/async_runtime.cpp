#include "core/relay/async_runtime.hpp"

namespace lumoth {

AsyncRuntime::AsyncRuntime(std::size_t threads)
    : thread_count_(threads == 0 ? 1 : threads), context_(static_cast<int>(thread_count_)) {}

AsyncRuntime::~AsyncRuntime() {
  stop();
  // Destroying the io_context below destroys the abandoned handlers, and
  // with them the connections they still hold.
}

void AsyncRuntime::start() {
  std::lock_guard lock(mutex_);
  if (!workers_.empty()) return;
  context_.restart();
  work_.emplace(context_.get_executor());
  for (std::size_t i = 0; i < thread_count_; ++i)
    workers_.emplace_back([this] { context_.run(); });
}

void AsyncRuntime::stop() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    work_.reset();
    context_.stop();
    workers.swap(workers_);
  }
  for (auto &worker : workers)
    worker.join();
}

} // namespace lumoth
