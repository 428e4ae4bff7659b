#pragma once
// The program's icon as GTK pixels.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

namespace lumoth::gtk {

// A new pixbuf of kIconSize² RGBA pixels, or null when `rgba` has another
// size. The caller owns the reference; `rgba` must outlive the pixbuf.
GdkPixbuf *icon_pixbuf(std::span<const std::uint8_t> rgba);

} // namespace lumoth::gtk
