#pragma once
// The program's icon as GTK pixels.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

namespace lumoth::gtk {

// A new pixbuf of kIconSize² RGBA pixels, or null when `rgba` has another
// size. The caller owns the reference; `rgba` must outlive the pixbuf.
GdkPixbuf *icon_pixbuf(std::span<const std::uint8_t> rgba);

// The icon at the sizes window managers pick from, largest first, scaled once
// for every window: handing GTK the full-size pixels makes each window convert
// and send them to the X server when it is realized (about 20 ms a window).
// Empty when `rgba` has another size. The caller owns the list and its pixbufs
// (g_list_free_full with g_object_unref).
GList *window_icons(std::span<const std::uint8_t> rgba);

} // namespace lumoth::gtk
