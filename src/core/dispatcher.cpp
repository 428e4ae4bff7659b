/*
 * Maps each command name the pages send to its argument list and body in one static table, and
 * runs calls through it. dispatch looks up the name and builds the arguments: one raw text member
 * for a TextBody, a checked tree for the others. It then runs the body with the shell and runtime.
 * Body and TextBody results go to the reply at once. A LaterBody is handed the Reply and the
 * dispatcher's AsyncRuntime and calls the reply itself.
 */
#include "core/dispatcher.hpp"

#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "core/arguments.hpp"
#include "core/diagnostic_commands.hpp"
#include "core/menus.hpp"
#include "core/messaging_commands.hpp"
#include "core/relay/socket_commands.hpp"
#include "core/server_setting.hpp"
#include "core/window_commands.hpp"

namespace lumoth {
namespace {

// A body gets the call (for its label) and the arguments assembled from the
// row's list, and answers at once.
using Body = std::function<Expected<Json>(Shell &, Runtime &, const CommandCall &call, const Json &args)>;
// A body that answers later: from a task on the relay's worker threads, or
// once the file writer has written what the command changed.
using LaterBody = std::function<void(Shell &, Runtime &, AsyncRuntime &, const CommandCall &call,
                                     const Json &args, const Reply &)>;

// A body that takes its one argument, `key`, as the text the page sent, so
// that a large value passes on without being built into a tree.
struct TextBody {
  const char *key;
  // Gets the member's text as sent rather than an arguments tree, so the Command's args list stays
  // empty for such a body and dispatch never reads it.
  std::function<Expected<Json>(Shell &, Runtime &, const CommandCall &call, const JsonText &value)> run;
};

// Every command the pages may call: the arguments the dispatcher assembles
// before the body runs, and the body.
struct Command {
  std::vector<ArgSpec> args;
  // The alternative held decides how dispatch calls the body: only a LaterBody receives the reply
  // and the AsyncRuntime.
  std::variant<Body, LaterBody, TextBody> body;
};

// Turns a Status into a command result, giving its error text on failure and JSON null on success,
// since these commands have no value to send back.
Expected<Json> null_or(Status status) {
  if (!status) return fail(status.error());
  return Json(nullptr);
}

// Answers null or the error once a saving command has its outcome.
FileWriter::Then answer_with(const Reply &reply) {
  // The reply is captured by copy, so the callback can still answer after the body that built it
  // has returned.
  return [reply](Status outcome) { reply(null_or(std::move(outcome))); };
}

const std::map<std::string, Command> &commands() {
  // Built on first use; a function-local static is initialised once even when several threads
  // arrive together.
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
       {{},
        TextBody{"snapshot", [](Shell &sh, Runtime &rt, auto &call,
                                auto &snapshot) { return null_or(publish(sh, rt, call.label, snapshot)); }}}},
      {"open_panel",
       {{},
        [](Shell &sh, Runtime &, auto &, auto &) {
          open_panel(sh);
          // open_panel reports no status, so this command always answers null.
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
        LaterBody([](Shell &sh, Runtime &rt, AsyncRuntime &, const CommandCall &, const Json &a,
                     const Reply &reply) { interaction(sh, rt, a["enabled"], answer_with(reply)); })}},
      {"pet_opacity",
       {{{"value", ArgType::Number}},
        LaterBody([](Shell &sh, Runtime &rt, AsyncRuntime &, const CommandCall &, const Json &a,
                     const Reply &reply) { pet_opacity(sh, rt, a["value"], answer_with(reply)); })}},
      {"pet_visible",
       {{{"visible", ArgType::Boolean}},
        LaterBody(
            [](Shell &sh, Runtime &rt, AsyncRuntime &, const CommandCall &call, const Json &a,
               const Reply &reply) { pet_visible(sh, rt, call.label, a["visible"], answer_with(reply)); })}},
      {"set_server",
       {{{"server", ArgType::Text}},
        LaterBody([](Shell &, Runtime &rt, AsyncRuntime &, const CommandCall &call, const Json &a,
                     const Reply &reply) { set_server(rt, call.label, a["server"], answer_with(reply)); })}},
      {"diagnostic_record",
       {{std::begin(kDiagnosticRecordArgs), std::end(kDiagnosticRecordArgs)},
        LaterBody([](Shell &, Runtime &rt, AsyncRuntime &, const CommandCall &call, const Json &a,
                     const Reply &reply) {
          // Passes on the whole assembled object, checked against kDiagnosticRecordArgs, rather
          // than single members.
          diagnostic_record_command(call.label, a, rt.profile_dir(), rt.files, reply);
        })}},
      {"diagnostic_export",
       {{},
        LaterBody([](Shell &sh, Runtime &rt, AsyncRuntime &, const CommandCall &call, const Json &,
                     const Reply &reply) {
          diagnostic_export_command(call.label, rt.profile_dir(), sh, rt.files, reply);
        })}},
      {"socket_open",
       {{},
        LaterBody([](Shell &sh, Runtime &rt, AsyncRuntime &async, const CommandCall &call, const Json &,
                     const Reply &reply) {
          socket_open(
              rt.relay, async, sh, call.label,
              [&rt] {
                // Reads the settings under their lock when socket_open calls this, not here, and
                // copies out only the server and hidden fields.
                return rt.settings.with([](const Settings &s) { return RelaySettings{s.server, s.hidden}; });
              },
              reply);
        })}},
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

bool Dispatcher::dispatch(Shell &shell, Runtime *runtime, const CommandCall &call, const Reply &reply) {
  auto found = commands().find(call.name);
  // An unknown name returns false without calling the reply.
  if (found == commands().end()) return false;
  const Command &command = found->second;
  // Non-null only for a TextBody, whose argument stays raw text instead of being assembled into a
  // tree.
  const TextBody *text_body = std::get_if<TextBody>(&command.body);
  std::optional<JsonText> text;
  // Starts as an empty object so that a TextBody call which finds its member passes the check
  // below.
  Expected<Json> args = Json::object();
  if (text_body) {
    text = call.args.member(text_body->key);
    // Example: a publish call with no snapshot member fails here through missing_argument, before
    // the runtime is needed.
    if (!text) args = missing_argument(call.name, text_body->key);
  } else {
    args = assemble_arguments(call.name, call.args.tree(), command.args);
  }
  if (!args) {
    reply(fail(args.error()));
    return true;
  }
  // Checked after the arguments, so a malformed call reports its argument error even before
  // set-up.
  if (!runtime) {
    reply(fail("state not managed for command `" + call.name + "`"));
    return true;
  }
  if (text_body) {
    reply(text_body->run(shell, *runtime, call, *text));
  } else if (const Body *now = std::get_if<Body>(&command.body)) {
    reply((*now)(shell, *runtime, call, *args));
  } else {
    // The only alternative left; this body keeps the reply and answers later, so nothing is
    // replied here.
    std::get<LaterBody>(command.body)(shell, *runtime, async_, call, *args, reply);
  }
  return true;
}

} // namespace lumoth
