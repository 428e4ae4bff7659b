#include "shell/gtk/command_channel.hpp"

#include <memory>

#include "core/marker_keys.hpp"
#include "core/update/process_control.hpp"
#include "core/update/update_service.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/page_window.hpp"

namespace lumoth {
extern const std::string_view kBridgeScript;
}

namespace lumoth::gtk {
namespace {

constexpr const char *kChannel = "lumoth";
// The marker and the command channel go into the program's own pages only.
constexpr const char *kOwnPages[] = {"lumoth://localhost/*", nullptr};

std::string dump(const Json &value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Answers a page's call once; a reply dropped unanswered still settles the
// page's promise so that nothing waits forever.
class PendingReply {
public:
  PendingReply(WebKitScriptMessageReply *reply, JSCContext *context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (reply_) finish(fail("command was dropped"));
  }
  void finish(const Expected<Json> &result) {
    if (!reply_) return;
    if (result) {
      const std::string text = dump(*result);
      JSCValue *value = jsc_value_new_from_json(context_, text.c_str());
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
    }
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
    reply_ = nullptr;
  }

private:
  WebKitScriptMessageReply *reply_;
  JSCContext *context_;
};

} // namespace

// Which window a content manager's messages come from; lives as long as the
// signal connection.
struct CommandChannel::Endpoint {
  CommandChannel *channel;
  std::string label;
};

CommandChannel::CommandChannel(Shell &shell, const BuiltInConfiguration &config, ShellComponents components,
                               Dispatch dispatch)
    : shell_(shell), config_(config), components_(components), dispatch_(std::move(dispatch)) {}

WebKitUserContentManager *CommandChannel::new_content_manager(const std::string &label) {
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  const std::string bridge(kBridgeScript);
  WebKitUserScript *script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPages, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect_data(
      content, (std::string("script-message-with-reply-received::") + kChannel).c_str(),
      G_CALLBACK(on_message), new Endpoint{this, label},
      [](gpointer endpoint, GClosure *) { delete static_cast<Endpoint *>(endpoint); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);
  return content;
}

gboolean CommandChannel::on_message(WebKitUserContentManager *, JSCValue *value,
                                    WebKitScriptMessageReply *reply, gpointer endpoint_ptr) {
  auto *endpoint = static_cast<Endpoint *>(endpoint_ptr);
  endpoint->channel->receive(endpoint->label, value, reply);
  return TRUE;
}

void CommandChannel::receive(const std::string &label, JSCValue *value, WebKitScriptMessageReply *reply) {
  // The bridge sends its messages as JSON text. It is checked once; only the
  // small members are read as values, the arguments stay text until a
  // command reads them, so a large argument is never built into a tree here.
  std::optional<JsonText> message;
  if (char *text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr) {
    message = JsonText::check(text);
    g_free(text);
  }
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // The handler is reachable from whatever document the view holds; only the
  // program's own pages may command it.
  auto view = views_.find(label);
  if (view == views_.end() || !shows_own_page(view->second)) {
    pending->finish(fail("commands are answered only for the program's own pages"));
    return;
  }
  std::vector<std::optional<JsonText>> members(3);
  if (message) members = message->members({"cmd", "kind", "args"});
  const std::optional<JsonText> &cmd_text = members[0];
  const std::optional<JsonText> &kind_text = members[1];
  if (!cmd_text || !cmd_text->is_string()) {
    pending->finish(fail("invalid command message"));
    return;
  }
  const std::string cmd = cmd_text->tree().get<std::string>();
  const std::string kind = kind_text && kind_text->is_string() ? kind_text->tree().get<std::string>() : "";
  // Arguments that are not an object count as an object without keys, so
  // that the command's own argument errors apply.
  std::optional<JsonText> args = members[2];
  if (!args || !args->is_object()) args = JsonText::of(Json::object());
  Reply answer = [this, pending](Expected<Json> result) {
    shell_.run_on_main([pending, result = std::move(result)] { pending->finish(result); });
  };
  if (kind == "builtin") {
    // The update commands answer later; their progress goes to the caller only.
    if (components_.updates && UpdateService::handles(cmd) && command_allowed(config_, cmd, label)) {
      components_.updates->call(
          cmd, args->tree(),
          [this, label](const Json &event) { shell_.emit_to(label, kUpdateProgressEvent, event); },
          std::move(answer));
      return;
    }
    pending->finish(builtin(label, cmd, args->tree()));
    return;
  }
  if (kind != "invoke" || !dispatch_) {
    pending->finish(fail("invalid command message"));
    return;
  }
  dispatch_(shell_, CommandCall{label, cmd, std::move(*args)}, std::move(answer));
}

Expected<Json> CommandChannel::builtin(const std::string &label, const std::string &cmd, const Json &args) {
  if (!command_allowed(config_, cmd, label)) {
    return fail(cmd + " not allowed on window " + label);
  }
  if (cmd == "event_listen" || cmd == "event_unlisten") return Json(nullptr);
  if (cmd == "event_emit" || cmd == "event_emit_to") {
    if (!args.contains("event") || !args["event"].is_string()) return fail("missing event name");
    const Json payload = args.value("payload", Json(nullptr));
    if (cmd == "event_emit")
      shell_.emit(args["event"], payload);
    else if (args.contains("label") && args["label"].is_string())
      shell_.emit_to(args["label"], args["event"], payload);
    else
      return fail("missing window label");
    return Json(nullptr);
  }
  if (cmd == "window_start_dragging") {
    Status started = shell_.start_dragging(label);
    return started ? Expected<Json>(Json(nullptr)) : Expected<Json>(fail(started.error()));
  }
  if (cmd == "window_key_marker") {
    Expected<std::size_t> key = marker_key(args);
    if (!key) return fail(key.error());
    Status queued = queue_key_marker(views_.at(label), *key);
    return queued ? Expected<Json>(Json(nullptr)) : Expected<Json>(fail(queued.error()));
  }
  if (cmd == "app_version") return Json(config_.version);
  if (cmd == "process_restart" && components_.process) {
    // The relaunch itself happens once the event loop has ended.
    components_.process->request_restart();
    shell_.quit(0);
    return Json(nullptr);
  }
  return fail(cmd + " is not available");
}

} // namespace lumoth::gtk
