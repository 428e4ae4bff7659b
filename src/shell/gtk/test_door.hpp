#pragma once
// A control channel on loopback that exists only in test builds: end-to-end
// tests read what the pages show and play the user through it.

#include <functional>
#include <string>

#include "core/expected.hpp"
#include "core/json.hpp"

namespace lumoth::gtk {

class TestDoorHost {
public:
  virtual ~TestDoorHost() = default;
  virtual Json describe_windows() const = 0;
  virtual Json describe_menus() const = 0;
  virtual void choose_menu(const std::string &id) = 0;
  // The web links the pages have handed to the user's browser, in order.
  virtual Json opened_links() const = 0;
  // Runs `body` as an async function body in the window's page.
  virtual void evaluate(const std::string &label, const std::string &body,
                        std::function<void(Expected<Json>)> done) = 0;
  // Writes to `png` what the window's page paints now, drawn afresh by the
  // engine over a transparent background, and answers its size.
  virtual void snapshot(const std::string &label, const std::string &png,
                        std::function<void(Expected<Json>)> done) = 0;
};

// Listens on 127.0.0.1:$LUMOTH_TEST_DOOR_PORT when that is set. Exists in
// test builds only.
void open_test_door(TestDoorHost &host);

} // namespace lumoth::gtk
