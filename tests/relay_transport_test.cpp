// The transport against a real WebSocket server on 127.0.0.1.
#include <gtest/gtest.h>

#include <thread>

#include "core/relay/in_flight.hpp"
#include "core/relay/opening.hpp"
#include "support/raw_ws_peer.hpp"
#include "support/transport_harness.hpp"
#include "support/ws_test_server.hpp"

namespace lumoth::test {
namespace {

const std::string kChallenge = R"({"type":"auth.challenge"})";
const std::string kAuthVisible =
    R"({"op":"auth","platform":"linux-x86_64","protocol":7,"receive":true,"rid":"auth","version":"0.8.4"})";

using Clock = std::chrono::steady_clock;

std::string error_of(const Expected<Json> &outcome) { return outcome.ok() ? "(success)" : outcome.error(); }

// How many transport.closed events the shell has seen.
std::size_t closed_events(const GateShell &shell) {
  std::size_t count = 0;
  for (const Json &wire : shell.wires())
    count += type_of(wire) == "transport.closed";
  return count;
}

// Opens a connection to `server` through the whole opening exchange and
// answers the server's side of it.
std::shared_ptr<TestPeer> open_connection(TransportHarness &harness, TestRelayServer &server,
                                          bool hidden = false) {
  harness.set_server(server.base_address(), hidden);
  auto reply = harness.open_async();
  auto peer = server.accept();
  if (!peer) return nullptr;
  peer->send_text(kChallenge);
  auto auth = peer->next();
  EXPECT_TRUE(auth && auth->kind == Frame::Kind::Text);
  if (reply.wait_for(5s) != std::future_status::ready) return nullptr;
  auto outcome = reply.get();
  EXPECT_TRUE(outcome.ok()) << error_of(outcome);
  return outcome.ok() ? peer : nullptr;
}

// An attempt toward `listener`: its answer to come, and the server's side of
// the TCP connection, nothing read from it yet.
struct RawOpening {
  std::future<Expected<Json>> reply;
  std::unique_ptr<RawPeer> peer;
};

RawOpening begin_raw_opening(TransportHarness &harness, RawListener &listener) {
  harness.set_server(listener.base_address());
  auto reply = harness.open_async();
  return {std::move(reply), listener.accept()};
}

// Opens a connection to `listener` through the whole opening exchange, the
// test writing the server's side byte by byte.
std::unique_ptr<RawPeer> open_raw_connection(TransportHarness &harness, RawListener &listener) {
  auto [reply, peer] = begin_raw_opening(harness, listener);
  if (!peer || !peer->handshake() || !peer->send_text(kChallenge)) return nullptr;
  auto auth = peer->next_frame();
  EXPECT_TRUE(auth && auth->opcode == 1 && auth->fin);
  EXPECT_EQ(auth ? auth->payload : "", kAuthVisible);
  if (reply.wait_for(5s) != std::future_status::ready) return nullptr;
  auto outcome = reply.get();
  EXPECT_TRUE(outcome.ok()) << error_of(outcome);
  return outcome.ok() ? std::move(peer) : nullptr;
}

// Limits that never end a connection during a test: whatever ends it is
// what the test is about.
TransportOptions patient_options() {
  TransportOptions options = quick_options();
  options.ping_after_idle = 1h;
  options.pong_limit = 1h;
  options.close_limit = 1h;
  return options;
}

// Makes the server stop reading once it has read one last text.
bool stop_server_reading(TransportHarness &harness, TestPeer &peer) {
  peer.stop_reading();
  return harness.send(Json{{"last", "read"}}).ok() && peer.next().has_value();
}

class Transport : public testing::Test {
protected:
  std::shared_ptr<TestPeer> connect(TestRelayServer &server, bool hidden = false) {
    return open_connection(harness, server, hidden);
  }

  TransportHarness harness;
};

// --- opening ------------------------------------------------------------------

TEST_F(Transport, OpensWithAPlainHandshakeAndTheAuthMessage) {
  TestRelayServer server;
  harness.set_server(server.base_address());
  auto reply = harness.open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->request().target(), "/ws");
  EXPECT_EQ(peer->request()[boost::beast::http::field::host], "127.0.0.1:" + std::to_string(server.port()));
  for (auto field :
       {boost::beast::http::field::user_agent, boost::beast::http::field::sec_websocket_protocol,
        boost::beast::http::field::sec_websocket_extensions, boost::beast::http::field::origin}) {
    EXPECT_EQ(peer->request().count(field), 0u) << field;
  }
  ASSERT_TRUE(peer->send_text(kChallenge));
  auto auth = peer->next();
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->kind, Frame::Kind::Text);
  EXPECT_EQ(auth->payload, kAuthVisible);
  auto outcome = reply.get();
  ASSERT_TRUE(outcome.ok()) << error_of(outcome);
  EXPECT_TRUE(outcome->is_null());
  EXPECT_TRUE(harness.link.has_outbox());
  EXPECT_EQ(harness.link.generation(), 1u);
}

TEST_F(Transport, TellsTheServerThatAHiddenPetReceivesNothing) {
  TestRelayServer server;
  harness.set_server(server.base_address(), true);
  auto reply = harness.open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  peer->send_text(kChallenge);
  auto auth = peer->next();
  ASSERT_TRUE(auth);
  EXPECT_EQ(
      auth->payload,
      R"({"op":"auth","platform":"linux-x86_64","protocol":7,"receive":false,"rid":"auth","version":"0.8.4"})");
  EXPECT_TRUE(reply.get().ok());
}

struct GreetingCase {
  std::string name;
  std::function<void(TestPeer &)> greet;
  std::string error; // empty: accepted
  friend void PrintTo(const GreetingCase &c, std::ostream *os) { *os << c.name; }
};

class GreetingKinds : public Transport, public testing::WithParamInterface<GreetingCase> {};

TEST_P(GreetingKinds, DecideTheOpening) {
  TestRelayServer server;
  harness.set_server(server.base_address());
  auto reply = harness.open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  GetParam().greet(*peer);
  ASSERT_EQ(reply.wait_for(5s), std::future_status::ready);
  auto outcome = reply.get();
  if (GetParam().error.empty()) {
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    auto auth = peer->next();
    while (auth && auth->kind == Frame::Kind::Pong)
      auth = peer->next(); // a ping greeting is answered too
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->kind, Frame::Kind::Text);
    EXPECT_EQ(auth->payload, kAuthVisible);
    EXPECT_TRUE(harness.link.has_outbox());
  } else {
    EXPECT_EQ(error_of(outcome), GetParam().error);
    EXPECT_FALSE(harness.link.has_outbox());
    EXPECT_TRUE(peer->wait_ended()); // the attempt dropped the connection
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GreetingKinds,
    testing::Values(
        GreetingCase{"TextWithMoreMembers",
                     [](TestPeer &p) { p.send_text(R"({"nonce":"abc","type":"auth.challenge","v":2})"); },
                     ""},
        GreetingCase{"TextWithoutType", [](TestPeer &p) { p.send_text(R"({"nonce":"abc"})"); },
                     "UPDATE_REQUIRED"},
        GreetingCase{"TypeIsNumber", [](TestPeer &p) { p.send_text(R"({"type":1})"); }, "UPDATE_REQUIRED"},
        GreetingCase{"OtherType", [](TestPeer &p) { p.send_text(R"({"type":"hello"})"); }, "UPDATE_REQUIRED"},
        GreetingCase{"NotJson", [](TestPeer &p) { p.send_text("auth.challenge"); }, "UPDATE_REQUIRED"},
        GreetingCase{"Binary", [](TestPeer &p) { p.send_binary(kChallenge); }, ""},
        GreetingCase{"BinaryNotUtf8", [](TestPeer &p) { p.send_binary("\xff\xfe"); }, "UPDATE_REQUIRED"},
        GreetingCase{"PingPayload", [](TestPeer &p) { p.send_ping(kChallenge); }, ""},
        GreetingCase{"PongPayload", [](TestPeer &p) { p.send_pong(kChallenge); }, ""},
        GreetingCase{"EmptyPing", [](TestPeer &p) { p.send_ping(""); }, "UPDATE_REQUIRED"},
        // A close frame is no greeting, whatever its reason says: the
        // connection ended before the greeting.
        GreetingCase{"CloseWithGreetingAsReason", [](TestPeer &p) { p.close(1000, kChallenge); },
                     "NETWORK_ERROR"},
        GreetingCase{"CloseWithOtherReason", [](TestPeer &p) { p.close(1001, "going away"); },
                     "NETWORK_ERROR"},
        GreetingCase{"CloseWithoutReason", [](TestPeer &p) { p.close(-1); }, "NETWORK_ERROR"},
        GreetingCase{"ConnectionDropped", [](TestPeer &p) { p.drop(); }, "NETWORK_ERROR"},
        GreetingCase{"Silence", [](TestPeer &) {}, "NETWORK_ERROR"}),
    [](const auto &info) { return info.param.name; });

TEST_F(Transport, SilentServerFailsAfterTheGreetingLimit) {
  TestRelayServer server;
  harness.set_server(server.base_address());
  auto reply = harness.open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  auto accepted = Clock::now();
  auto outcome = reply.get();
  auto waited = Clock::now() - accepted;
  EXPECT_EQ(error_of(outcome), "NETWORK_ERROR");
  EXPECT_GE(waited, harness.link.options().greeting_limit - 100ms);
  EXPECT_LT(waited, harness.link.options().greeting_limit + 1500ms);
}

TEST_F(Transport, TextsAfterAPingGreetingReachThePage) {
  TestRelayServer server;
  harness.set_server(server.base_address());
  auto reply = harness.open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  peer->send_ping(kChallenge);
  peer->send_text(R"({"type":"first"})");
  ASSERT_TRUE(reply.get().ok());
  peer->send_text(R"({"type":"second"})");
  ASSERT_TRUE(harness.shell.wait_for_wires(2));
  auto wires = harness.shell.wires();
  EXPECT_EQ(type_of(wires[0]), "first");
  EXPECT_EQ(type_of(wires[1]), "second");
}

TEST_F(Transport, CloseWhileWaitingForTheGreetingEndsTheAttemptAsReplaced) {
  TestRelayServer server;
  harness.set_server(server.base_address());
  auto reply = harness.open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(harness.phases.wait_for(1, RelayPhase::AwaitingGreeting));
  EXPECT_TRUE(harness.close().ok());
  peer->send_text(kChallenge);
  auto auth = peer->next();
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->payload, kAuthVisible);
  EXPECT_EQ(error_of(reply.get()), "连接已更换");
  EXPECT_TRUE(peer->wait_ended());
  EXPECT_FALSE(peer->next(100ms)); // dropped without a close frame
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
  EXPECT_EQ(closed_events(harness.shell), 0u);
}

// The generation changes while the server still owes the handshake's answer:
// the attempt goes without a byte, neither the auth message nor a close frame.
TEST_F(Transport, AnAttemptReplacedDuringTheHandshakeWritesNothing) {
  RawListener listener;
  auto [reply, peer] = begin_raw_opening(harness, listener);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read_request()); // the client now waits for the answer
  ASSERT_TRUE(harness.close().ok());
  ASSERT_TRUE(peer->accept_request());
  peer->send_text(kChallenge); // may find the connection gone already
  EXPECT_EQ(error_of(reply.get()), "连接已更换");
  EXPECT_TRUE(peer->wait_ended());
  EXPECT_EQ(peer->unread(), "");
  EXPECT_FALSE(harness.link.has_outbox());
}

TEST_F(Transport, ConnectThatNeverCompletesTimesOut) {
  for (bool tls : {false, true}) {
    TestRelayServer server({TestRelayServer::Mode::Silent, std::nullopt});
    std::string base = server.base_address();
    if (tls) base.replace(0, 4, "https");
    harness.set_server(base);
    auto started = Clock::now();
    auto outcome = harness.open();
    auto waited = Clock::now() - started;
    EXPECT_EQ(error_of(outcome), "服务连接超时") << base;
    EXPECT_GE(waited, harness.link.options().connect_limit - 100ms);
    EXPECT_LT(waited, harness.link.options().connect_limit + 1500ms);
    EXPECT_EQ(server.tcp_accepted(), 1u);
  }
}

TEST_F(Transport, RefusedConnectionFailsAtOnce) {
  for (std::string scheme : {"http", "https"}) {
    harness.set_server(scheme + "://127.0.0.1:" + std::to_string(closed_port()));
    EXPECT_EQ(error_of(harness.open()), "无法建立安全连接，请检查服务地址") << scheme;
  }
}

// --- the relay task ----------------------------------------------------------------

TEST_F(Transport, CarriesTextsBothWays) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(
      harness.send(Json{{"rid", "r1"}, {"op", "status.set"}, {"body", {{"z", 1}, {"a", "文"}}}}).ok());
  auto sent = peer->next();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->kind, Frame::Kind::Text);
  EXPECT_EQ(sent->payload, R"({"body":{"a":"文","z":1},"op":"status.set","rid":"r1"})");

  peer->send_text(R"({"type":"result","rid":"auth","ok":true})");
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  auto wires = harness.shell.wires();
  EXPECT_EQ(wires[0], (Json{{"type", "result"}, {"rid", "auth"}, {"ok", true}}));
}

TEST_F(Transport, HandsTheServersTextToThePageUnchanged) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  const std::string text = R"({"type":"chat", "z":1.50,"a":"\u6587\/", "type":"result"})";
  peer->send_text(text);
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  auto events = harness.shell.emitted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text, text);
  EXPECT_EQ(type_of(events[0].payload), "result"); // the last of a repeated key, as a page reads it
}

TEST_F(Transport, RefusesOutgoingTextsOverTheLimit) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  std::string at_limit = json_string_of_size(262'144);
  ASSERT_TRUE(harness.send(Json::parse(at_limit)).ok());
  EXPECT_EQ(error_of(harness.send(Json::parse(json_string_of_size(262'145)))), "消息太长");
  auto sent = peer->next();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload, at_limit);
  EXPECT_FALSE(peer->next(200ms)); // nothing of the refused one
}

TEST_F(Transport, The65thSendFailsWhileTheTaskIsStalled) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  harness.shell.hold();
  peer->send_text(R"({"type":"stall"})");
  ASSERT_TRUE(harness.shell.wait_until_blocked());
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(harness.send(Json{{"n", i}}).ok()) << i;
  EXPECT_EQ(error_of(harness.send(Json{{"n", 64}})), "发送队列已满或已断开");
  harness.shell.release();
  for (int i = 0; i < 64; ++i) {
    auto sent = peer->next();
    ASSERT_TRUE(sent) << i;
    EXPECT_EQ(sent->payload, Json({{"n", i}}).dump());
  }
  EXPECT_FALSE(peer->next(200ms));
}

TEST_F(Transport, ForwardsATextOfExactlyTheLimitAndEndsOnALongerOne) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  std::string at_limit = json_string_of_size(4'194'304);
  ASSERT_TRUE(peer->send_text(at_limit));
  ASSERT_TRUE(harness.shell.wait_for_wires(1, 10s));
  EXPECT_EQ(harness.shell.wires()[0], Json::parse(at_limit));
  EXPECT_TRUE(harness.send(Json{{"still", "open"}}).ok());
  auto sent = peer->next();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload, R"({"still":"open"})");

  ASSERT_TRUE(peer->send_text(json_string_of_size(4'194'305)));
  ASSERT_TRUE(harness.shell.wait_for_wires(2, 10s));
  auto wires = harness.shell.wires();
  EXPECT_EQ(type_of(wires[1]), "transport.closed");
  auto close = peer->next();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->kind, Frame::Kind::Close);
  EXPECT_EQ(close->close_code, -1); // no status code
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
  ASSERT_TRUE(harness.phases.wait_for(1, RelayPhase::Finished));
  EXPECT_EQ(closed_events(harness.shell), 1u);
}

// A header that declares more than the limit and then nothing: the text is
// refused from its header, after the texts that came before it.
struct DeclaredCase {
  const char *name;
  std::vector<std::string> before; // whole texts ahead of it
  std::string bytes;               // then these, and silence
  friend void PrintTo(const DeclaredCase &c, std::ostream *os) { *os << c.name; }
};

class DeclaredOversize : public testing::TestWithParam<DeclaredCase> {};

TEST_P(DeclaredOversize, EndsTheConnectionWithoutWaitingForTheBytes) {
  const DeclaredCase &c = GetParam();
  TransportHarness harness(patient_options());
  RawListener listener;
  auto peer = open_raw_connection(harness, listener);
  ASSERT_TRUE(peer);
  std::string bytes;
  for (const std::string &text : c.before)
    bytes += server_frame(1, text);
  ASSERT_TRUE(peer->write(bytes + c.bytes));
  ASSERT_TRUE(harness.shell.wait_for_wires(c.before.size() + 1));
  auto wires = harness.shell.wires();
  ASSERT_EQ(wires.size(), c.before.size() + 1);
  for (std::size_t i = 0; i < c.before.size(); ++i)
    EXPECT_EQ(wires[i], Json::parse(c.before[i]));
  EXPECT_EQ(wires.back(), Json({{"type", "transport.closed"}}));
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
  auto close = peer->next_frame();
  while (close && close->opcode == 10)
    close = peer->next_frame(); // the answer to a ping inside
  ASSERT_TRUE(close);
  EXPECT_EQ(close->opcode, 8);
  EXPECT_EQ(close->payload, ""); // as for a longer text that came whole
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeclaredOversize,
    testing::Values(
        DeclaredCase{"TwoToThe62", {}, frame_header(1, 1ull << 62)},
        DeclaredCase{"OneByteOverTheLimit", {}, frame_header(1, 4'194'305)},
        DeclaredCase{"AfterTexts", {R"({"type":"a"})", R"({"type":"b"})"}, frame_header(1, 1ull << 62)},
        DeclaredCase{"AfterAPingInside",
                     {R"({"type":"a"})"},
                     frame_header(1, 3, false) + "[1," + server_frame(9, "p") + frame_header(0, 1ull << 62)},
        // The first piece, whole, stays below; the next one's header passes the limit.
        DeclaredCase{
            "InPieces", {}, server_frame(1, std::string(4'194'300, 'a'), false) + frame_header(0, 5)}),
    [](const auto &info) { return std::string(info.param.name); });

// The first message itself declares more than the limit: the opening fails
// at once, whether the header came with the handshake's answer or after it.
class OversizeGreeting : public Transport, public testing::WithParamInterface<bool> {};

TEST_P(OversizeGreeting, FailsTheOpeningAtOnce) {
  const bool with_answer = GetParam();
  RawListener listener;
  auto [reply, peer] = begin_raw_opening(harness, listener);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read_request());
  const std::string header = frame_header(1, 1ull << 62);
  if (with_answer) {
    ASSERT_TRUE(peer->write(peer->accepting_answer() + header));
  } else {
    ASSERT_TRUE(peer->accept_request());
    ASSERT_TRUE(peer->write(header));
  }
  // At the greeting limit it would be "NETWORK_ERROR".
  EXPECT_EQ(error_of(reply.get()), "UPDATE_REQUIRED");
  EXPECT_TRUE(peer->wait_ended());
}

INSTANTIATE_TEST_SUITE_P(Table, OversizeGreeting, testing::Bool(),
                         [](const auto &info) { return info.param ? "WithTheAnswer" : "AfterTheAnswer"; });

// The handshake's answer, the greeting and a text header that declares more
// than the limit, written in the pieces that the cuts make. However the reads
// bring them, the opening succeeds and that text ends the connection at once,
// as one that came long after the opening would.
enum class Part { Answer, Greeting, Header };

struct Cut {
  Part part;
  std::size_t at; // bytes into that part
};

struct FirstReadCase {
  const char *name;
  std::string greeting; // its frame
  std::uint64_t declared;
  std::vector<Cut> cuts;
  friend void PrintTo(const FirstReadCase &c, std::ostream *os) { *os << c.name; }
};

class OversizeWithTheOpening : public testing::TestWithParam<FirstReadCase> {};

// The client's next frame that is not a pong.
std::optional<WireFrame> next_but_pongs(RawPeer &peer) {
  auto frame = peer.next_frame();
  while (frame && frame->opcode == 10)
    frame = peer.next_frame();
  return frame;
}

TEST_P(OversizeWithTheOpening, EndsTheConnectionAtOnceAfterTheOpening) {
  const FirstReadCase &c = GetParam();
  // Neither a ping nor the wait for a close reply ends it during the test.
  TransportHarness harness(patient_options());
  RawListener listener;
  auto [reply, peer] = begin_raw_opening(harness, listener);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read_request());
  const std::string parts[] = {peer->accepting_answer(), c.greeting, frame_header(1, c.declared)};
  auto offset = [&](Cut cut) {
    std::size_t from = 0;
    for (int i = 0; i < static_cast<int>(cut.part); ++i)
      from += parts[i].size();
    return from + cut.at;
  };
  const std::string bytes = parts[0] + parts[1] + parts[2];
  const std::size_t answer_end = parts[0].size();
  const std::size_t greeting_end = answer_end + parts[1].size();

  // After each piece, what it completed is awaited, so that a cut at a
  // boundary is one between reads.
  std::size_t written = 0;
  bool auth_seen = false;
  auto expect_auth = [&] {
    auto auth = next_but_pongs(*peer);
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->opcode, 1);
    EXPECT_EQ(auth->payload, kAuthVisible);
    auth_seen = true;
  };
  std::vector<std::size_t> ends;
  for (Cut cut : c.cuts)
    ends.push_back(offset(cut));
  ends.push_back(bytes.size());
  for (std::size_t end : ends) {
    ASSERT_TRUE(peer->write(std::string_view(bytes).substr(written, end - written)));
    written = end;
    if (written >= answer_end) {
      ASSERT_TRUE(harness.phases.wait_for(1, RelayPhase::AwaitingGreeting));
    }
    if (written >= greeting_end && !auth_seen) {
      ASSERT_NO_FATAL_FAILURE(expect_auth());
    }
  }

  ASSERT_EQ(reply.wait_for(5s), std::future_status::ready);
  auto outcome = reply.get();
  ASSERT_TRUE(outcome.ok()) << error_of(outcome);
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  EXPECT_EQ(harness.shell.wires(), std::vector<Json>{Json({{"type", "transport.closed"}})});
  EXPECT_FALSE(harness.link.has_outbox());
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
  // The oversize close, not a keep-alive's ping first.
  auto close = next_but_pongs(*peer);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->opcode, 8);
  EXPECT_EQ(close->payload, ""); // no status code, as for any oversized text
}

const std::string kGreetingText = server_frame(1, kChallenge);
constexpr std::uint64_t kHuge = 1ull << 62;

INSTANTIATE_TEST_SUITE_P(
    Table, OversizeWithTheOpening,
    testing::Values(
        FirstReadCase{"OneWrite", kGreetingText, kHuge, {}},
        FirstReadCase{"OneWriteOneByteOver", kGreetingText, kInboundLimit + 1, {}},
        FirstReadCase{"OneWritePingGreeting", server_frame(9, kChallenge), kHuge, {}},
        FirstReadCase{"AnswerApart", kGreetingText, kHuge, {{Part::Greeting, 0}}},
        FirstReadCase{"HeaderApart", kGreetingText, kHuge, {{Part::Header, 0}}},
        FirstReadCase{"EachApart", kGreetingText, kHuge, {{Part::Greeting, 0}, {Part::Header, 0}}},
        FirstReadCase{"InsideTheAnswer", kGreetingText, kHuge, {{Part::Answer, 20}}},
        FirstReadCase{
            "InsideTheAnswerAndTheGreeting", kGreetingText, kHuge, {{Part::Answer, 20}, {Part::Greeting, 1}}},
        FirstReadCase{"InsideTheGreeting", kGreetingText, kHuge, {{Part::Greeting, 5}}},
        FirstReadCase{"InsideTheHeader", kGreetingText, kHuge, {{Part::Header, 1}}},
        FirstReadCase{"InsideTheLengthOfTheHeader", kGreetingText, kHuge, {{Part::Header, 5}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transport, DropsTextsThatAreNotJsonAndIgnoresBinaryFrames) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  peer->send_text("not json {");
  peer->send_binary(R"({"type":"binary"})");
  peer->send_pong("p");
  peer->send_text(R"({"type":"after"})");
  // Texts are handled in order: once "after" is in, those before it are done.
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  auto wires = harness.shell.wires();
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(type_of(wires[0]), "after");
  EXPECT_TRUE(harness.link.has_outbox());
}

TEST_F(Transport, IgnoresBinaryMessagesOfAnySize) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->send_binary(std::string(5 * 1024 * 1024, 'b')));
  peer->send_text(R"({"type":"after"})");
  ASSERT_TRUE(harness.shell.wait_for_wires(1, 10s)); // in order: the binary one is done
  auto wires = harness.shell.wires();
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(type_of(wires[0]), "after");
  EXPECT_TRUE(harness.link.has_outbox());
}

TEST_F(Transport, DropsTextsNestedTooDeeplyToHandSafely) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  peer->send_text(std::string(2'000'000, '[') + std::string(2'000'000, ']'));
  std::string deepest_kept = std::string(127, '[') + R"({"type":"deep"})" + std::string(127, ']');
  peer->send_text(deepest_kept);
  ASSERT_TRUE(harness.shell.wait_for_wires(1)); // in order: the deeper one is done
  auto wires = harness.shell.wires();
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0], Json::parse(deepest_kept));
  EXPECT_TRUE(harness.link.has_outbox());
}

TEST_F(Transport, AnswersAPingWithTheSamePayload) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  peer->send_ping("ping-42");
  auto pong = peer->next();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->kind, Frame::Kind::Pong);
  EXPECT_EQ(pong->payload, "ping-42");
}

TEST_F(Transport, SocketCloseFlushesTheQueueThenClosesWithoutAnEvent) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  harness.shell.hold();
  peer->send_text(R"({"type":"stall"})");
  ASSERT_TRUE(harness.shell.wait_until_blocked());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(harness.send(Json{{"n", i}}).ok());
  auto before = harness.link.generation();
  ASSERT_TRUE(harness.close().ok());
  EXPECT_EQ(harness.link.generation(), before + 1);
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
  harness.shell.release();
  for (int i = 0; i < 3; ++i) {
    auto sent = peer->next();
    ASSERT_TRUE(sent) << i;
    EXPECT_EQ(sent->payload, Json({{"n", i}}).dump());
  }
  auto close = peer->next();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->kind, Frame::Kind::Close);
  EXPECT_EQ(close->close_code, -1);
  EXPECT_TRUE(peer->wait_ended());
  ASSERT_TRUE(harness.phases.wait_for(1, RelayPhase::Finished));
  EXPECT_EQ(closed_events(harness.shell), 0u);
}

TEST_F(Transport, ServerClosingEmptiesTheOutboxBeforeTransportClosed) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  std::atomic<int> outbox_at_event{-1};
  harness.shell.on_emit([&](const std::string &, const Json &payload) {
    if (type_of(payload) == "transport.closed") outbox_at_event = harness.link.has_outbox();
  });
  peer->close(1000, "bye");
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  EXPECT_EQ(harness.shell.wires()[0], Json({{"type", "transport.closed"}}));
  EXPECT_EQ(outbox_at_event.load(), 0);
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
}

// The program decides to end (here: an oversized text) while the server
// never answers the close frame: sends are refused and the page learns of
// the end while the client still waits for the close reply.
TEST(TransportEnding, AnEndingConnectionIsReportedWithoutWaitingForTheCloseReply) {
  TransportHarness harness(patient_options());
  RawListener listener;
  auto peer = open_raw_connection(harness, listener);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->send_text(json_string_of_size(4'194'305)));
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  EXPECT_EQ(harness.shell.wires()[0], Json({{"type", "transport.closed"}}));
  EXPECT_EQ(error_of(harness.send(Json{{"after", "end"}})), "连接已断开");
  EXPECT_FALSE(harness.link.has_outbox());
  // The close frame is out and unanswered, and the client holds the socket.
  auto close = peer->next_frame();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->opcode, 8);
  EXPECT_EQ(close->payload, ""); // no status code
  EXPECT_FALSE(peer->ended_now());
  EXPECT_FALSE(harness.phases.wait_for(1, RelayPhase::Finished, 0ms));
  // Once the server lets the connection go, it ends without a second report.
  peer.reset();
  ASSERT_TRUE(harness.phases.wait_for(1, RelayPhase::Finished));
  EXPECT_EQ(closed_events(harness.shell), 1u);
}

// The server closes (1001) and then reads nothing more while it keeps TCP
// open: the close frame is the end, reported at once; the client's reply
// stands, and the client keeps the socket for the close reply's wait.
TEST(TransportEnding, AServerCloseFrameEndsTheConnectionAtOnce) {
  TransportHarness harness(patient_options());
  RawListener listener;
  auto peer = open_raw_connection(harness, listener);
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->write(close_frame(1001, "going away")));
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  EXPECT_EQ(harness.shell.wires()[0], Json({{"type", "transport.closed"}}));
  EXPECT_FALSE(harness.link.has_outbox());
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
  auto reply = peer->next_frame();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->opcode, 8);
  EXPECT_EQ(reply->payload.substr(0, 2), "\x03\xe9"); // 1001 again
  EXPECT_FALSE(peer->ended_now());
}

// The same close frame while the client's writes are stuck behind a server
// that reads nothing: the reply cannot go out, so the socket goes at the
// close limit.
TEST(TransportEnding, AServerCloseFrameBehindAStuckWriteEndsAtTheCloseLimit) {
  TransportOptions options = patient_options();
  options.close_limit = quick_options().close_limit;
  TransportHarness harness(options);
  RawListener listener(4096);
  auto peer = open_raw_connection(harness, listener);
  ASSERT_TRUE(peer);
  const Json big = Json::parse(json_string_of_size(200'000));
  bool full = false;
  for (int i = 0; i < 2000 && !full; ++i)
    full = error_of(harness.send(big)) == "发送队列已满或已断开";
  ASSERT_TRUE(full); // the task is stuck in a write
  ASSERT_TRUE(peer->write(close_frame(1001)));
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  EXPECT_EQ(harness.shell.wires()[0], Json({{"type", "transport.closed"}}));
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
  EXPECT_TRUE(peer->wait_ended(harness.link.options().close_limit * 5));
  EXPECT_EQ(closed_events(harness.shell), 1u);
}

// Each text goes out as one final text frame, whatever its size, for a
// relay that reads frame by frame.
TEST(TransportFrames, EachTextGoesOutAsOneFrame) {
  TransportHarness harness;
  RawListener listener;
  auto peer = open_raw_connection(harness, listener); // checks the auth message's frame too
  ASSERT_TRUE(peer);
  for (std::size_t size : {2u, 4'096u, 4'097u, 100'000u, 262'144u}) {
    const std::string text = json_string_of_size(size);
    ASSERT_TRUE(harness.send(Json::parse(text)).ok()) << size;
    auto frame = peer->next_frame();
    ASSERT_TRUE(frame) << size;
    EXPECT_TRUE(frame->fin) << size;
    EXPECT_EQ(frame->opcode, 1) << size;
    EXPECT_EQ(frame->payload, text) << size;
  }
}

TEST_F(Transport, ServerDroppingTheConnectionGivesTransportClosed) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  peer->drop();
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  EXPECT_EQ(type_of(harness.shell.wires()[0]), "transport.closed");
  EXPECT_FALSE(harness.link.has_outbox());
}

TEST_F(Transport, ANewerOpenReplacesTheCurrentConnection) {
  TestRelayServer first_server;
  TestRelayServer second_server;
  auto first = connect(first_server);
  ASSERT_TRUE(first);
  auto second = connect(second_server);
  ASSERT_TRUE(second);
  auto close = first->next();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->kind, Frame::Kind::Close);
  EXPECT_TRUE(first->wait_ended());

  ASSERT_TRUE(harness.send(Json{{"to", "second"}}).ok());
  auto sent = second->next();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload, R"({"to":"second"})");
  ASSERT_TRUE(harness.phases.wait_for(1, RelayPhase::Finished)); // the first one's end is behind us
  second->send_text(R"({"type":"from.second"})");
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  auto wires = harness.shell.wires();
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(type_of(wires[0]), "from.second");
}

TEST_F(Transport, SocketCloseWithoutAConnectionOnlyMovesTheGeneration) {
  EXPECT_TRUE(harness.close().ok());
  EXPECT_TRUE(harness.close()->is_null());
  EXPECT_EQ(harness.link.generation(), 2u);
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
}

// --- backpressure toward the page ----------------------------------------------

struct FloodCase {
  const char *name;
  std::size_t pad;                  // bytes of padding in each text
  std::size_t texts;                // sent by the server at once
  std::size_t emitted_before_pause; // while the page side takes nothing
  friend void PrintTo(const FloodCase &c, std::ostream *os) { *os << c.name; }
};

class Flood : public Transport, public testing::WithParamInterface<FloodCase> {};

TEST_P(Flood, ReadingPausesWhileThePageSideIsBehindAndNothingIsLost) {
  const FloodCase &c = GetParam();
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  std::thread flood([&] {
    for (std::size_t n = 0; n < c.texts; ++n)
      peer->send_text(Json{{"n", n}, {"pad", std::string(c.pad, 'a')}}.dump());
  });
  // Nothing is delivered yet (the main thread's tasks wait): the task stops
  // reading at the limit and leaves the rest to TCP.
  ASSERT_TRUE(harness.phases.wait_until_reading_paused());
  EXPECT_EQ(harness.shell.wires().size(), c.emitted_before_pause);
  // As the page side takes them, reading resumes until every text is in.
  auto deadline = Clock::now() + 30s;
  while (harness.shell.wires().size() < c.texts && Clock::now() < deadline) {
    if (harness.shell.run_posted() == 0) std::this_thread::sleep_for(5ms);
  }
  flood.join();
  auto wires = harness.shell.wires();
  ASSERT_EQ(wires.size(), c.texts);
  for (std::size_t n = 0; n < c.texts; ++n)
    ASSERT_EQ(wires[n]["n"], n); // in order, none dropped
  EXPECT_TRUE(harness.link.has_outbox());
}

INSTANTIATE_TEST_SUITE_P(Table, Flood,
                         testing::Values(FloodCase{"ManySmallTexts", 10, kInFlightTexts + 300,
                                                   kInFlightTexts},
                                         // 4 of them stay below the byte limit, the 5th reaches it.
                                         FloodCase{"FewLargeTexts", 4'000'000, 8, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- keeping alive -------------------------------------------------------------

TransportOptions keep_alive_options() {
  TransportOptions options = quick_options();
  options.ping_after_idle = 300ms;
  options.pong_limit = 600ms;
  return options;
}

class KeepAlive : public testing::Test {
protected:
  TransportHarness harness{keep_alive_options()};
  TestRelayServer server;
  std::shared_ptr<TestPeer> peer = open_connection(harness, server);
};

TEST_F(KeepAlive, PingsAnIdleConnectionAndKeepsItWhileThePongsCome) {
  ASSERT_TRUE(peer);
  // The server answers each ping (Beast does so while it reads).
  for (int i = 0; i < 4; ++i) {
    auto frame = peer->next(2s);
    ASSERT_TRUE(frame) << i;
    EXPECT_EQ(frame->kind, Frame::Kind::Ping) << i;
  }
  EXPECT_EQ(closed_events(harness.shell), 0u);
  EXPECT_TRUE(harness.send(Json{{"still", "open"}}).ok());
}

TEST_F(KeepAlive, EndsAConnectionWhoseServerStopsAnswering) {
  ASSERT_TRUE(peer);
  ASSERT_TRUE(stop_server_reading(harness, *peer));
  auto stopped = Clock::now();
  ASSERT_TRUE(harness.shell.wait_for_wires(1, 5s));
  EXPECT_GE(Clock::now() - stopped, harness.link.options().pong_limit);
  EXPECT_EQ(harness.shell.wires()[0], Json({{"type", "transport.closed"}}));
  EXPECT_EQ(error_of(harness.send(Json::object())), "连接已断开");
}

// The server keeps talking but no longer reads: the connection is never
// idle, but the queue fills, and the ping behind it gets no pong.
TEST_F(KeepAlive, EndsAConnectionWhoseQueueStaysFull) {
  ASSERT_TRUE(peer);
  ASSERT_TRUE(stop_server_reading(harness, *peer));
  std::atomic<bool> talking{true};
  std::atomic<bool> talk_refused{false};
  std::thread talker([&] {
    while (talking) {
      if (!peer->send_text(R"({"type":"presence"})")) talk_refused = true;
      std::this_thread::sleep_for(50ms);
    }
  });
  const Json big = Json::parse(json_string_of_size(200'000));
  bool full = false;
  for (int i = 0; i < 2000 && !full; ++i)
    full = error_of(harness.send(big)) == "发送队列已满或已断开";
  EXPECT_TRUE(full);
  auto deadline = Clock::now() + 10s;
  while (closed_events(harness.shell) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(closed_events(harness.shell), 1u);
  EXPECT_FALSE(harness.link.has_outbox());
  // The close frame cannot pass the stuck write: the socket still goes once
  // the wait for the close reply is over, so the server's writes now fail.
  deadline = Clock::now() + harness.link.options().close_limit + 3s;
  while (!talk_refused && Clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  talking = false;
  talker.join();
  EXPECT_TRUE(talk_refused);
}

// --- window rules ----------------------------------------------------------------

class SocketWindowRule : public Transport, public testing::WithParamInterface<std::string> {};

TEST_P(SocketWindowRule, RefusesEveryWindowButTheManagerAndChangesNothing) {
  TestRelayServer server;
  auto peer = connect(server);
  ASSERT_TRUE(peer);
  auto generation = harness.link.generation();
  const std::string &label = GetParam();
  EXPECT_EQ(error_of(harness.open(label)), "此窗口无权限");
  EXPECT_EQ(error_of(harness.send(Json{{"from", label}}, label)), "此窗口无权限");
  EXPECT_EQ(error_of(harness.close(label)), "此窗口无权限");
  EXPECT_EQ(harness.link.generation(), generation);
  EXPECT_TRUE(harness.link.has_outbox());
  EXPECT_FALSE(peer->next(100ms)); // nothing went out

  ASSERT_TRUE(harness.send(Json{{"from", "manager"}}).ok());
  auto sent = peer->next();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload, R"({"from":"manager"})");
}

INSTANTIATE_TEST_SUITE_P(Labels, SocketWindowRule, testing::Values("panel", "pet", "Manager", ""));

// --- TLS --------------------------------------------------------------------------

TransportOptions trusting(const TestPki &pki) {
  TransportOptions options = quick_options();
  options.extra_roots_pem = {pki.ca_pem};
  return options;
}

TEST(TransportTls, RefusesATestCertificateWithTheBuiltInRootsAlone) {
  TestPki pki = make_test_pki("DNS:localhost");
  TestRelayServer server({TestRelayServer::Mode::WebSocket, pki});
  TransportHarness harness;
  harness.set_server(server.base_address("localhost"));
  EXPECT_EQ(error_of(harness.open()), "无法建立安全连接，请检查服务地址");
  EXPECT_FALSE(server.accept(100ms));
}

TEST(TransportTls, AcceptsTheTestCaWhenInjectedAndSendsTheServerName) {
  TestPki pki = make_test_pki("DNS:localhost");
  TestRelayServer server({TestRelayServer::Mode::WebSocket, pki});
  TransportHarness harness(trusting(pki));
  harness.set_server(server.base_address("localhost"));
  auto reply = harness.open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->server_name(), "localhost");
  EXPECT_EQ(peer->request()[boost::beast::http::field::host], "localhost:" + std::to_string(server.port()));
  peer->send_text(kChallenge);
  auto auth = peer->next();
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->payload, kAuthVisible);
  ASSERT_TRUE(reply.get().ok());
  ASSERT_TRUE(harness.send(Json{{"over", "tls"}}).ok());
  auto sent = peer->next();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload, R"({"over":"tls"})");
  peer->send_text(R"({"type":"back"})");
  ASSERT_TRUE(harness.shell.wait_for_wires(1));
  EXPECT_EQ(type_of(harness.shell.wires()[0]), "back");
}

struct HostCase {
  std::string alt_names;
  std::string host;
  bool accepted;
};

class TransportTlsHost : public testing::TestWithParam<HostCase> {};

TEST_P(TransportTlsHost, ChecksTheCertificateAgainstTheHost) {
  const HostCase &c = GetParam();
  TestPki pki = make_test_pki(c.alt_names);
  TestRelayServer server({TestRelayServer::Mode::WebSocket, pki});
  TransportHarness harness(trusting(pki));
  harness.set_server(server.base_address(c.host));
  auto reply = harness.open_async();
  if (c.accepted) {
    auto peer = server.accept();
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->server_name(), c.host == "localhost" ? "localhost" : ""); // no SNI for addresses
    peer->send_text(kChallenge);
    EXPECT_TRUE(reply.get().ok());
  } else {
    EXPECT_EQ(error_of(reply.get()), "无法建立安全连接，请检查服务地址");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TransportTlsHost,
                         testing::Values(HostCase{"DNS:localhost", "localhost", true},
                                         HostCase{"DNS:relay.invalid", "localhost", false},
                                         HostCase{"DNS:*.localhost", "localhost", false},
                                         HostCase{"IP:127.0.0.1", "127.0.0.1", true},
                                         HostCase{"DNS:localhost", "127.0.0.1", false},
                                         HostCase{"DNS:127.0.0.1", "127.0.0.1", false},
                                         HostCase{"IP:127.0.0.2", "127.0.0.1", false}));

// --- the runtime -------------------------------------------------------------------

TEST(AsyncRuntimeStop, EndsCleanlyWithAConnectionOpen) {
  TestRelayServer server;
  auto harness = std::make_unique<TransportHarness>();
  harness->set_server(server.base_address());
  auto reply = harness->open_async();
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  peer->send_text(kChallenge);
  ASSERT_TRUE(reply.get().ok());
  harness->runtime.stop();
  harness->runtime.stop(); // again: nothing
  harness.reset();         // abandons the task and its connection
  EXPECT_TRUE(peer->wait_ended());
}

// The program's own limits: a connect that never completes and a
// server that never greets, both with the program's own options.
TEST(TransportLimits, DefaultsAreTenSecondsToConnectAndFiveToTheGreeting) {
  TestRelayServer silent({TestRelayServer::Mode::Silent, std::nullopt});
  TestRelayServer mute;
  TransportHarness connecting(TransportOptions{});
  TransportHarness greeting(TransportOptions{});
  connecting.set_server(silent.base_address());
  greeting.set_server(mute.base_address());
  auto started = Clock::now();
  auto connect_reply = connecting.open_async();
  auto greeting_reply = greeting.open_async();
  auto peer = mute.accept();
  ASSERT_TRUE(peer);
  auto handshaken = Clock::now();

  EXPECT_EQ(error_of(greeting_reply.get()), "NETWORK_ERROR");
  auto greeting_wait = Clock::now() - handshaken;
  EXPECT_GE(greeting_wait, 4900ms);
  EXPECT_LT(greeting_wait, 6500ms);

  EXPECT_EQ(error_of(connect_reply.get()), "服务连接超时");
  auto connect_wait = Clock::now() - started;
  EXPECT_GE(connect_wait, 9900ms);
  EXPECT_LT(connect_wait, 11500ms);
}

} // namespace
} // namespace lumoth::test
