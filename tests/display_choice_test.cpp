/*
 * Table test of allowed_display_backends. The expected list is "x11,wayland" only when a non-empty
 * Wayland display and a non-empty X display are both set and the user's choice is unset or empty.
 * Every other session, including an explicit choice of either backend, expects the empty string.
 */
#include <gtest/gtest.h>

#include "core/display_choice.hpp"

namespace lumoth {
namespace {

struct BackendCase {
  const char *name;
  SessionDisplay session;
  std::string backends;
};

class DisplayChoice : public testing::TestWithParam<BackendCase> {};

// Each instantiated case is named after its name field through the generator lambda below.
TEST_P(DisplayChoice, PrefersX11UnderWaylandWhenAnXServerIsAtHand) {
  EXPECT_EQ(allowed_display_backends(GetParam().session), GetParam().backends);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayChoice,
    testing::Values(BackendCase{"WaylandWithXWayland", {"wayland-0", ":0", std::nullopt}, "x11,wayland"},
                    BackendCase{"WaylandWithoutX", {"wayland-0", std::nullopt, std::nullopt}, ""},
                    BackendCase{"WaylandWithEmptyDisplay", {"wayland-0", "", std::nullopt}, ""},
                    BackendCase{"X11Session", {std::nullopt, ":0", std::nullopt}, ""},
                    BackendCase{"EmptyWaylandDisplay", {"", ":0", std::nullopt}, ""},
                    BackendCase{"UserChoseWayland", {"wayland-0", ":0", "wayland"}, ""},
                    BackendCase{"UserChoseX11", {"wayland-0", ":0", "x11"}, ""},
                    BackendCase{"EmptyUserChoiceIsNoChoice", {"wayland-0", ":0", ""}, "x11,wayland"},
                    BackendCase{"NothingSet", {std::nullopt, std::nullopt, std::nullopt}, ""}),
    [](const testing::TestParamInfo<BackendCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace lumoth
