#include "core/json_depth.hpp"

namespace lumoth {

namespace {

// The library's own tree builder behind a depth count, so that a text is
// read once: a text nested too deeply stops the parse where it goes too deep.
class BoundedTreeBuilder {
public:
  explicit BoundedTreeBuilder(Json &root) : tree_(root, false) {}

  bool null() { return tree_.null(); }
  bool boolean(bool value) { return tree_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return tree_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return tree_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t &text) {
    return tree_.number_float(value, text);
  }
  bool string(Json::string_t &value) { return tree_.string(value); }
  bool binary(Json::binary_t &value) { return tree_.binary(value); }
  bool start_object(std::size_t size) { return ++depth_ <= kJsonDepthLimit && tree_.start_object(size); }
  bool key(Json::string_t &value) { return tree_.key(value); }
  bool end_object() {
    --depth_;
    return tree_.end_object();
  }
  bool start_array(std::size_t size) { return ++depth_ <= kJsonDepthLimit && tree_.start_array(size); }
  bool end_array() {
    --depth_;
    return tree_.end_array();
  }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
  nlohmann::detail::json_sax_dom_parser<Json> tree_;
  std::size_t depth_ = 0;
};

} // namespace

Json parse_bounded(std::string_view text) {
  Json value;
  BoundedTreeBuilder builder(value);
  if (!Json::sax_parse(text, &builder)) return Json(Json::value_t::discarded);
  return value;
}

} // namespace lumoth
