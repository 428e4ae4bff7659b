#include "shell/gtk/icon_pixbuf.hpp"

#include "core/config.hpp"

namespace lumoth::gtk {
namespace {

constexpr int kWindowIconLargest = 128;

} // namespace

GdkPixbuf *icon_pixbuf(std::span<const std::uint8_t> rgba) {
  if (rgba.size() != static_cast<std::size_t>(kIconSize) * kIconSize * 4) return nullptr;
  GBytes *bytes = g_bytes_new_static(rgba.data(), rgba.size());
  GdkPixbuf *pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize, kIconSize * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

GList *window_icons(std::span<const std::uint8_t> rgba) {
  GdkPixbuf *full = icon_pixbuf(rgba);
  if (!full) return nullptr;
  // Bilinear reduction averages over each target pixel; the smaller sizes come
  // from the largest, so the full-size pixels are read once.
  constexpr int kSizes[] = {kWindowIconLargest, 64, 48, 32, 16};
  GdkPixbuf *largest =
      gdk_pixbuf_scale_simple(full, kWindowIconLargest, kWindowIconLargest, GDK_INTERP_BILINEAR);
  g_object_unref(full);
  if (!largest) return nullptr;
  GList *icons = g_list_append(nullptr, largest);
  for (int size : std::span(kSizes).subspan(1)) {
    if (GdkPixbuf *scaled = gdk_pixbuf_scale_simple(largest, size, size, GDK_INTERP_BILINEAR))
      icons = g_list_append(icons, scaled);
  }
  return icons;
}

} // namespace lumoth::gtk
