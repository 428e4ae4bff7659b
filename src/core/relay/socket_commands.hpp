#pragma once
// The three native commands through which the `manager` page drives the
// relay connection.

#include <functional>
#include <string>

#include "core/expected.hpp"
#include "core/json.hpp"
#include "core/relay/relay_connection.hpp"
#include "shell/shell.hpp"

namespace lumoth {

class AsyncRuntime;
class RelayLink;

inline constexpr std::size_t kOutboundLimit = 256 * 1024;

// Asynchronous: returns at once; the whole command, window rule included,
// runs as a task of `runtime` and answers `reply` once when the opening
// exchange has ended (null, or one error text). `settings_copy` is called
// once on a worker thread, after the old connection has been dropped: it
// copies `server` and `hidden` under the settings lock.
void socket_open(RelayLink &link, AsyncRuntime &runtime, Shell &shell, std::string label,
                 std::function<RelaySettings()> settings_copy, Reply reply);

// Synchronous, never waits: queues `message` as compact JSON with sorted
// keys. Answers null or one error text.
Expected<Json> socket_send(RelayLink &link, const std::string &label, const Json &message);

// Synchronous: ends the current connection (if any) without a
// "transport.closed". Answers null.
Expected<Json> socket_close(RelayLink &link, const std::string &label);

} // namespace lumoth
