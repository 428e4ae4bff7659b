#include "core/settings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/json.hpp"

namespace lumoth {
namespace {

constexpr std::array<std::string_view, 4> kMembers = {"server", "hidden", "opacity", "interactive"};

bool is_member(std::string_view key) {
  for (auto m : kMembers) {
    if (m == key) return true;
  }
  return false;
}

// Fills one member from a JSON value; false when the type is wrong.
bool assign(Settings &settings, std::string_view key, const Json &value) {
  if (key == "server") {
    if (!value.is_string()) return false;
    settings.server = value.get<std::string>();
  } else if (key == "hidden" || key == "interactive") {
    if (!value.is_boolean()) return false;
    (key == "hidden" ? settings.hidden : settings.interactive) = value.get<bool>();
  } else if (key == "opacity") {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return false;
    settings.opacity = number;
  }
  return true;
}

// The library's own tokenizer: it checks strings, numbers and literals
// exactly as its parser does, but leaves the structure to us, so that a
// member that is skipped is only checked for form. (The library's parser
// refuses a whole document for one number too large for a double, wherever
// it stands.)
using Lexer = nlohmann::detail::lexer<Json, nlohmann::detail::iterator_input_adapter<const char *>>;
using Token = Lexer::token_type;

// One member of the top-level object (with its name) or element of the
// top-level array: its value when that is a string, number or literal;
// discarded when it is an array, an object or a number too large for a
// double.
struct Member {
  std::string name;
  Json value;
};

struct TopLevel {
  enum class Kind { Object, Array, Other };
  Kind kind = Kind::Other;
  std::vector<Member> members;
};

Json scalar_value(Token token, Lexer &lexer) {
  switch (token) {
  case Token::literal_true:
    return true;
  case Token::literal_false:
    return false;
  case Token::literal_null:
    return nullptr;
  case Token::value_string:
    return lexer.get_string();
  case Token::value_unsigned:
    return lexer.get_number_unsigned();
  case Token::value_integer:
    return lexer.get_number_integer();
  case Token::value_float: {
    const double number = lexer.get_number_float();
    if (!std::isfinite(number)) return Json(Json::value_t::discarded);
    return number;
  }
  default:
    return Json(Json::value_t::discarded);
  }
}

bool is_scalar(Token token) {
  switch (token) {
  case Token::literal_true:
  case Token::literal_false:
  case Token::literal_null:
  case Token::value_string:
  case Token::value_unsigned:
  case Token::value_integer:
  case Token::value_float:
    return true;
  default:
    return false;
  }
}

// Checks that `bytes` are exactly one JSON value and collects its top
// level. Iterative: any depth of nesting is fine.
Expected<TopLevel> read_top_level(std::string_view bytes) {
  Lexer lexer(nlohmann::detail::input_adapter(bytes.data(), bytes.data() + bytes.size()));
  auto refuse = [&](Token token) {
    if (token == Token::parse_error) return fail(lexer.get_error_message());
    return fail("unexpected " + std::string(Lexer::token_type_name(token)));
  };
  TopLevel top;
  std::vector<bool> open_objects; // one entry per open array (false) or object (true)
  std::string name;
  Token token = lexer.scan();
  // `token` starts a member: takes its name and the colon and moves on to
  // the first token of its value; leaves the offending token otherwise.
  auto member_name = [&] {
    if (token != Token::value_string) return false;
    name = lexer.get_string();
    token = lexer.scan();
    if (token != Token::name_separator) return false;
    token = lexer.scan();
    return true;
  };
  for (;;) {
    // `token` starts a value.
    const bool top_member = open_objects.size() == 1;
    if (open_objects.empty() && token == Token::begin_object) top.kind = TopLevel::Kind::Object;
    if (open_objects.empty() && token == Token::begin_array) top.kind = TopLevel::Kind::Array;
    if (token == Token::begin_object || token == Token::begin_array) {
      const bool object = token == Token::begin_object;
      if (top_member) top.members.push_back({name, Json(Json::value_t::discarded)});
      token = lexer.scan();
      if (token != (object ? Token::end_object : Token::end_array)) {
        open_objects.push_back(object);
        if (object && !member_name()) return refuse(token);
        continue;
      }
    } else if (is_scalar(token)) {
      if (top_member) top.members.push_back({name, scalar_value(token, lexer)});
    } else {
      return refuse(token);
    }
    // A value has ended: close what ends with it, then find the next value.
    for (;;) {
      token = lexer.scan();
      if (open_objects.empty()) {
        if (token != Token::end_of_input) return refuse(token);
        return top;
      }
      const bool object = open_objects.back();
      if (token == (object ? Token::end_object : Token::end_array)) {
        open_objects.pop_back();
        continue;
      }
      if (token != Token::value_separator) return refuse(token);
      token = lexer.scan();
      if (object && !member_name()) return refuse(token);
      break;
    }
  }
}

} // namespace

Expected<Settings> read_settings(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark");
  // The library's tokenizer takes a NUL byte for the end of the input; JSON
  // has no place for one, so whatever follows it would pass unseen.
  if (bytes.find('\0') != std::string_view::npos) return fail("a NUL byte");
  Expected<TopLevel> top = read_top_level(bytes);
  if (!top) return fail(top.error());
  // Two sets of defaults, on purpose. Settings{} holds the built-in settings
  // for a start without a usable file: a new user's pet takes pointer input,
  // or it could not be clicked or dragged at all. Inside a valid document a
  // missing member has its own default, and a missing `interactive` reads as
  // false: that is how a stored document has always been read, and a file
  // that relies on it (server and hidden only) keeps its click-through pet.
  Settings settings;
  settings.opacity = 1.0;
  settings.interactive = false;
  if (top->kind == TopLevel::Kind::Object) {
    for (auto member : kMembers) {
      auto count = std::count_if(top->members.begin(), top->members.end(),
                                 [&](const Member &m) { return m.name == member; });
      if (count > 1) return fail("duplicate member " + std::string(member));
      if (count == 0 && (member == "server" || member == "hidden")) return fail("missing member");
    }
    for (const Member &m : top->members) {
      if (is_member(m.name) && !assign(settings, m.name, m.value)) return fail("wrong type for " + m.name);
    }
    return settings;
  }
  // The file's reading rules also take the members as an array in their
  // declared order, server and hidden required, opacity and interactive
  // optional as in the object: a stored file in that form stays valid.
  if (top->kind == TopLevel::Kind::Array) {
    if (top->members.size() < 2 || top->members.size() > 4) return fail("wrong number of elements");
    for (std::size_t i = 0; i < top->members.size(); ++i) {
      if (!assign(settings, kMembers[i], top->members[i].value))
        return fail("wrong type for " + std::string(kMembers[i]));
    }
    return settings;
  }
  return fail("not an object or array");
}

std::string format_settings(const Settings &settings) {
  char number[64];
  auto result = std::to_chars(number, number + sizeof number, settings.opacity);
  std::string opacity(number, result.ptr);
  if (opacity.find_first_of(".eE") == std::string::npos && std::isfinite(settings.opacity)) opacity += ".0";
  return "{\"server\":" + Json(settings.server).dump(-1, ' ', false, Json::error_handler_t::replace) +
         ",\"hidden\":" + (settings.hidden ? "true" : "false") + ",\"opacity\":" + opacity +
         ",\"interactive\":" + (settings.interactive ? "true" : "false") + "}";
}

double clamp_opacity(double opacity) {
  if (!std::isfinite(opacity)) return 1.0;
  return std::clamp(opacity, kMinOpacity, kMaxOpacity);
}

} // namespace lumoth
