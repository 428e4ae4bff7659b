#pragma once
// The pages' way to the native side: the bridge script in every page, command
// messages answered once, and the shell's own built-in commands.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include "core/config.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/shell.hpp"

namespace lumoth::gtk {

using Dispatch = std::function<void(Shell &, CommandCall, Reply)>;

class CommandChannel {
public:
  // Built-in commands act on `shell`; every other command goes to `dispatch`.
  CommandChannel(Shell &shell, const BuiltInConfiguration &config, ShellComponents components,
                 Dispatch dispatch);

  // A content manager that puts the bridge into the page of window `label`
  // and brings that page's messages here. The caller owns the reference.
  WebKitUserContentManager *new_content_manager(const std::string &label);
  // The view of window `label`, whose document must be one of the program's
  // own pages for its commands to be answered.
  void attach_view(const std::string &label, WebKitWebView *view) { views_[label] = view; }

private:
  struct Endpoint;
  static gboolean on_message(WebKitUserContentManager *, JSCValue *value, WebKitScriptMessageReply *reply,
                             gpointer endpoint);
  void receive(const std::string &label, JSCValue *value, WebKitScriptMessageReply *reply);
  Expected<Json> builtin(const std::string &label, const std::string &cmd, const Json &args);

  Shell &shell_;
  const BuiltInConfiguration &config_;
  ShellComponents components_;
  Dispatch dispatch_;
  std::map<std::string, WebKitWebView *> views_;
};

} // namespace lumoth::gtk
