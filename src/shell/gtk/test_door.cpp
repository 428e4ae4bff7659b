/*
 * Serves a line-based JSON protocol on a loopback TCP port. Each accepted connection reads one
 * request line, hands it to the TestDoorHost and writes one reply line carrying ok with either
 * value or error. Every pending read and every pending host callback holds a copy of the
 * connection's shared_ptr, so the socket lives until the peer closes and the last answer is
 * written. The next line is read as soon as one is handled, so eval and snapshot replies can come
 * after the replies to later requests.
 */
#include "shell/gtk/test_door.hpp"

#ifdef LUMOTH_TEST_DOOR

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace lumoth::gtk {
namespace {

// `in` wraps the socket's input stream and is owned here. `out` is the socket's own stream, and
// the deleter unrefs only `in` and `socket`.
struct Connection {
  GSocketConnection *socket;
  GDataInputStream *in;
  GOutputStream *out;
  TestDoorHost *host;
};

void read_next(std::shared_ptr<Connection> c);

void answer(const std::shared_ptr<Connection> &c, const Expected<Json> &result) {
  Json reply =
      result ? Json{{"ok", true}, {"value", *result}} : Json{{"ok", false}, {"error", result.error()}};
  // Replies look like {"ok":true,"value":…} or {"ok":false,"error":"…"}, followed by a newline.
  // The replace handler turns bad UTF-8 into replacement characters instead of throwing.
  std::string line = reply.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  g_output_stream_write_all(c->out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

// A text member of the request; absent reads as empty. Any other type is
// refused here, before nlohmann's value() would throw out of the GLib callback.
Expected<std::string> text(const Json &request, const char *name) {
  const auto member = request.find(name);
  if (member == request.end()) return std::string();
  if (!member->is_string()) return fail(std::string(name) + " must be a string");
  return member->get<std::string>();
}

void handle(const std::shared_ptr<Connection> &c, const std::string &line) {
  // With exceptions off, text that is not JSON parses to a discarded value, which is not an
  // object.
  Json request = Json::parse(line, nullptr, false);
  // For example, `[1]` or `{"id":"x"}` is answered with bad request.
  if (!request.is_object() || !request.contains("op")) return answer(c, fail("bad request"));
  Expected<std::string> op = text(request, "op");
  if (!op) return answer(c, fail(op.error()));
  if (*op == "windows") return answer(c, c->host->describe_windows());
  if (*op == "menus") return answer(c, c->host->describe_menus());
  if (*op == "links") return answer(c, c->host->opened_links());
  if (*op == "menu") {
    Expected<std::string> id = text(request, "id");
    if (!id) return answer(c, fail(id.error()));
    c->host->choose_menu(*id);
    return answer(c, Json(nullptr));
  }
  if (*op == "eval" || *op == "snapshot") {
    Expected<std::string> label = text(request, "label");
    // eval takes its argument from `js` and snapshot from `png`; an absent member passes on as an
    // empty string.
    Expected<std::string> argument = text(request, *op == "eval" ? "js" : "png");
    if (!label) return answer(c, fail(label.error()));
    if (!argument) return answer(c, fail(argument.error()));
    // The lambda keeps a copy of the connection, so an answer that comes later still has its
    // streams.
    auto done = [c](Expected<Json> result) { answer(c, result); };
    if (*op == "eval") return c->host->evaluate(*label, *argument, done);
    return c->host->snapshot(*label, *argument, done);
  }
  answer(c, fail("unknown op " + *op));
}

void on_line(GObject *source, GAsyncResult *res, gpointer data) {
  // Takes back the heap copy made by read_next, so it is freed on every return.
  std::unique_ptr<std::shared_ptr<Connection>> holder(static_cast<std::shared_ptr<Connection> *>(data));
  gsize length = 0;
  char *line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), res, &length, nullptr);
  // A null line means end of stream or a read error, and no further read is queued.
  if (!line) return; // closed: the connection goes with the last reference
  handle(*holder, std::string(line, length));
  g_free(line);
  // The next read is queued only after this line has been handled.
  read_next(*holder);
}

void read_next(std::shared_ptr<Connection> c) {
  g_data_input_stream_read_line_async(c->in, G_PRIORITY_DEFAULT, nullptr, on_line,
                                      new std::shared_ptr<Connection>(c));
}

gboolean on_incoming(GSocketService *, GSocketConnection *socket, GObject *, gpointer data) {
  auto *host = static_cast<TestDoorHost *>(data);
  // The service drops its own reference when the handler returns, so this one keeps the socket.
  g_object_ref(socket);
  auto c = std::shared_ptr<Connection>(
      new Connection{socket, g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket))),
                     g_io_stream_get_output_stream(G_IO_STREAM(socket)), host},
      [](Connection *c) {
        g_object_unref(c->in);
        g_object_unref(c->socket);
        delete c;
      });
  read_next(c);
  return TRUE;
}

} // namespace

void open_test_door(TestDoorHost &host) {
  // Without the variable no listener is made at all.
  const char *port = std::getenv("LUMOTH_TEST_DOOR_PORT");
  if (!port || !*port) return;
  GSocketService *service = g_socket_service_new();
  GInetAddress *loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // atoi reads the leading digits, and the cast keeps the low 16 bits, so 65537 becomes 1.
  GSocketAddress *address = g_inet_socket_address_new(loopback, static_cast<guint16>(std::atoi(port)));
  GError *error = nullptr;
  // A failure to bind is only printed; the service still starts.
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, nullptr, &error)) {
    g_printerr("test door: %s\n", error->message);
    g_error_free(error);
  }
  g_object_unref(address);
  g_object_unref(loopback);
  // The host's address is stored in the handler, so the host must outlive the service.
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &host);
  g_socket_service_start(service);
}

} // namespace lumoth::gtk

#endif
