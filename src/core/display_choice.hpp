#pragma once
// Which of GTK's display backends the program may use, decided from the
// session's environment before GTK opens a display.

#include <optional>
#include <string>
#include <string_view>

namespace lumoth {

// The session's variables; an unset or empty one is absent.
struct SessionDisplay {
  std::optional<std::string_view> wayland_display; // WAYLAND_DISPLAY
  std::optional<std::string_view> x_display;       // DISPLAY
  std::optional<std::string_view> gdk_backend;     // GDK_BACKEND: the user's own choice
};

// The pet's placement, keep-above and click-through need X11, so in a Wayland
// session with an X server at hand (XWayland) GTK tries X11 first and Wayland
// only when X11 cannot be opened. Empty when GTK's own choice stands: no
// Wayland session, no X server, or a backend the user chose.
std::string allowed_display_backends(const SessionDisplay &session);

} // namespace lumoth
