/*
 * Wires the transport commands to a test shell, a runtime and observers. GateShell records each
 * emit through MemoryShell and then runs pass(): an optional hook, a count of manager `wire`
 * events, and, while held, a block of the emitting thread until release(). PhaseLog's observers
 * collect each connection's phases and reading pauses for its waits. TransportHarness builds its
 * link with those observers, starts the runtime, and supplies relay settings to each open under a
 * lock.
 */
#include "support/transport_harness.hpp"

#include <algorithm>

namespace lumoth::test {

void GateShell::emit_to(const std::string &label, const std::string &event, const Json &payload) {
  MemoryShell::emit_to(label, event, payload);
  pass(label, event, payload);
}

void GateShell::emit_text_to_then(const std::string &label, const std::string &event, const JsonText &payload,
                                  std::function<void()> delivered) {
  Json tree = payload.tree();
  record({label, event, tree, std::string(payload.text())});
  pass(label, event, tree);
  // The delivery callback is posted only after pass() returns, so a held gate also delays it.
  run_on_main(std::move(delivered));
}

void GateShell::pass(const std::string &label, const std::string &event, const Json &payload) {
  std::function<void(const std::string &, const Json &)> hook;
  {
    std::lock_guard lock(gate_mutex_);
    // The hook is copied and then called outside the lock, so it may call hold() or release()
    // without deadlocking.
    hook = hook_;
  }
  if (hook) hook(event, payload);
  std::unique_lock lock(gate_mutex_);
  if (label == "manager" && event == "wire") ++wire_count_;
  gate_changed_.notify_all();
  // Any event that passes while the gate is held blocks here, not only wire events. blocked_ lets
  // wait_until_blocked see the block.
  if (!held_) return;
  ++blocked_;
  gate_changed_.notify_all();
  gate_changed_.wait(lock, [&] { return !held_; });
  --blocked_;
}

void GateShell::hold() {
  std::lock_guard lock(gate_mutex_);
  held_ = true;
}

void GateShell::release() {
  {
    std::lock_guard lock(gate_mutex_);
    held_ = false;
  }
  gate_changed_.notify_all();
}

void GateShell::on_emit(std::function<void(const std::string &, const Json &)> hook) {
  std::lock_guard lock(gate_mutex_);
  hook_ = std::move(hook);
}

std::vector<Json> GateShell::wires() const {
  std::vector<Json> payloads;
  for (const auto &e : emitted()) {
    if (e.target == "manager" && e.event == "wire") payloads.push_back(e.payload);
  }
  return payloads;
}

bool GateShell::wait_for_wires(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(gate_mutex_);
  return gate_changed_.wait_for(lock, timeout, [&] { return wire_count_ >= count; });
}

bool GateShell::wait_until_blocked(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(gate_mutex_);
  return gate_changed_.wait_for(lock, timeout, [&] { return blocked_ > 0; });
}

TransportOptions quick_options() {
  TransportOptions options;
  options.connect_limit = 1500ms;
  options.greeting_limit = 1500ms;
  options.close_limit = 2000ms;
  return options;
}

TransportOptions PhaseLog::observing(TransportOptions options) {
  // The observers capture this, so the PhaseLog must outlive whatever runs them. In
  // TransportHarness, phases is declared before link.
  options.on_phase = [this](std::uint64_t number, RelayPhase phase) {
    {
      std::lock_guard lock(mutex_);
      entered_.emplace_back(number, phase);
    }
    changed_.notify_all();
  };
  options.on_reading_paused = [this](std::uint64_t) {
    {
      std::lock_guard lock(mutex_);
      ++pauses_;
    }
    changed_.notify_all();
  };
  return options;
}

bool PhaseLog::wait_for(std::uint64_t number, RelayPhase phase, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return std::find(entered_.begin(), entered_.end(), std::pair{number, phase}) != entered_.end();
  });
}

bool PhaseLog::wait_until_reading_paused(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return pauses_ > 0; });
}

TransportHarness::TransportHarness(TransportOptions options) : link(phases.observing(std::move(options))) {
  runtime.start();
}

TransportHarness::~TransportHarness() {
  // Releasing first lets relay tasks stuck in a held emit return, so that stopping the runtime can
  // finish.
  shell.release();
  runtime.stop();
  // Page-side tasks still waiting hold the connections' strands, which
  // must go before the runtime's io_context does.
  shell.run_posted();
}

void TransportHarness::set_server(std::string server, bool hidden) {
  std::lock_guard lock(settings_mutex_);
  settings_ = {std::move(server), hidden};
}

std::future<Expected<Json>> TransportHarness::open_async(std::string label) {
  // A promise cannot be copied, so the shared pointer lets every copy of the reply callback fill
  // the same promise.
  auto answer = std::make_shared<std::promise<Expected<Json>>>();
  auto future = answer->get_future();
  socket_open(
      link, runtime, shell, std::move(label),
      [this] {
        std::lock_guard lock(settings_mutex_);
        return settings_;
      },
      [answer](Expected<Json> reply) { answer->set_value(std::move(reply)); });
  return future;
}

Expected<Json> TransportHarness::open(std::string label) {
  auto future = open_async(std::move(label));
  // After 30 seconds with no reply, the call gives up with a failure instead of blocking.
  if (future.wait_for(30s) != std::future_status::ready) return fail("no reply");
  return future.get();
}

Expected<Json> TransportHarness::send(const Json &message, const std::string &label) {
  return socket_send(link, label, message);
}

Expected<Json> TransportHarness::close(const std::string &label) { return socket_close(link, label); }

std::string type_of(const Json &value) {
  if (!value.is_object()) return "";
  auto type = value.find("type");
  // A non-object, a missing `type` and a non-string `type` all give "".
  return type != value.end() && type->is_string() ? type->get<std::string>() : "";
}

// dump() adds two quotes, and 'a' needs no escaping. For example, 10 bytes gives eight a's inside
// quotes, ten bytes in all.
std::string json_string_of_size(std::size_t bytes) { return Json(std::string(bytes - 2, 'a')).dump(); }

} // namespace lumoth::test
