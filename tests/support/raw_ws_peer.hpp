#pragma once
// A relay peer on 127.0.0.1 made of plain sockets, for what a WebSocket
// library would never do: the test writes the server's bytes itself (a frame
// header that promises more than comes, a close frame and then silence) and
// reads the client's frames one by one, as they crossed the wire.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumoth::test {

using namespace std::chrono_literals;

// One frame from the client, its payload unmasked.
struct WireFrame {
  bool fin = false;
  int opcode = 0; // 0 continuation, 1 text, 2 binary, 8 close, 9 ping, 10 pong
  std::string payload;
};

// A server frame's header: unmasked, declaring `length` bytes of payload.
std::string frame_header(int opcode, std::uint64_t length, bool fin = true);
// A server frame's bytes: its header and the payload.
std::string server_frame(int opcode, std::string_view payload, bool fin = true);
// The bytes of a close frame with a status code and a reason.
std::string close_frame(int code, std::string_view reason = "");

class RawPeer {
public:
  explicit RawPeer(int fd);
  ~RawPeer();
  RawPeer(const RawPeer &) = delete;
  RawPeer &operator=(const RawPeer &) = delete;

  // Reads the client's opening request up to its blank line.
  bool read_request(std::chrono::milliseconds timeout = 5s);
  // The bytes of "101 Switching Protocols" for the request read.
  std::string accepting_answer() const;
  // Answers the request read with them.
  bool accept_request() { return write(accepting_answer()); }
  bool handshake() { return read_request() && accept_request(); }

  bool write(std::string_view bytes);
  bool send_text(std::string_view text) { return write(server_frame(1, text)); }

  // The client's next frame, or nothing when none came whole in time.
  std::optional<WireFrame> next_frame(std::chrono::milliseconds timeout = 5s);
  // Waits for the client to end the connection; answers whether it did.
  bool wait_ended(std::chrono::milliseconds timeout = 5s);
  // Reads what is there without waiting; answers whether the client has
  // ended the connection by now.
  bool ended_now();
  // Bytes read and not yet taken as a frame.
  const std::string &unread() const { return in_; }

private:
  // Reads once, waiting until `deadline` at most; false at the deadline or the end.
  bool fill(std::chrono::steady_clock::time_point deadline);

  int fd_;
  std::string in_;
  std::string key_; // Sec-WebSocket-Key of the request
  bool ended_ = false;
};

class RawListener {
public:
  // `receive_buffer`: a small socket receive buffer, so that a client's
  // writes soon stall while the test does not read.
  explicit RawListener(std::optional<int> receive_buffer = std::nullopt);
  ~RawListener();
  RawListener(const RawListener &) = delete;
  RawListener &operator=(const RawListener &) = delete;

  std::string base_address() const; // "http://127.0.0.1:<port>"
  // The next TCP connection, nothing read from it yet.
  std::unique_ptr<RawPeer> accept(std::chrono::milliseconds timeout = 5s);

private:
  int fd_;
  std::uint16_t port_ = 0;
};

} // namespace lumoth::test
