#pragma once
// A JSON text that has been checked once and is then handed on as it is:
// one JSON value, UTF-8, nested no deeper than kJsonDepthLimit. Large texts
// (a published snapshot, a server message) pass from a page or the relay to
// the pages without being built into a tree and written out again. Copies
// share one immutable storage, so a text can go to several pages and be
// kept as the latest at once.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace lumoth {

class JsonText {
public:
  // `text` as a checked JSON text, or nothing when it is not exactly one
  // JSON value (whitespace around it aside; a leading byte order mark is
  // skipped), is not UTF-8, has an escape that is no Unicode scalar value
  // (a lone surrogate), has a number too large for a double, or nests deeper
  // than kJsonDepthLimit. A NUL byte ends the text. Texts are kept and
  // refused exactly as the JSON library reads them.
  static std::optional<JsonText> check(std::string text);
  // The text of a value the program holds as a tree.
  static JsonText of(const Json &value);

  // The value's text, without surrounding whitespace.
  std::string_view text() const { return view_; }
  // The value as a tree, for where one is truly needed.
  Json tree() const;
  bool is_object() const { return view_.front() == '{'; }
  bool is_string() const { return view_.front() == '"'; }
  // The value of the object member `key` (the last one, should a key repeat,
  // as every JSON reader here takes it), sharing this text's storage;
  // nothing when this is no object or has no such member.
  std::optional<JsonText> member(std::string_view key) const;
  // member() for each of `keys`, in their order, from one pass over the text.
  std::vector<std::optional<JsonText>> members(std::initializer_list<std::string_view> keys) const;

private:
  JsonText(std::shared_ptr<const std::string> storage, std::string_view view)
      : storage_(std::move(storage)), view_(view) {}

  std::shared_ptr<const std::string> storage_;
  std::string_view view_;
};

} // namespace lumoth
