#include "shell/gtk/icon_pixbuf.hpp"

#include "core/config.hpp"

namespace lumoth::gtk {

GdkPixbuf *icon_pixbuf(std::span<const std::uint8_t> rgba) {
  if (rgba.size() != static_cast<std::size_t>(kIconSize) * kIconSize * 4) return nullptr;
  GBytes *bytes = g_bytes_new_static(rgba.data(), rgba.size());
  GdkPixbuf *pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize, kIconSize * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

} // namespace lumoth::gtk
