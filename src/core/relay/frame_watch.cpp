/*
 * Follows the server's side of a client WebSocket connection byte by byte, whatever the read
 * sizes. It first skips the handshake answer up to its blank line, then alternates between
 * gathering a frame header and skipping that frame's payload. take drives this state machine, and
 * on_header decodes each whole header. Data frames' declared lengths are summed per message, and a
 * message is reported once, when its sum passes the limit.
 */
#include "core/relay/frame_watch.hpp"

namespace lumoth {

std::optional<DeclaredOversize> FrameHeaders::take(const unsigned char *bytes, std::size_t size) {
  std::optional<DeclaredOversize> found;
  while (size > 0) {
    switch (state_) {
    case State::Answer: {
      static constexpr char kEnd[] = "\r\n\r\n";
      // A '\r' that breaks a partial match restarts it at 1, so "\r\r\n\r\n" still ends the
      // answer.
      answer_matched_ = *bytes == kEnd[answer_matched_] ? answer_matched_ + 1 : *bytes == '\r' ? 1 : 0;
      ++bytes;
      --size;
      if (answer_matched_ == 4) state_ = State::Header;
      break;
    }
    case State::Header: {
      header_[header_size_++] = *bytes++;
      --size;
      if (header_size_ < 2) break;
      const std::uint8_t length = header_[1] & 0x7f;
      // Example: a second byte of 0xFE means length 126 with the mask bit set, so the header is 2
      // + 2 + 4 = 8 bytes.
      const std::size_t whole = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + (header_[1] & 0x80 ? 4 : 0);
      if (header_size_ < whole) break;
      // Only the first report in one call is kept; later ones in the same bytes are dropped.
      if (auto oversize = on_header(); oversize && !found) found = oversize;
      break;
    }
    case State::Payload: {
      const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, size));
      bytes += skipped;
      size -= skipped;
      payload_left_ -= skipped;
      if (payload_left_ == 0) state_ = State::Header;
      break;
    }
    }
  }
  return found;
}

std::optional<DeclaredOversize> FrameHeaders::on_header() {
  const std::uint8_t opcode = header_[0] & 0x0f;
  std::uint64_t length = header_[1] & 0x7f;
  if (length >= 126) {
    const std::size_t digits = length == 126 ? 2 : 8;
    length = 0;
    for (std::size_t i = 0; i < digits; ++i)
      length = length << 8 | header_[2 + i];
  }
  header_size_ = 0;
  payload_left_ = length;
  state_ = length > 0 ? State::Payload : State::Header;

  if (opcode >= 8) { // control frames
    seen_control_ = true;
    return std::nullopt;
  }
  // Continuation frames (opcode 0) add to the message already counting.
  if (opcode != 0) { // a new message
    ++messages_;
    text_ = opcode == 1;
    declared_ = 0;
    reported_ = false;
  }
  // Saturates at limit_ + 1 so the sum cannot overflow. For example, with limit 100, declared 60
  // and length 50, 50 > 40 gives 101.
  declared_ = length > limit_ - std::min(declared_, limit_) ? limit_ + 1 : declared_ + length;
  if (reported_ || declared_ <= limit_) return std::nullopt;
  reported_ = true;
  return DeclaredOversize{messages_, text_, seen_control_};
}

} // namespace lumoth
