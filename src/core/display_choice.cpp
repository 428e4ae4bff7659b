/*
 * Picks GTK's backend list from the session variables: a GDK_BACKEND the user set wins, and X11 is
 * listed before Wayland only when both displays are present.
 */
#include "core/display_choice.hpp"

namespace lumoth {
namespace {

bool present(const std::optional<std::string_view> &value) { return value && !value->empty(); }

} // namespace

std::string allowed_display_backends(const SessionDisplay &session) {
  if (present(session.gdk_backend)) return {};
  if (!present(session.wayland_display) || !present(session.x_display)) return {};
  return "x11,wayland";
}

} // namespace lumoth
