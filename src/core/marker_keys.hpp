#pragma once
// The keys the shell may put behind the keys a page's view has been given, so
// that the page can tell when the keys typed before a click have reached it.
// A page names the one it wants, and each waits for its own: a marker that
// never arrives then holds back no later wait.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/expected.hpp"
#include "core/json.hpp"

namespace lumoth {

// Pressed with Control, Alt and Shift held, by no one; named as the page
// hears them. WebKitGTK has no name for F21 to F24: the page would hear each
// of them as "Unidentified".
inline constexpr std::array<std::string_view, 8> kMarkerKeys = {"F13", "F14", "F15", "F16",
                                                                "F17", "F18", "F19", "F20"};

// Which of kMarkerKeys the "key" member of a call's arguments names. The
// page's text only picks from the table; it never becomes a key itself.
Expected<std::size_t> marker_key(const Json &args);

} // namespace lumoth
