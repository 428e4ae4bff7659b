/*
 * Tests the command dispatcher against the in-memory shell, with a real settings file in a scratch
 * folder. The Commands fixture sends each call through Dispatcher::dispatch with a window label, a
 * command name and the argument text, keeps the one reply, and flushes the runtime's file writer
 * before returning it, so commands that answer only after writing have answered by then. error()
 * turns a reply into "ok" or its error text, so each table row compares one string. The tests
 * cover unhandled names, refusals with no runtime, argument checks, per-window permissions,
 * snapshot forwarding, settings saves, menu choices, window close events and menu layout.
 */
#include <gtest/gtest.h>

#include "core/app.hpp"
#include "core/dispatcher.hpp"
#include "core/menus.hpp"
#include "core/window_commands.hpp"
#include "shell/memory/memory_shell.hpp"
#include "support/scratch_folder.hpp"
#include "support/waited.hpp"

namespace lumoth {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::waited;

// The dispatcher against the in-memory shell with a real settings file.
class Commands : public testing::Test {
protected:
  // dir_ is declared before runtime_, so the folder exists when the runtime takes its settings
  // path. The settings file is only created by a save; ArgumentsAreAssembledBeforeTheBody relies
  // on it being absent.
  Commands() : runtime_(dir_ / "settings.json", "qa-a", Settings{}) {}

  Expected<Json> call(const std::string &label, const std::string &name, Json args = Json::object()) {
    // The arguments go to the dispatcher as text, just as a page would send them.
    return call_with(label, name, JsonText::of(args));
  }
  // With the arguments as the text a page sent.
  Expected<Json> call_with(const std::string &label, const std::string &name, const JsonText &args) {
    // Stays empty if the dispatcher never calls back.
    std::optional<Expected<Json>> answer;
    const bool handled = dispatcher_.dispatch(shell_, &runtime_, CommandCall{label, name, args},
                                              [&](Expected<Json> result) { answer = std::move(result); });
    // This error text is what UnknownNamesAreNotHandled compares against.
    if (!handled) return fail("not handled");
    // Commands that write a file answer once the file writer has written it.
    runtime_.files.flush();
    // A missing reply fails the test, but the caller still gets an error and does not crash.
    EXPECT_TRUE(answer.has_value()) << name << " did not reply";
    return answer.value_or(fail("no reply"));
  }
  std::string error(const std::string &label, const std::string &name, Json args = Json::object()) {
    // Collapsing success to "ok" lets the tables write the expected outcome for each window as one
    // string.
    Expected<Json> result = call(label, name, std::move(args));
    return result ? "ok" : result.error();
  }
  std::string file() {
    // Pending writes are flushed first, so the read sees the latest save.
    runtime_.files.flush();
    return read_file(dir_ / "settings.json");
  }
  // The outcome of a window command called directly, as the menus do.
  template <class Command> Status outcome(Command command) { return waited<Status>(command); }

  TempDir dir_;
  MemoryShell shell_;
  Runtime runtime_;
  // Declared before dispatcher_, which keeps a reference to it and so needs it constructed first.
  AsyncRuntime async_;
  Dispatcher dispatcher_{async_};
};

TEST_F(Commands, UnknownNamesAreNotHandled) {
  // Names match exactly: a change of case, a leading or trailing space, or an empty name leaves
  // the call unhandled.
  for (const char *name : {"Native_info", "native_info ", " native_info", "NATIVE_INFO", "nope", ""}) {
    EXPECT_EQ(error("panel", name), "not handled") << name;
  }
}

// With a null runtime, every known command is still handled, but it is refused with the same
// "state not managed" message and emits nothing.
TEST_F(Commands, BeforeSetUpEveryCommandIsHandledAndRefused) {
  const char *names[] = {
      "native_info", "get_snapshot", "relay",        "publish",    "open_panel",        "open_section",
      "interaction", "pet_opacity",  "pet_visible",  "set_server", "diagnostic_record", "diagnostic_export",
      "socket_open", "socket_send",  "socket_close", "pet_menu"};
  // One object holds a well-typed value for every command's keys, so each refusal comes from the
  // missing state and not from an argument check.
  const Json args = {
      {"command", 1},    {"snapshot", 1}, {"section", "pet"},  {"enabled", true}, {"value", 0.5},
      {"visible", true}, {"server", "x"}, {"code", "TIMEOUT"}, {"message", 1},    {"x", 1},
      {"y", 1}};
  for (const char *name : names) {
    std::optional<Expected<Json>> answer;
    const bool handled =
        dispatcher_.dispatch(shell_, nullptr, CommandCall{"manager", name, JsonText::of(args)},
                             [&](Expected<Json> result) { answer = std::move(result); });
    ASSERT_TRUE(handled) << name;
    ASSERT_TRUE(answer.has_value()) << name;
    ASSERT_FALSE(*answer) << name;
    EXPECT_EQ(answer->error(), std::string("state not managed for command `") + name + "`");
  }
  EXPECT_TRUE(shell_.emitted().empty());
}

// Each bad or missing key is named in backquotes along with the command, the same way for all
// three windows. This shows that arguments are checked before window permissions and before any
// body runs: nothing is emitted and no settings file appears.
TEST_F(Commands, ArgumentsAreAssembledBeforeTheBody) {
  struct Case {
    const char *name;
    Json args;
    const char *key; // named in the rejection
  };
  // For example, pet_menu with only x is rejected naming y, and with x given as a string it is
  // rejected naming x.
  const Case cases[] = {
      {"relay", Json::object(), "command"},
      {"publish", Json::object(), "snapshot"},
      {"open_section", {{"section", 5}}, "section"},
      {"open_section", {{"section", nullptr}}, "section"},
      {"interaction", {{"enabled", "true"}}, "enabled"},
      {"interaction", {{"enabled", 1}}, "enabled"},
      {"pet_opacity", {{"value", "0.5"}}, "value"},
      {"pet_visible", Json::array(), "visible"},
      {"pet_menu", {{"x", 3}}, "y"},
      {"pet_menu", {{"x", "3"}, {"y", 4}}, "x"},
      {"set_server", {{"server", nullptr}}, "server"},
      {"diagnostic_record", {{"code", "NETWORK_ERROR"}, {"trace", 5}}, "trace"},
      {"diagnostic_record", {{"trace", "x"}}, "code"},
      {"socket_send", Json::object(), "message"},
  };
  for (const Case &c : cases) {
    for (const char *label : {"manager", "panel", "pet"}) {
      std::string text = error(label, c.name, c.args);
      EXPECT_NE(text.find(std::string("`") + c.key + "`"), std::string::npos) << c.name << ": " << text;
      EXPECT_NE(text.find(c.name), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(shell_.emitted().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "settings.json"));
}

TEST_F(Commands, WindowRules) {
  struct Case {
    const char *name;
    Json args;
    const char *manager, *panel, *pet;
  };
  // relay is refused to the manager with its own message, while panel and pet may use it.
  // socket_send from the manager passes the permission check and fails only because no connection
  // is open.
  const Case cases[] = {
      {"native_info", {}, "ok", "ok", "ok"},
      {"get_snapshot", {}, "ok", "ok", "ok"},
      {"relay", {{"command", {{"op", "x"}}}}, "无权限", "ok", "ok"},
      {"publish", {{"snapshot", 1}}, "ok", "此窗口无权限", "此窗口无权限"},
      {"open_panel", {}, "ok", "ok", "ok"},
      {"open_section", {{"section", "days"}}, "ok", "ok", "ok"},
      {"interaction", {{"enabled", true}}, "ok", "ok", "ok"},
      {"pet_opacity", {{"value", 0.5}}, "ok", "ok", "ok"},
      {"pet_visible", {{"visible", true}}, "ok", "此窗口无权限", "此窗口无权限"},
      {"pet_menu", {{"x", 1}, {"y", 2}}, "ok", "ok", "ok"},
      {"set_server", {{"server", "https://a.example"}}, "ok", "此窗口无权限", "此窗口无权限"},
      {"diagnostic_record", {{"code", "NETWORK_ERROR"}}, "ok", "此窗口无权限", "此窗口无权限"},
      {"socket_close", {}, "ok", "此窗口无权限", "此窗口无权限"},
      {"socket_send", {{"message", {{"op", "x"}}}}, "连接已断开", "此窗口无权限", "此窗口无权限"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(error("manager", c.name, c.args), c.manager) << c.name;
    EXPECT_EQ(error("panel", c.name, c.args), c.panel) << c.name;
    EXPECT_EQ(error("pet", c.name, c.args), c.pet) << c.name;
  }
}

// The dump is compared byte for byte, so key order, the "1.0" form of the opacity and the default
// server all count. The unknown "extra" argument is ignored.
TEST_F(Commands, NativeInfoHasFiveKeysInOrder) {
  Expected<Json> info = call("pet", "native_info", {{"extra", 1}});
  ASSERT_TRUE(info);
  EXPECT_EQ(
      info->dump(),
      R"({"hidden":false,"interactive":true,"opacity":1.0,"profile":"qa-a","server":"https://relay.lumoth.app"})");
}

// A published snapshot can be read by every window and is forwarded to the panel first, then the
// pet. The pet may not publish, and a refused publish leaves the stored value in place. Publishing
// null clears it.
TEST_F(Commands, PublishStoresAndForwardsToPanelThenPet) {
  EXPECT_EQ(*call("panel", "get_snapshot"), Json(nullptr));
  ASSERT_TRUE(call("manager", "publish", {{"snapshot", {{"a", 1}}}}));
  EXPECT_EQ(*call("pet", "get_snapshot"), (Json{{"a", 1}}));
  auto events = shell_.emitted();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, "panel");
  EXPECT_EQ(events[1].target, "pet");
  EXPECT_EQ(events[1].event, "snapshot");
  EXPECT_EQ(error("pet", "publish", {{"snapshot", 2}}), "此窗口无权限");
  EXPECT_EQ(*call("panel", "get_snapshot"), (Json{{"a", 1}}));
  ASSERT_TRUE(call("manager", "publish", {{"snapshot", nullptr}}));
  EXPECT_EQ(*call("panel", "get_snapshot"), Json(nullptr));
}

TEST_F(Commands, PublishHandsBothPagesTheManagersTextUnchanged) {
  // Key order, spacing, number forms and escapes as the manager page wrote
  // them: the pages read the text themselves, so nothing here rewrites it.
  const std::string snapshot = R"({"z": [1.50, 2e3], "a": "\u00e9\n", "z2": {}})";
  // The text is checked but not rewritten, so the snapshot reaches the pages exactly as written
  // here.
  std::optional<JsonText> args = JsonText::check(R"({"snapshot": )" + snapshot + "}");
  ASSERT_TRUE(args);
  ASSERT_TRUE(call_with("manager", "publish", *args));
  auto events = shell_.emitted();
  ASSERT_EQ(events.size(), 2u);
  for (const auto &e : events) {
    EXPECT_EQ(e.event, "snapshot");
    EXPECT_EQ(e.text, snapshot) << e.target;
  }
  EXPECT_EQ(*call("pet", "get_snapshot"), Json::parse(snapshot));
}

// Four quick publishes: only the first is delivered at once. The second and third are never sent,
// and the fourth goes out once the posted tasks run.
TEST_F(Commands, PublishBurstReachesEachPageWithItsNewestSnapshotLast) {
  // The in-memory shell runs deliveries only when the test runs its main
  // queue: until then the first snapshot is in flight to both pages.
  for (int n = 1; n <= 4; ++n)
    ASSERT_TRUE(call("manager", "publish", {{"snapshot", {{"n", n}}}}));
  // The stored snapshot is already the newest one while deliveries are still pending.
  EXPECT_EQ(*call("panel", "get_snapshot"), (Json{{"n", 4}}));
  auto sent = [&] {
    std::vector<std::string> seen;
    for (const auto &e : shell_.emitted())
      seen.push_back(e.target + " " + e.event + " " + e.payload.dump());
    return seen;
  };
  using Seen = std::vector<std::string>;
  EXPECT_EQ(sent(), (Seen{R"(panel snapshot {"n":1})", R"(pet snapshot {"n":1})"}));
  shell_.run_posted();
  EXPECT_EQ(sent(), (Seen{R"(panel snapshot {"n":1})", R"(pet snapshot {"n":1})", R"(panel snapshot {"n":4})",
                          R"(pet snapshot {"n":4})"}));
  // Nothing is in flight after this, so snapshot 5 is emitted at once, bringing the total to six
  // with pet last.
  shell_.run_posted();
  ASSERT_TRUE(call("manager", "publish", {{"snapshot", {{"n", 5}}}}));
  EXPECT_EQ(sent().size(), 6u);
  EXPECT_EQ(sent().back(), R"(pet snapshot {"n":5})");
}

TEST_F(Commands, RelayEmitsTheCommandUnchanged) {
  // Strings, numbers, null and objects all reach the manager as "control" payloads, unchanged.
  for (Json command : {Json("text"), Json(7), Json(nullptr), Json{{"op", "action.send"}, {"kind", "hug"}}}) {
    shell_.clear_emitted();
    ASSERT_TRUE(call("panel", "relay", {{"command", command}}));
    auto events = shell_.emitted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, "manager");
    EXPECT_EQ(events[0].event, "control");
    EXPECT_EQ(events[0].payload, command);
  }
}

TEST_F(Commands, OpenSectionOnlyForKnownSections) {
  shell_.windows["panel"].visible = false;
  // Section names match exactly. Unknown ones are still answered "ok" but do nothing: the panel
  // stays hidden and nothing is emitted.
  for (const char *section : {"Days", "", "settings", " days"}) {
    ASSERT_TRUE(call("pet", "open_section", {{"section", section}}));
  }
  EXPECT_FALSE(shell_.windows["panel"].visible);
  EXPECT_TRUE(shell_.emitted().empty());
  // A known section shows and focuses the panel and sends it one "navigate" event naming the
  // section.
  ASSERT_TRUE(call("pet", "open_section", {{"section", "avatar"}}));
  EXPECT_TRUE(shell_.windows["panel"].visible);
  EXPECT_TRUE(shell_.windows["panel"].focused);
  auto events = shell_.emitted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "navigate");
  EXPECT_EQ(events[0].payload, "avatar");
}

TEST_F(Commands, InteractionSetsSavesAndAnnounces) {
  // Disabling interaction makes the pet window ignore the pointer, saves the file with the key
  // order server, hidden, opacity, interactive, and broadcasts with an empty target.
  ASSERT_TRUE(call("panel", "interaction", {{"enabled", false}}));
  EXPECT_TRUE(shell_.windows["pet"].ignore_pointer);
  EXPECT_EQ((*call("pet", "native_info"))["interactive"], false);
  EXPECT_EQ(file(),
            R"({"server":"https://relay.lumoth.app","hidden":false,"opacity":1.0,"interactive":false})");
  auto events = shell_.emitted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "");
  EXPECT_EQ(events[0].event, "interaction");
  EXPECT_EQ(events[0].payload, false);
  // The same value again repeats everything.
  ASSERT_TRUE(call("panel", "interaction", {{"enabled", false}}));
  EXPECT_EQ(shell_.emitted().size(), 2u);
}

TEST_F(Commands, PetOpacityRange) {
  // The bounds 0.3 and 1 are inclusive, and just outside either bound is refused. A refused value
  // creates no settings file, and 1 is stored as "1.0".
  for (double bad : {0.29, 1.01}) {
    EXPECT_EQ(error("pet", "pet_opacity", {{"value", bad}}), "透明度应在 30% 至 100% 之间");
  }
  // No JSON text a page sends reads as infinity; the rule holds all the same.
  EXPECT_EQ(outcome([&](auto then) {
              pet_opacity(shell_, runtime_, std::numeric_limits<double>::infinity(), then);
            }).error(),
            "透明度应在 30% 至 100% 之间");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "settings.json"));
  ASSERT_TRUE(call("pet", "pet_opacity", {{"value", 0.3}}));
  ASSERT_TRUE(call("pet", "pet_opacity", {{"value", 1}}));
  EXPECT_NE(file().find("\"opacity\":1.0,"), std::string::npos);
  ASSERT_TRUE(call("pet", "pet_opacity", {{"value", 0.6}}));
  EXPECT_NE(file().find("\"opacity\":0.6,"), std::string::npos);
  EXPECT_EQ(shell_.emitted().back().event, "opacity");
  EXPECT_EQ(shell_.emitted().back().payload, 0.6);
}

TEST_F(Commands, PetVisibleHidesAndStoresWithoutEvents) {
  shell_.windows["pet"].visible = true;
  // Hiding the pet changes the window and the stored "hidden" flag, but emits no event.
  ASSERT_TRUE(call("manager", "pet_visible", {{"visible", false}}));
  EXPECT_FALSE(shell_.windows["pet"].visible);
  EXPECT_EQ((*call("panel", "native_info"))["hidden"], true);
  EXPECT_NE(file().find("\"hidden\":true"), std::string::npos);
  EXPECT_TRUE(shell_.emitted().empty());
}

TEST_F(Commands, AFailedSaveKeepsTheChangeInMemory) {
  // With the folder removed, each save fails with the operating system's error text, yet the
  // in-memory setting has already changed.
  std::filesystem::remove_all(dir_.path());
  EXPECT_EQ(error("manager", "pet_visible", {{"visible", false}}), "No such file or directory");
  EXPECT_EQ((*call("panel", "native_info"))["hidden"], true);
  EXPECT_EQ(error("panel", "interaction", {{"enabled", false}}), "No such file or directory");
  EXPECT_EQ((*call("panel", "native_info"))["interactive"], false);
  // The pet window did change, so the pages hear of it although the write failed.
  ASSERT_EQ(shell_.emitted().size(), 1u);
  EXPECT_EQ(shell_.emitted()[0].event, "interaction");
  EXPECT_EQ(shell_.emitted()[0].payload, false);
}

TEST_F(Commands, SetServerStoresTheNormalForm) {
  // The stored form has a lowercase scheme, with the default port 443 and the trailing slash
  // dropped. Plain HTTP to a public address is refused, and the earlier server is kept.
  ASSERT_TRUE(call("manager", "set_server", {{"server", "HTTPS://192.168.1.20:443/"}}));
  EXPECT_EQ((*call("panel", "native_info"))["server"], "https://192.168.1.20");
  EXPECT_EQ(file(), R"({"server":"https://192.168.1.20","hidden":false,"opacity":1.0,"interactive":true})");
  EXPECT_EQ(error("manager", "set_server", {{"server", "http://8.8.8.8"}}),
            "公网必须使用 HTTPS；HTTP 仅限本机或私有局域网");
  EXPECT_EQ((*call("panel", "native_info"))["server"], "https://192.168.1.20");
}

TEST_F(Commands, DiagnosticsThroughTheDispatcher) {
  // A recorded diagnostic is appended to diagnostics.json with a null traceId. The export is
  // written to the shell's desktop folder and its path is returned. Only the manager may export.
  ASSERT_TRUE(call("manager", "diagnostic_record", {{"code", "NETWORK_ERROR"}, {"trace", nullptr}}));
  Json log = Json::parse(read_file(dir_ / "diagnostics.json"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["code"], "NETWORK_ERROR");
  EXPECT_EQ(log[0]["traceId"], nullptr);
  shell_.desktop_folder = dir_ / "desktop";
  std::filesystem::create_directories(dir_ / "desktop");
  Expected<Json> path = call("manager", "diagnostic_export");
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(std::filesystem::exists(path->get<std::string>()));
  EXPECT_EQ(error("panel", "diagnostic_export"), "此窗口无权限");
}

TEST_F(Commands, MissingPetWindow) {
  // A shell with no pet window makes both pet commands fail with the same "not found" message.
  MemoryShell without_pet({"manager", "panel"});
  EXPECT_EQ(outcome([&](auto then) { interaction(without_pet, runtime_, true, then); }).error(),
            "桌宠窗口未找到");
  EXPECT_EQ(outcome([&](auto then) { pet_visible(without_pet, runtime_, "manager", true, then); }).error(),
            "桌宠窗口未找到");
}

TEST_F(Commands, MenuChoices) {
  // Menu choices made through the shell go to handle_menu_event with this runtime.
  shell_.set_menu_handler([&](const std::string &id) { handle_menu_event(shell_, runtime_, id); });
  struct Case {
    const char *id;
    std::optional<double> opacity; // stored afterwards
  };
  // Each id reads the text after "opacity-" as a percentage: "1e2" gives 1.0 and "60." gives 0.6.
  // Values below 30, blanks, spaces, hex, inf, NaN and commas leave the opacity unchanged.
  const Case opacity_cases[] = {
      {"opacity-30", 0.3},           {"opacity-29", std::nullopt},  {"opacity-1e2", 1.0},
      {"opacity-", std::nullopt},    {"opacity- 30", std::nullopt}, {"opacity-0x1E", std::nullopt},
      {"opacity-inf", std::nullopt}, {"opacity-NaN", std::nullopt}, {"opacity-60.", 0.6},
      {"opacity-3,5", std::nullopt}, {"opacity-abc", std::nullopt}};
  for (const Case &c : opacity_cases) {
    // The opacity is reset to 0.8 before each choice, so a refused id shows up as 0.8 afterwards.
    runtime_.settings.with([](Settings &s) { s.opacity = 0.8; });
    shell_.choose_menu(c.id);
    EXPECT_EQ(runtime_.settings.get().opacity, c.opacity.value_or(0.8)) << c.id;
  }

  runtime_.files.flush(); // the saves above announce their opacity once written
  shell_.clear_emitted();
  shell_.choose_menu("mood-");
  shell_.choose_menu("activity-rest");
  shell_.choose_menu("visible");
  shell_.choose_menu("app-visible");
  shell_.choose_menu("shell-edit-copy");
  shell_.choose_menu("unknown");
  auto events = shell_.emitted();
  // Four of these six choices reach the manager page. The first three payloads are checked, and
  // every event targets the manager.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].payload.dump(), R"({"mood":"","op":"profile.quick"})");
  EXPECT_EQ(events[1].payload.dump(), R"({"activity":"rest","op":"profile.quick"})");
  EXPECT_EQ(events[2].payload.dump(), R"({"op":"native.toggle"})");
  for (const auto &e : events)
    EXPECT_EQ(e.target, "manager");

  // "interact" makes the pet ignore the pointer and "app-interact" undoes it; the saved file ends
  // with interactive true.
  shell_.choose_menu("interact");
  EXPECT_TRUE(shell_.windows["pet"].ignore_pointer);
  shell_.choose_menu("app-interact");
  EXPECT_FALSE(shell_.windows["pet"].ignore_pointer);
  EXPECT_NE(file().find("\"interactive\":true"), std::string::npos);

  shell_.windows["panel"].visible = false;
  // "games" shows the hidden panel, and the last event names the section.
  shell_.choose_menu("games");
  EXPECT_TRUE(shell_.windows["panel"].visible);
  EXPECT_EQ(shell_.emitted().back().payload, "games");

  // quit_status stays empty until a quit is chosen, then holds exit status 0.
  EXPECT_FALSE(shell_.quit_status);
  shell_.choose_menu("app-quit");
  EXPECT_EQ(shell_.quit_status, 0);
}

TEST_F(Commands, PetMenuPopsUpTheContextMenu) {
  // The context menu pops up over the calling window at the given point. The checks below pin the
  // positions of its eleven items and of some submenus.
  ASSERT_TRUE(call("pet", "pet_menu", {{"x", 12.5}, {"y", 40}}));
  ASSERT_EQ(shell_.popups.size(), 1u);
  EXPECT_EQ(shell_.popups[0].label, "pet");
  EXPECT_EQ(shell_.popups[0].x, 12.5);
  const Menu &menu = shell_.popups[0].menu;
  ASSERT_EQ(menu.size(), 11u);
  EXPECT_EQ(menu[0].id, "open");
  EXPECT_EQ(menu[6].children.size(), 5u);
  EXPECT_EQ(menu[7].children[3].id, "activity-rest");
  EXPECT_EQ(menu[8].children[3].id, "opacity-30");
  EXPECT_EQ(menu[8].children[3].text, "30%");
  EXPECT_EQ(menu[10].id, "visible");
}

TEST(WindowEvents, CloseIsRefusedAndThePanelHides) {
  MemoryShell shell;
  shell.windows["panel"].visible = true;
  shell.windows["pet"].visible = true;
  // A close request counts as handled either way: the pet stays visible, and the panel is hidden
  // instead of closed. A focus event is not handled.
  EXPECT_TRUE(handle_window_event(shell, {"pet", WindowEventKind::CloseRequested}));
  EXPECT_TRUE(shell.windows["pet"].visible);
  EXPECT_TRUE(handle_window_event(shell, {"panel", WindowEventKind::CloseRequested}));
  EXPECT_FALSE(shell.windows["panel"].visible);
  EXPECT_FALSE(handle_window_event(shell, {"panel", WindowEventKind::Focused}));
}

TEST(Menus, StatusAndApplicationMenus) {
  // Pins the status bar menu's size and toggle text, and the application menu's two submenus,
  // accelerator and quit id.
  Menu status = status_bar_menu();
  ASSERT_EQ(status.size(), 4u);
  EXPECT_EQ(status[1].text, "切换桌宠交互 / 鼠标穿透");
  Menu app = app_menu();
  ASSERT_EQ(app.size(), 2u);
  EXPECT_EQ(app[0].text, "Lumoth");
  EXPECT_EQ(app[0].children[1].accelerator, "CmdOrCtrl+Shift+I");
  EXPECT_EQ(app[0].children[3].id, "app-quit");
  EXPECT_EQ(app[1].text, "编辑");
  EXPECT_EQ(app[1].children.size(), 6u);
}

} // namespace
} // namespace lumoth
