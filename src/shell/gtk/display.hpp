#pragma once
// The display the program runs on: the backend chosen before GTK starts, and
// what the screen offers once it has.

namespace lumoth::gtk {

// Settles, for the program and its WebKit processes, the display backend and
// how the accelerated view rasterises. Call before GTK opens its display.
void prepare_display();

// Writes one note on stderr when no compositing manager runs, since the pet's
// transparent background then shows black.
void note_missing_compositor();

} // namespace lumoth::gtk
