#pragma once
// What a transport test needs around the commands: an async runtime, a
// shell that records (and can hold) events, one RelayLink and the settings
// the attempt copies.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "core/relay/async_runtime.hpp"
#include "core/relay/relay_link.hpp"
#include "core/relay/socket_commands.hpp"
#include "shell/memory/memory_shell.hpp"

namespace lumoth::test {

using namespace std::chrono_literals;

// A MemoryShell whose `wire` emits can be held: a held emit blocks the relay
// task that makes it (after it is recorded), which stalls that task.
class GateShell : public MemoryShell {
public:
  void emit_to(const std::string &label, const std::string &event, const Json &payload) override;
  void emit_text_to_then(const std::string &label, const std::string &event, const JsonText &payload,
                         std::function<void()> delivered) override;

  void hold();
  void release();
  // Runs inside emit_to, on the emitting thread, before any hold.
  void on_emit(std::function<void(const std::string &event, const Json &payload)> hook);

  // Payloads of the `wire` events to "manager" so far.
  std::vector<Json> wires() const;
  // Waits until at least `count` `wire` events have been emitted.
  bool wait_for_wires(std::size_t count, std::chrono::milliseconds timeout = 5s) const;
  // Waits until a relay task is blocked in a held emit.
  bool wait_until_blocked(std::chrono::milliseconds timeout = 5s) const;

private:
  // The hook, the count and the hold, after the event is recorded.
  void pass(const std::string &label, const std::string &event, const Json &payload);

  mutable std::mutex gate_mutex_;
  mutable std::condition_variable gate_changed_;
  bool held_ = false;
  int blocked_ = 0;
  std::size_t wire_count_ = 0;
  std::function<void(const std::string &, const Json &)> hook_;
};

// Short limits so that time-outs are tested in a second or two.
TransportOptions quick_options();

// What the connections reported of themselves through the options' observers.
class PhaseLog {
public:
  // The options with observers that report here.
  TransportOptions observing(TransportOptions options);
  // Waits until attempt `number` has entered `phase`.
  bool wait_for(std::uint64_t number, RelayPhase phase, std::chrono::milliseconds timeout = 5s) const;
  // Waits until a connection has stopped reading for the page side.
  bool wait_until_reading_paused(std::chrono::milliseconds timeout = 10s) const;

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<std::uint64_t, RelayPhase>> entered_;
  std::size_t pauses_ = 0;
};

class TransportHarness {
public:
  explicit TransportHarness(TransportOptions options = quick_options());
  ~TransportHarness();

  void set_server(std::string server, bool hidden = false);

  std::future<Expected<Json>> open_async(std::string label = "manager");
  Expected<Json> open(std::string label = "manager");
  Expected<Json> send(const Json &message, const std::string &label = "manager");
  Expected<Json> close(const std::string &label = "manager");

  GateShell shell;
  PhaseLog phases;
  RelayLink link;
  AsyncRuntime runtime; // last: stopped before the link and the shell go

private:
  std::mutex settings_mutex_;
  RelaySettings settings_;
};

// `type` of a JSON value, or "".
std::string type_of(const Json &value);

// A text whose JSON text form is exactly `bytes` bytes: a JSON string.
std::string json_string_of_size(std::size_t bytes);

} // namespace lumoth::test
