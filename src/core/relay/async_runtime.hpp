#pragma once
// The program's async runtime: one io_context run by its worker threads. Owned by the program; stopped (and
// its workers joined) at quit. Everything handed to it (the RelayLink, the Shell) must outlive stop().

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lumoth {

// One worker: nothing run on it waits, and a connection's steps run one at a
// time on its strand anyway; with a second worker every text paid for a
// hand-off between the two (the one woken by the socket passing the work on).
inline constexpr std::size_t kWorkerThreads = 1;

class AsyncRuntime {
public:
  explicit AsyncRuntime(std::size_t threads = kWorkerThreads);
  ~AsyncRuntime(); // stops and joins
  AsyncRuntime(const AsyncRuntime &) = delete;
  AsyncRuntime &operator=(const AsyncRuntime &) = delete;

  void start();
  // Stops the io_context and joins the workers. Unfinished tasks are
  // abandoned (their connections closed, their replies never sent).
  // Idempotent; not from a worker thread.
  void stop();

  boost::asio::io_context &context() { return context_; }

private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  const std::size_t thread_count_;
  boost::asio::io_context context_;
  std::mutex mutex_; // guards work_ and workers_ (start/stop)
  std::optional<WorkGuard> work_;
  std::vector<std::thread> workers_;
};

} // namespace lumoth
