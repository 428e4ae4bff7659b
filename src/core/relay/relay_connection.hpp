#pragma once
// One relay connection: the opening exchange (connect, greeting, auth) and,
// once that succeeded, the relay task that moves texts between the outgoing
// queue and the socket until the connection ends.

#include <cstdint>
#include <functional>
#include <string>

#include "core/expected.hpp"

namespace boost::asio {
class io_context;
}

namespace lumoth {

class RelayLink;
class Shell;

// What the attempt needs of the settings, copied once.
struct RelaySettings {
  std::string server;
  bool hidden = false;
};

inline constexpr std::size_t kInboundLimit = 4 * 1024 * 1024;

// Connects to `settings.server`'s endpoint as attempt `number` and performs
// the opening exchange. `finish` is called exactly once, on a worker thread
// of `context`, unless the context is stopped first. On success the relay
// task has been started, detached, and the outbox holds its sender.
void open_relay_connection(boost::asio::io_context &context, RelayLink &link, Shell &shell,
                           std::uint64_t number, const RelaySettings &settings,
                           std::function<void(Status)> finish);

} // namespace lumoth
