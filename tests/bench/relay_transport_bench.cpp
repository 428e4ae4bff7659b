// Loopback figures for the relay transport: round trip of 1 KiB texts
// (socket_send -> echo server -> `wire` delivered to the page side), the
// message rate with the outgoing queue kept full, forwarding one 4 MiB
// server text, and the memory of a server flood into a page side that is
// slower than the flood. A plain synchronous Beast client on the same echo
// server is the floor for the ratios: its round trip, and its read of the
// same 4 MiB text copied once without parsing. Prints its figures ("figure
// <name> <value> <unit>" lines for tools/bench.mjs); asserts nothing.
#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/transport_harness.hpp"
#include "support/ws_test_server.hpp"

using namespace lumoth;
using namespace lumoth::test;
using Clock = std::chrono::steady_clock;

namespace {

// Counts `wire` deliveries and wakes the bench thread on each.
class CountingShell : public MemoryShell {
public:
  void emit_text_to_then(const std::string &label, const std::string &event, const JsonText &payload,
                         std::function<void()> delivered) override {
    if (label == "manager" && event == "wire") {
      {
        std::lock_guard lock(mutex_);
        ++delivered_;
        last_size_ = payload.text().size();
      }
      changed_.notify_all();
    }
    run_on_main(std::move(delivered));
  }
  std::uint64_t delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  bool wait_beyond(std::uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return delivered_ > count; });
  }
  std::size_t last_size() const {
    std::lock_guard lock(mutex_);
    return last_size_;
  }

  // Main-thread tasks run at once (a page side that keeps up), or, once
  // slow, wait for `take_main` (a page side that is behind).
  void run_on_main(std::function<void()> task) override {
    std::unique_lock lock(main_mutex_);
    if (!slow_) {
      lock.unlock();
      task();
      return;
    }
    main_.push_back(std::move(task));
    peak_main_ = std::max(peak_main_, main_.size());
  }
  void slow_down() {
    std::lock_guard lock(main_mutex_);
    slow_ = true;
  }
  // Runs the oldest waiting main-thread task; false when none waits.
  bool take_main() {
    std::function<void()> task;
    {
      std::lock_guard lock(main_mutex_);
      if (main_.empty()) return false;
      task = std::move(main_.front());
      main_.pop_front();
    }
    task();
    return true;
  }
  std::size_t peak_main() const {
    std::lock_guard lock(main_mutex_);
    return peak_main_;
  }

private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t delivered_ = 0;
  std::size_t last_size_ = 0;

  mutable std::mutex main_mutex_;
  bool slow_ = false;
  std::deque<std::function<void()>> main_;
  std::size_t peak_main_ = 0;
};

// VmRSS or VmHWM of this process in MiB.
double memory_mib(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field) + 1)) / 1024.0;
  }
  return 0;
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(p * (values.size() - 1) + 0.5);
  return values[at];
}

// A synchronous Beast client on the same echo server: the floor the
// program's round trip is compared with.
class PlainClient {
public:
  bool open(TestRelayServer &server) {
    namespace net = boost::asio;
    net::ip::tcp::resolver resolver(io_);
    net::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(server.port())));
    ws_.handshake("127.0.0.1", "/");
    peer_ = server.accept();
    if (!peer_) return false;
    peer_->echo_texts();
    ws_.text(true);
    return true;
  }
  // One text out and its echo back: microseconds.
  double round_trip(const std::string &text) {
    auto start = Clock::now();
    ws_.write(boost::asio::buffer(text));
    ws_.read(buffer_);
    double taken = micros(Clock::now() - start);
    buffer_.consume(buffer_.size());
    return taken;
  }
  // One server text of `text`'s size read and copied once, unparsed, to
  // the caller: milliseconds.
  double take_unparsed(const std::string &text, std::string &copy) {
    auto start = Clock::now();
    // From another thread: the server's write of a text this size only ends
    // once the client has read most of it.
    std::thread sender([&] { peer_->send_text(text); });
    ws_.read(buffer_);
    copy.assign(static_cast<const char *>(buffer_.data().data()), buffer_.size());
    double taken = micros(Clock::now() - start) / 1000.0;
    sender.join();
    buffer_.consume(buffer_.size());
    return taken;
  }
  void close() { ws_.close(boost::beast::websocket::close_code::normal); }

private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
  boost::beast::flat_buffer buffer_;
  std::shared_ptr<TestPeer> peer_;
};

// The shape of each path alone, without network, Beast or JSON: the page
// side's thread wakes another thread and is woken back (a post to a sleeping
// io_context thread, a condition variable for the page side). The plain
// client's shape is two threads (client, server) and two wake-ups; the
// program's is three threads (page side, worker, server) and four.
class Shapes {
public:
  explicit Shapes(AsyncRuntime &runtime) : worker_(runtime.context()) {
    server_thread_ = std::thread([this] { server_.run(); });
  }
  ~Shapes() {
    work_.reset();
    server_thread_.join();
  }
  // Page side -> server -> page side: microseconds.
  double two_threads() {
    return timed([this] { boost::asio::post(server_, [this] { wake_page(); }); });
  }
  // Page side -> worker -> server -> worker -> page side: microseconds.
  double three_threads() {
    return timed([this] {
      boost::asio::post(worker_, [this] {
        boost::asio::post(server_, [this] { boost::asio::post(worker_, [this] { wake_page(); }); });
      });
    });
  }

private:
  template <class Start> double timed(Start start_cycle) {
    std::unique_lock lock(mutex_);
    back_ = false;
    auto start = Clock::now();
    start_cycle();
    changed_.wait(lock, [this] { return back_; });
    return micros(Clock::now() - start);
  }
  void wake_page() {
    {
      std::lock_guard lock(mutex_);
      back_ = true;
    }
    changed_.notify_all();
  }

  boost::asio::io_context &worker_;
  boost::asio::io_context server_{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{
      server_.get_executor()};
  std::thread server_thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool back_ = false;
};

void figure(const char *name, double value, const char *unit) {
  std::printf("figure %s %.3f %s\n", name, value, unit);
}

Json kibibyte_message(std::uint64_t n) {
  Json message = {{"op", "bench"}, {"rid", std::to_string(n)}, {"pad", ""}};
  std::size_t base = message.dump().size();
  message["pad"] = std::string(1024 - base, 'x');
  return message;
}

// A connection through the whole opening exchange: the server's side of it,
// or none.
std::shared_ptr<TestPeer> open_connection(RelayLink &link, AsyncRuntime &runtime, Shell &shell,
                                          TestRelayServer &server) {
  auto opened = std::make_shared<std::promise<Expected<Json>>>();
  const RelaySettings settings{server.base_address(), false};
  socket_open(
      link, runtime, shell, "manager", [settings] { return settings; },
      [opened](Expected<Json> reply) { opened->set_value(std::move(reply)); });
  auto peer = server.accept();
  if (!peer) return nullptr;
  peer->send_text(R"({"type":"auth.challenge"})");
  peer->next(); // the auth message
  if (!opened->get_future().get().ok()) return nullptr;
  return peer;
}

} // namespace

int main() {
  CountingShell shell;
  RelayLink link;
  AsyncRuntime runtime;
  runtime.start();
  TestRelayServer server;

  auto peer = open_connection(link, runtime, shell, server);
  if (!peer) return std::fprintf(stderr, "no connection\n"), 1;
  peer->echo_texts();
  std::printf("message size: %zu bytes\n", kibibyte_message(0).dump().size());

  // 1. Round trip, one text at a time, the program and the plain client in
  // alternating blocks so that the machine's load falls on both alike.
  PlainClient plain_client;
  if (!plain_client.open(server)) return std::fprintf(stderr, "plain client: no connection\n"), 1;
  constexpr int kWarmup = 200;
  constexpr int kBlocks = 10;
  constexpr int kBlockRounds = 500;
  Shapes shapes(runtime);
  std::vector<double> latencies, plain, two_threads, three_threads;
  for (int i = 0; i < kWarmup; ++i)
    plain_client.round_trip(kibibyte_message(i).dump());
  for (int block = -1; block < kBlocks; ++block) {
    const int rounds = block < 0 ? kWarmup : kBlockRounds;
    for (int i = 0; i < rounds; ++i) {
      std::uint64_t before = shell.delivered();
      Json message = kibibyte_message(i);
      auto start = Clock::now();
      if (!socket_send(link, "manager", message).ok()) return std::fprintf(stderr, "send failed\n"), 1;
      if (!shell.wait_beyond(before, std::chrono::seconds(5))) return std::fprintf(stderr, "no echo\n"), 1;
      if (block >= 0) latencies.push_back(micros(Clock::now() - start));
    }
    if (block < 0) continue;
    for (int i = 0; i < kBlockRounds; ++i)
      plain.push_back(plain_client.round_trip(kibibyte_message(i).dump()));
    for (int i = 0; i < kBlockRounds; ++i)
      two_threads.push_back(shapes.two_threads());
    for (int i = 0; i < kBlockRounds; ++i)
      three_threads.push_back(shapes.three_threads());
  }
  std::printf("round trip 1 KiB (%zu rounds): median %.1f us, p99 %.1f us, max %.1f us\n", latencies.size(),
              percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));
  std::printf("round trip 1 KiB, plain synchronous Beast client: median %.1f us, p99 %.1f us\n",
              percentile(plain, 0.5), percentile(plain, 0.99));
  std::printf("the paths' shapes alone, wake-ups only: two threads (the plain client's) median %.1f us, "
              "three threads (the program's) median %.1f us\n",
              percentile(two_threads, 0.5), percentile(three_threads, 0.5));
  figure("round_trip_program", percentile(latencies, 0.5), "us");
  figure("round_trip_plain_beast", percentile(plain, 0.5), "us");
  figure("round_trip_ratio_(goal_<=_2)", percentile(latencies, 0.5) / percentile(plain, 0.5), "x");
  figure("round_trip_shape_two_threads", percentile(two_threads, 0.5), "us");
  figure("round_trip_shape_three_threads", percentile(three_threads, 0.5), "us");

  // 2. Rate with the queue kept full: send until refused, wait for a
  // delivery, send again.
  constexpr std::uint64_t kFlood = 200'000;
  std::uint64_t start_count = shell.delivered();
  std::uint64_t sent = 0, refused = 0;
  auto flood_start = Clock::now();
  while (sent < kFlood) {
    auto outcome = socket_send(link, "manager", kibibyte_message(sent));
    if (outcome.ok()) {
      ++sent;
    } else {
      ++refused;
      shell.wait_beyond(shell.delivered(), std::chrono::milliseconds(50));
    }
  }
  // One reading per turn: the last echo may land between two.
  for (std::uint64_t seen = shell.delivered(); seen - start_count < kFlood; seen = shell.delivered()) {
    if (!shell.wait_beyond(seen, std::chrono::seconds(5))) {
      return std::fprintf(stderr, "lost echoes: %llu of %llu\n",
                          (unsigned long long)(shell.delivered() - start_count), (unsigned long long)kFlood),
             1;
    }
  }
  double seconds = std::chrono::duration<double>(Clock::now() - flood_start).count();
  std::printf("queue kept full: %llu texts out and back in %.2f s = %.0f messages/s (%.1f MiB/s each way), "
              "%llu sends refused as full\n",
              (unsigned long long)kFlood, seconds, kFlood / seconds, kFlood / 1024.0 / seconds,
              (unsigned long long)refused);

  // 3. One 4 MiB server text to the page side, against the same text read
  // by the plain client and copied once, without parsing; alternately.
  std::string big = Json(std::string(kInboundLimit - 2, 'a')).dump();
  std::vector<double> forwards, copies;
  std::string copy;
  for (int i = 0; i < 11; ++i) {
    std::uint64_t before = shell.delivered();
    auto start = Clock::now();
    peer->send_text(big);
    if (!shell.wait_beyond(before, std::chrono::seconds(10)))
      return std::fprintf(stderr, "no 4 MiB text\n"), 1;
    if (i > 0) forwards.push_back(micros(Clock::now() - start) / 1000.0);
    double copied = plain_client.take_unparsed(big, copy);
    if (i > 0) copies.push_back(copied);
  }
  std::printf("forward one 4 MiB text (%zu bytes, 10 runs): median %.1f ms, max %.1f ms (delivered %zu bytes "
              "of text)\n",
              big.size(), percentile(forwards, 0.5), percentile(forwards, 1.0), shell.last_size());
  std::printf("the same text read and copied once without parsing: median %.1f ms, max %.1f ms (%zu bytes)\n",
              percentile(copies, 0.5), percentile(copies, 1.0), copy.size());
  figure("forward_4MiB_program", percentile(forwards, 0.5), "ms");
  figure("forward_4MiB_copy_once", percentile(copies, 0.5), "ms");
  figure("forward_4MiB_ratio_(goal_<=_2)", percentile(forwards, 0.5) / percentile(copies, 0.5), "x");
  plain_client.close();

  // 4. A server flood into a page side that takes 0.2 ms per text (5,000
  // texts/s): the relay task stops reading while the page side is behind,
  // so the backlog stays in TCP and at the server, not in this process.
  socket_close(link, "manager");
  peer = open_connection(link, runtime, shell, server);
  if (!peer) return std::fprintf(stderr, "no second connection\n"), 1;
  shell.slow_down();
  const double rss_before = memory_mib("VmRSS:");
  constexpr auto kFloodFor = std::chrono::seconds(10);
  const std::string small = Json{{"type", "presence"}, {"pad", std::string(200, 'p')}}.dump();
  std::atomic<bool> flooding{true};
  std::atomic<std::uint64_t> flood_sent{0};
  std::thread flooder([&] {
    while (flooding && peer->send_text(small))
      ++flood_sent;
  });
  std::uint64_t taken = 0;
  double rss_peak = rss_before;
  auto flood_begin = Clock::now();
  while (Clock::now() - flood_begin < kFloodFor) {
    if (shell.take_main()) ++taken;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (taken % 1000 == 0) rss_peak = std::max(rss_peak, memory_mib("VmRSS:"));
  }
  flooding = false;
  std::printf("flood %zu-byte texts for %lld s into a page side taking 5,000/s: server wrote %llu, page took "
              "%llu, at most %zu waiting for the page; RSS %.1f MiB before, %.1f MiB at most (+%.1f)\n",
              small.size(), (long long)kFloodFor.count(), (unsigned long long)flood_sent.load(),
              (unsigned long long)taken, shell.peak_main(), rss_before, rss_peak, rss_peak - rss_before);
  socket_close(link, "manager");
  while (shell.take_main()) {
  }
  flooder.join();
  runtime.stop();
  return 0;
}
