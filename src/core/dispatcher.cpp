#include "core/dispatcher.hpp"

#include <functional>
#include <map>
#include <vector>

#include "core/arguments.hpp"
#include "core/diagnostic_commands.hpp"
#include "core/menus.hpp"
#include "core/messaging_commands.hpp"
#include "core/relay/socket_commands.hpp"
#include "core/window_commands.hpp"

namespace lumoth {
namespace {

// A body gets the call (its label, and the raw arguments for commands that read
// their own) and the arguments assembled from the row's list.
using Body = std::function<Expected<Json>(Shell &, Runtime &, const CommandCall &call, const Json &args)>;

struct Command {
  std::vector<ArgSpec> args;
  Body body;
};

Expected<Json> null_or(Status status) {
  if (!status) return fail(status.error());
  return Json(nullptr);
}

const std::map<std::string, Command> &commands() {
  static const std::map<std::string, Command> table = {
      {"native_info",
       {{}, [](Shell &, Runtime &rt, auto &, auto &) { return Expected<Json>(native_info(rt)); }}},
      {"get_snapshot",
       {{}, [](Shell &, Runtime &rt, auto &, auto &) { return Expected<Json>(get_snapshot(rt)); }}},
      {"relay",
       {{{"command", ArgType::Any}},
        [](Shell &sh, Runtime &, auto &call, auto &a) {
          return null_or(relay(sh, call.label, a["command"]));
        }}},
      {"publish",
       {{{"snapshot", ArgType::Any}},
        [](Shell &sh, Runtime &rt, auto &call, auto &a) {
          return null_or(publish(sh, rt, call.label, a["snapshot"]));
        }}},
      {"open_panel",
       {{},
        [](Shell &sh, Runtime &, auto &, auto &) {
          open_panel(sh);
          return Expected<Json>(Json(nullptr));
        }}},
      {"open_section",
       {{{"section", ArgType::Text}},
        [](Shell &sh, Runtime &, auto &, auto &a) {
          open_section(sh, a["section"]);
          return Expected<Json>(Json(nullptr));
        }}},
      {"interaction",
       {{{"enabled", ArgType::Boolean}},
        [](Shell &sh, Runtime &rt, auto &, auto &a) { return null_or(interaction(sh, rt, a["enabled"])); }}},
      {"pet_opacity",
       {{{"value", ArgType::Number}},
        [](Shell &sh, Runtime &rt, auto &, auto &a) { return null_or(pet_opacity(sh, rt, a["value"])); }}},
      {"pet_visible",
       {{{"visible", ArgType::Boolean}},
        [](Shell &sh, Runtime &rt, auto &call, auto &a) {
          return null_or(pet_visible(sh, rt, call.label, a["visible"]));
        }}},
      {"set_server",
       {{{"server", ArgType::Text}},
        [](Shell &, Runtime &rt, auto &call, auto &a) {
          return null_or(set_server(rt, call.label, a["server"]));
        }}},
      // The two diagnostics commands assemble their own arguments.
      {"diagnostic_record",
       {{},
        [](Shell &, Runtime &rt, auto &call, auto &) {
          return diagnostic_record_command(call, rt.profile_dir());
        }}},
      {"diagnostic_export",
       {{},
        [](Shell &sh, Runtime &rt, auto &call, auto &) {
          return diagnostic_export_command(call, rt.profile_dir(), sh);
        }}},
      {"socket_send",
       {{{"message", ArgType::Any}},
        [](Shell &, Runtime &rt, auto &call, auto &a) {
          return socket_send(rt.relay, call.label, a["message"]);
        }}},
      {"socket_close",
       {{}, [](Shell &, Runtime &rt, auto &call, auto &) { return socket_close(rt.relay, call.label); }}},
      {"pet_menu",
       {{{"x", ArgType::Number}, {"y", ArgType::Number}},
        [](Shell &sh, Runtime &, auto &call, auto &a) {
          return null_or(pet_menu(sh, call.label, a["x"], a["y"]));
        }}},
  };
  return table;
}

} // namespace

bool Dispatcher::dispatch(Shell &shell, const CommandCall &call, const Reply &reply) {
  // The one asynchronous command: a task on the async runtime replies when
  // the opening exchange has ended.
  if (call.name == "socket_open") {
    if (!runtime_) {
      reply(fail("state not managed for command `socket_open`"));
      return true;
    }
    Runtime &runtime = *runtime_;
    socket_open(
        runtime.relay, async_, shell, call.label,
        [&runtime] {
          return runtime.settings.with([](const Settings &s) { return RelaySettings{s.server, s.hidden}; });
        },
        reply);
    return true;
  }
  auto found = commands().find(call.name);
  if (found == commands().end()) return false;
  Expected<Json> args = assemble_arguments(call.name, call.args, found->second.args);
  if (!args) {
    reply(fail(args.error()));
    return true;
  }
  if (!runtime_) {
    reply(fail("state not managed for command `" + call.name + "`"));
    return true;
  }
  reply(found->second.body(shell, *runtime_, call, *args));
  return true;
}

} // namespace lumoth
