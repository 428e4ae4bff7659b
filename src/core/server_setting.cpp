/*
 * Sets the relay server address: non-manager windows are refused, and the address is validated,
 * normalized, stored under the settings lock, then saved, with `then` getting any refusal.
 */
#include "core/server_setting.hpp"

#include "core/server_address.hpp"
#include "core/window_rules.hpp"

namespace lumoth {

void set_server(Runtime &runtime, const std::string &label, const std::string &server,
                FileWriter::Then then) {
  if (!is_manager(label)) return then(fail(kWindowRefused));
  Expected<std::string> normal = validate_server(server);
  if (!normal) return then(fail(normal.error()));
  runtime.settings.with([&](Settings &s) { s.server = *normal; });
  save(runtime, std::move(then));
}

} // namespace lumoth
