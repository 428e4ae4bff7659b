/*
 * Plays the server side of a WebSocket connection over bare loopback sockets, one byte at a time.
 * RawListener binds a port the system picks and hands each accepted descriptor to a RawPeer, which
 * owns and closes it. Every RawPeer reader buffers bytes in in_ through fill(). read_request takes
 * the header block and the key, next_frame cuts whole frames off the front, and wait_ended drains
 * until the client closes. Once a read sees the end, ended_ stays set and no later read touches
 * the socket. The free functions build unmasked server frames for the test to write.
 */
#include "support/raw_ws_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace lumoth::test {

namespace {

using Clock = std::chrono::steady_clock;

// Gives poll's result: positive when readable, 0 at the deadline. A deadline already past is
// clamped to 0 ms, so the check does not wait.
int wait_readable(int fd, Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
}

std::string lower(std::string text) {
  // Lowercasing keeps every character in its place, so an index found in the copy is also valid in
  // the original.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string accept_key(const std::string &key) {
  // The accept value is the Base64 of the SHA-1 of the key joined with the protocol's fixed GUID.
  // The 20 digest bytes encode to 28 characters, plus the terminator that EVP_EncodeBlock writes.
  std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  EVP_Digest(joined.data(), joined.size(), digest, nullptr, EVP_sha1(), nullptr);
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  int size = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char *>(encoded), size);
}

} // namespace

std::string frame_header(int opcode, std::uint64_t size, bool fin) {
  std::string frame;
  frame += static_cast<char>((fin ? 0x80 : 0) | opcode);
  // A length below 126 fits in the second byte. Lengths 126 to 65535 take marker 126 and two
  // big-endian bytes, so 300 gives 126, 0x01, 0x2C. Larger lengths take marker 127 and eight
  // bytes. The mask bit is never set.
  if (size < 126) {
    frame += static_cast<char>(size);
  } else if (size <= 0xffff) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size & 0xff);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((size >> shift) & 0xff);
  }
  return frame;
}

std::string server_frame(int opcode, std::string_view payload, bool fin) {
  std::string frame = frame_header(opcode, payload.size(), fin);
  frame += payload;
  return frame;
}

std::string close_frame(int code, std::string_view reason) {
  std::string payload;
  // The status code goes first as two big-endian bytes, so 1000 becomes 0x03 0xE8. Opcode 8 makes
  // this a close frame.
  payload += static_cast<char>(code >> 8);
  payload += static_cast<char>(code & 0xff);
  payload += reason;
  return server_frame(8, payload);
}

RawPeer::RawPeer(int fd) : fd_(fd) {}

RawPeer::~RawPeer() { ::close(fd_); }

bool RawPeer::fill(Clock::time_point deadline) {
  if (ended_ || wait_readable(fd_, deadline) <= 0) return false;
  char buffer[65536];
  ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  // recv returning 0 means the client closed the connection in order. An error also counts as an
  // end.
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  in_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool RawPeer::read_request(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::size_t end;
  // Bytes after the blank line stay in in_, so a frame sent right behind the request is kept for
  // next_frame.
  while ((end = in_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill(deadline)) return false;
  }
  std::string request = in_.substr(0, end + 2);
  in_.erase(0, end + 4);
  const std::string name = "sec-websocket-key:";
  std::size_t at = lower(request).find(name);
  if (at == std::string::npos) return false;
  std::size_t from = request.find_first_not_of(' ', at + name.size());
  // The key runs from the first non-space character after the colon to the end of the line.
  key_ = request.substr(from, request.find("\r\n", from) - from);
  return true;
}

std::string RawPeer::accepting_answer() const {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         accept_key(key_) + "\r\n\r\n";
}

bool RawPeer::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE. Partial sends
    // loop until every byte is out.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<WireFrame> RawPeer::next_frame(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Taken again on every pass, since fill() may reallocate in_.
    const auto *b = reinterpret_cast<const unsigned char *>(in_.data());
    std::size_t header = 2;
    if (in_.size() >= 2) {
      std::uint64_t size = b[1] & 0x7f;
      const bool masked = b[1] & 0x80;
      // Example: a masked two-byte client text frame has size field 2 and no extended length, so
      // its header is 2 + 4 = 6 bytes. Eight bytes must be buffered before the frame is cut off.
      std::size_t extended = size == 126 ? 2 : size == 127 ? 8 : 0;
      header += extended + (masked ? 4 : 0);
      if (in_.size() >= header) {
        if (extended) {
          size = 0;
          for (std::size_t i = 0; i < extended; ++i)
            size = size << 8 | b[2 + i];
        }
        if (in_.size() - header >= size) {
          WireFrame frame{(b[0] & 0x80) != 0, b[0] & 0x0f, in_.substr(header, size)};
          if (masked) {
            // The four mask bytes are the last bytes of the header.
            const unsigned char *mask = b + header - 4;
            for (std::size_t i = 0; i < frame.payload.size(); ++i)
              frame.payload[i] = static_cast<char>(frame.payload[i] ^ mask[i % 4]);
          }
          in_.erase(0, header + size);
          return frame;
        }
      }
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

bool RawPeer::wait_ended(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Only the end or the deadline stops this loop. Data that arrives meanwhile piles up in in_.
  while (fill(deadline)) {
  }
  return ended_;
}

bool RawPeer::ended_now() { return wait_ended(0ms); }

RawListener::RawListener(std::optional<int> receive_buffer) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  if (fd_ < 0) throw std::runtime_error("socket");
  // Set on the listening socket before listen, so connections it accepts start with the small
  // buffer.
  if (receive_buffer) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &*receive_buffer, sizeof *receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, so the system picks one, which getsockname reads back below.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    ::close(fd_);
    throw std::runtime_error("listen");
  }
  port_ = ntohs(address.sin_port);
}

RawListener::~RawListener() { ::close(fd_); }

std::string RawListener::base_address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::unique_ptr<RawPeer> RawListener::accept(std::chrono::milliseconds timeout) {
  if (wait_readable(fd_, Clock::now() + timeout) <= 0) return nullptr;
  int fd = ::accept(fd_, nullptr, nullptr);
  if (fd < 0) return nullptr;
  return std::make_unique<RawPeer>(fd);
}

} // namespace lumoth::test
