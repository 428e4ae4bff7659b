/*
 * Implements the manager page's relay commands, and each refuses any window label other than
 * kManager. Opening runs on the runtime's context, sending only puts into the current outbox, and
 * closing advances the generation before it drops the outbox.
 */
#include "core/relay/socket_commands.hpp"
#include "core/window_rules.hpp"

#include <boost/asio/post.hpp>

#include "core/relay/async_runtime.hpp"
#include "core/relay/relay_link.hpp"
#include "core/relay/texts.hpp"

namespace lumoth {

namespace {

Expected<Json> refused() { return fail(kWindowRefused); }
} // namespace

void socket_open(RelayLink &link, AsyncRuntime &runtime, Shell &shell, std::string label,
                 std::function<RelaySettings()> settings_copy, Reply reply) {
  boost::asio::post(runtime.context(), [&link, &runtime, &shell, label = std::move(label),
                                        settings_copy = std::move(settings_copy), reply = std::move(reply)] {
    if (label != kManager) return reply(refused());
    // The generation is advanced before the outbox is dropped, so an older attempt still in its
    // exchange fails its install_outbox check and cannot bring back a stale sender.
    std::uint64_t number = link.advance_generation();
    link.drop_outbox();
    RelaySettings settings = settings_copy();
    open_relay_connection(runtime.context(), link, shell, number, settings, [reply](Status outcome) {
      if (outcome.ok()) {
        reply(Json(nullptr));
      } else {
        reply(fail(outcome.error()));
      }
    });
  });
}

Expected<Json> socket_send(RelayLink &link, const std::string &label, const Json &message) {
  if (label != kManager) return refused();
  // A value built from page JSON holds valid UTF-8; anything else is
  // replaced rather than thrown across the command.
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The limit is checked on the serialized bytes: a text of 262,145 bytes is refused.
  if (text.size() > kOutboundLimit) return fail(relay_text::kMessageTooLong);
  switch (link.send(std::move(text))) {
  case RelayLink::Send::Queued:
    return Json(nullptr);
  case RelayLink::Send::NoConnection:
    return fail(relay_text::kDisconnected);
  case RelayLink::Send::FullOrGone:
    // Falls through to the queue-full answer below.
    break;
  }
  return fail(relay_text::kQueueFullOrGone);
}

Expected<Json> socket_close(RelayLink &link, const std::string &label) {
  if (label != kManager) return refused();
  link.advance_generation();
  link.drop_outbox();
  return Json(nullptr);
}

} // namespace lumoth
