/*
 * Builds the three menus as plain MenuEntry trees and turns a chosen entry's id back into an
 * action. Items carry string ids. The mood, activity and opacity submenus encode their value after
 * a prefix ("mood-happy", "opacity-80"), and handle_menu_event strips that prefix to get the
 * value. Exact ids are matched first, then sections, then the prefixes.
 */
#include "core/menus.hpp"

#include <cstdlib>
#include <regex>
#include <string>

#include "core/config.hpp"
#include "core/window_commands.hpp"
#include "core/window_rules.hpp"

namespace lumoth {
namespace {

MenuEntry item(std::string id, std::string text, std::string accelerator = "") {
  return MenuEntry{.kind = MenuEntry::Kind::Item,
                   .id = std::move(id),
                   .text = std::move(text),
                   .accelerator = std::move(accelerator)};
}

MenuEntry submenu(std::string text, Menu children) {
  return MenuEntry{
      .kind = MenuEntry::Kind::Submenu, .text = std::move(text), .children = std::move(children)};
}

// Sets rest only when the prefix matches; on a miss it keeps its earlier value.
bool starts_with(const std::string &id, std::string_view prefix, std::string &rest) {
  if (!id.starts_with(prefix)) return false;
  rest = id.substr(prefix.size());
  return true;
}

} // namespace

Menu status_bar_menu() {
  return {item("open", "打开互动面板"), item("interact", "切换桌宠交互 / 鼠标穿透"),
          item("visible", "隐藏 / 显示桌宠"), item("quit", "退出")};
}

Menu app_menu() {
  // Edit items get ids under kShellEditPrefix, and no branch of handle_menu_event names that
  // prefix.
  const std::string edit(kShellEditPrefix);
  return {
      submenu(kProductName,
              {item("app-open", "打开互动面板", "CmdOrCtrl+Shift+P"),
               item("app-interact", "切换鼠标穿透", "CmdOrCtrl+Shift+I"),
               item("app-visible", "隐藏 / 显示桌宠"), item("app-quit", "退出", "CmdOrCtrl+Q")}),
      submenu("编辑",
              {item(edit + "undo", "撤销", "CmdOrCtrl+Z"), item(edit + "redo", "重做", "CmdOrCtrl+Shift+Z"),
               item(edit + "cut", "剪切", "CmdOrCtrl+X"), item(edit + "copy", "复制", "CmdOrCtrl+C"),
               item(edit + "paste", "粘贴", "CmdOrCtrl+V"),
               item(edit + "select-all", "全选", "CmdOrCtrl+A")}),
  };
}

Menu pet_context_menu() {
  Menu moods, activities, opacities;
  for (auto [value, text] : {std::pair{"normal", "平常"},
                             {"happy", "开心"},
                             {"sad", "低落"},
                             {"tired", "疲惫"},
                             {"miss", "想你"}}) {
    // Gives ids such as "mood-happy"; the handler sends "happy" on as the mood.
    moods.push_back(item(std::string("mood-") + value, text));
  }
  for (auto [value, text] :
       {std::pair{"free", "有空"}, {"focus", "专注中"}, {"meeting", "会议中"}, {"rest", "休息中"}}) {
    activities.push_back(item(std::string("activity-") + value, text));
  }
  for (int percent : {100, 80, 60, 30}) {
    // "opacity-80" is read back as 80 and divided by 100, giving 0.8.
    opacities.push_back(item("opacity-" + std::to_string(percent), std::to_string(percent) + "%"));
  }
  return {item("open", "打开面板 / 信箱 / 小日子"),
          item("inbox", "打开信箱"),
          item("room", "聊天 / 宠物 / 我们"),
          item("days", "我们的小日子"),
          item("games", "一起玩 · 默契翻牌"),
          item("avatar", "切换人物 / 预览状态"),
          submenu("我的心情 · 分享 1 小时", std::move(moods)),
          submenu("我正在做什么 · 分享 1 小时", std::move(activities)),
          submenu("桌宠透明度", std::move(opacities)),
          item("interact", "切换可交互 / 鼠标穿透"),
          item("visible", "隐藏 / 显示桌宠")};
}

std::optional<double> parse_menu_number(std::string_view text) {
  static const std::regex kNumber(R"([+-]?((\d+\.?\d*)|(\.\d+))([eE][+-]?\d+)?)");
  static const std::regex kWord(R"([+-]?(inf|infinity|nan))", std::regex::icase);
  const std::string s(text);
  // regex_match needs the whole text to fit, so "80%" or " 80" is rejected while "1e2" and "inf"
  // pass.
  if (!std::regex_match(s, kNumber) && !std::regex_match(s, kWord)) return std::nullopt;
  // The text already matched a number form, so strtod reads all of it and no end pointer is
  // needed.
  return std::strtod(s.c_str(), nullptr);
}

void handle_menu_event(Shell &shell, Runtime &runtime, const std::string &id) {
  // Menu choices report nothing.
  const auto ignore_outcome = [](Status) {};
  std::string rest;
  if (id == "open" || id == "app-open") {
    open_panel(shell);
  } else if (id == "interact" || id == "app-interact") {
    // Reads the current state and asks for its opposite.
    const bool now = runtime.live_interactive.get();
    interaction(shell, runtime, !now, ignore_outcome);
  } else if (id == "visible" || id == "app-visible") {
    shell.emit_to(kManager, "control", Json{{"op", "native.toggle"}});
  } else if (id == "quit" || id == "app-quit") {
    shell.quit(0);
  } else if (is_section(id)) {
    open_section(shell, id);
  } else if (starts_with(id, "opacity-", rest)) {
    // Text that does not parse does nothing.
    if (auto number = parse_menu_number(rest)) pet_opacity(shell, runtime, *number / 100, ignore_outcome);
  } else if (starts_with(id, "mood-", rest)) {
    // Whatever follows the prefix is sent unchecked.
    shell.emit_to(kManager, "control", Json{{"mood", rest}, {"op", "profile.quick"}});
  } else if (starts_with(id, "activity-", rest)) {
    shell.emit_to(kManager, "control", Json{{"activity", rest}, {"op", "profile.quick"}});
  }
}

Status pet_menu(Shell &shell, const std::string &label, double x, double y) {
  // A fresh menu is built on every call.
  return shell.popup_menu(label, pet_context_menu(), x, y);
}

} // namespace lumoth
