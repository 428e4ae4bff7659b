#include "core/app.hpp"

namespace lumoth {

App::App(std::string profile) : profile_(std::move(profile)) {}
App::~App() = default;

AppHandlers App::handlers(const BuiltInConfiguration &) {
  return AppHandlers{
      .setup = [this](Shell &shell) { return setup(shell); },
      .window_event = [this](Shell &shell, const WindowEvent &event) { return window_event(shell, event); },
      .dispatch = [this](Shell &shell, CommandCall call,
                         Reply reply) { dispatch(shell, std::move(call), reply); },
  };
}

void App::stop() {}

Status App::setup(Shell &shell) { return shell.hide_window("pet"); }

bool App::window_event(Shell &shell, const WindowEvent &event) {
  if (event.kind != WindowEventKind::CloseRequested) return false;
  if (event.label == "panel") (void)shell.hide_window("panel");
  return true;
}

void App::dispatch(Shell &, CommandCall call, Reply reply) { reply(fail("unknown command: " + call.name)); }

} // namespace lumoth
