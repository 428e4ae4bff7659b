#pragma once
// A WebSocket server on 127.0.0.1 for the transport tests, run on its own
// thread with Beast. The test plays the relay server through TestPeer:
// each call waits until the server has done what it was asked.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/test_pki.hpp"

namespace lumoth::test {

using namespace std::chrono_literals;

// A frame the client sent.
struct Frame {
  enum class Kind { Text, Binary, Ping, Pong, Close };
  Kind kind = Kind::Text;
  std::string payload; // a close frame's reason
  int close_code = -1; // close frames: -1 when the frame carried no status code
};

// What the server can send.
struct Outgoing {
  enum class Kind { Text, Binary, Ping, Pong, Close };
  Kind kind = Kind::Text;
  std::string payload; // a close frame's reason
  int close_code = -1; // close: -1 sends no status code
};

class TestPeer {
public:
  virtual ~TestPeer() = default;

  // Each answers whether the server could write it.
  bool send_text(std::string text) { return send({Outgoing::Kind::Text, std::move(text)}); }
  bool send_binary(std::string data) { return send({Outgoing::Kind::Binary, std::move(data)}); }
  bool send_ping(std::string payload) { return send({Outgoing::Kind::Ping, std::move(payload)}); }
  bool send_pong(std::string payload) { return send({Outgoing::Kind::Pong, std::move(payload)}); }
  // Starts the closing handshake (waits only for the close frame to go out).
  bool close(int code = 1000, std::string reason = "") {
    return send({Outgoing::Kind::Close, std::move(reason), code});
  }
  virtual bool send(Outgoing frame) = 0;
  // Drops the TCP connection without a close frame.
  virtual void drop() = 0;
  // Writes every text it reads straight back.
  virtual void echo_texts() = 0;
  // Reads one more frame at most (the read already waiting), then nothing:
  // pings and the client's close go unanswered, and TCP fills up.
  virtual void stop_reading() = 0;

  // The next frame the client sent, in arrival order.
  std::optional<Frame> next(std::chrono::milliseconds timeout = 5s);
  // Whether the client's connection has ended (the server's read failed).
  bool wait_ended(std::chrono::milliseconds timeout = 5s);

  const boost::beast::http::request<boost::beast::http::string_body> &request() const { return request_; }
  const std::string &server_name() const { return server_name_; } // SNI, TLS only

protected:
  void record(Frame frame);
  void record_end();

  boost::beast::http::request<boost::beast::http::string_body> request_;
  std::string server_name_;

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> frames_;
  bool ended_ = false;
};

class TestRelayServer {
public:
  enum class Mode {
    WebSocket, // handshakes, then hands each connection to the test
    Silent,    // accepts TCP and never answers anything
  };
  struct Options {
    Mode mode = Mode::WebSocket;
    std::optional<TestPki> tls; // serves TLS with this certificate
  };

  TestRelayServer();
  explicit TestRelayServer(Options options);
  ~TestRelayServer();

  std::uint16_t port() const;
  // "http://<host>:<port>" (or https with TLS): what the settings store.
  std::string base_address(const std::string &host = "127.0.0.1") const;
  // The next connection that completed the WebSocket handshake.
  std::shared_ptr<TestPeer> accept(std::chrono::milliseconds timeout = 5s);
  // TCP connections accepted so far.
  std::size_t tcp_accepted() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

// A loopback port that nothing listens on.
std::uint16_t closed_port();

} // namespace lumoth::test
