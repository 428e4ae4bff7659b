/*
 * Checks the relay connection's rules without a network. relay_endpoint and split_endpoint turn a
 * server address into a WebSocket endpoint and then its connection parts. auth_message and
 * is_greeting cover the opening exchange, and parse_bounded reads server texts under
 * kJsonDepthLimit. The text queue and RelayLink tests show outgoing texts queued and tied to a
 * connection generation: a sender installed for an old generation is dropped, and a receiver sees
 * Closed once its sender is gone and its texts are taken. The built-in root certificates are
 * parsed and checked with OpenSSL.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/json_depth.hpp"
#include "core/relay/endpoint.hpp"
#include "core/relay/opening.hpp"
#include "core/relay/relay_link.hpp"
#include "core/relay/root_certificates.hpp"
#include "core/relay/text_queue.hpp"

namespace lumoth {
namespace {

// --- endpoint ----------------------------------------------------------------

struct EndpointCase {
  std::string server;
  std::string endpoint;
};

class RelayEndpoint : public testing::TestWithParam<EndpointCase> {};

TEST_P(RelayEndpoint, TurnsTheFirstHttpIntoWsAndAppendsThePath) {
  EXPECT_EQ(relay_endpoint(GetParam().server), GetParam().endpoint);
}

INSTANTIATE_TEST_SUITE_P(Table, RelayEndpoint,
                         testing::Values(EndpointCase{"https://10.0.0.2:8443", "wss://10.0.0.2:8443/ws"},
                                         EndpointCase{"http://10.0.0.2:8443", "ws://10.0.0.2:8443/ws"},
                                         EndpointCase{"https://relay.lumoth.app",
                                                      "wss://relay.lumoth.app/ws"},
                                         EndpointCase{"http://127.0.0.1", "ws://127.0.0.1/ws"},
                                         EndpointCase{"http://[::1]:9000", "ws://[::1]:9000/ws"},
                                         EndpointCase{"https://http.example", "wss://http.example/ws"}));

struct SplitCase {
  std::string endpoint;
  bool valid;
  // Defaults let invalid rows give only the endpoint and false.
  bool tls = false;
  std::string lookup_host = "";
  std::string port = "";
  std::string host_header = "";
};

class EndpointSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(EndpointSplit, GivesHostPortAndHostHeader) {
  const SplitCase &c = GetParam();
  auto parts = split_endpoint(c.endpoint);
  // For invalid rows the test ends here, once no parts were returned.
  ASSERT_EQ(parts.has_value(), c.valid);
  if (!parts) return;
  EXPECT_EQ(parts->tls, c.tls);
  EXPECT_EQ(parts->lookup_host, c.lookup_host);
  EXPECT_EQ(parts->port, c.port);
  EXPECT_EQ(parts->host_header, c.host_header);
  // Every valid row gets the same target.
  EXPECT_EQ(parts->target, "/ws");
}

// Without a port, the scheme gives 443 or 80 and the host header has no port. For bracketed IPv6
// the lookup host drops the brackets while the host header keeps them, e.g. "[::1]:9000".
INSTANTIATE_TEST_SUITE_P(
    Table, EndpointSplit,
    testing::Values(SplitCase{"wss://10.0.0.2:8443/ws", true, true, "10.0.0.2", "8443", "10.0.0.2:8443"},
                    SplitCase{"ws://127.0.0.1:8080/ws", true, false, "127.0.0.1", "8080", "127.0.0.1:8080"},
                    SplitCase{"wss://relay.lumoth.app/ws", true, true, "relay.lumoth.app", "443",
                              "relay.lumoth.app"},
                    SplitCase{"ws://localhost/ws", true, false, "localhost", "80", "localhost"},
                    SplitCase{"ws://[::1]:9000/ws", true, false, "::1", "9000", "[::1]:9000"},
                    SplitCase{"wss://[fd00::5]/ws", true, true, "fd00::5", "443", "[fd00::5]"},
                    SplitCase{"ftp://host/ws", false}, SplitCase{"ws:///ws", false},
                    SplitCase{"ws://host:port/ws", false}, SplitCase{"ws://host:/ws", false},
                    SplitCase{"ws://[::1/ws", false}, SplitCase{"ws://[::1]x/ws", false}));

// --- the opening exchange ------------------------------------------------------

TEST(AuthMessage, IsCompactWithSortedKeys) {
  // Keys in sorted order with no spaces; the argument false gives "receive":true.
  EXPECT_EQ(
      auth_message(false),
      R"({"op":"auth","platform":"linux-x86_64","protocol":7,"receive":true,"rid":"auth","version":"0.8.4"})");
}

// The argument true yields "receive":false.
TEST(AuthMessage, SaysItReceivesNothingWhenThePetIsHidden) {
  EXPECT_EQ(
      auth_message(true),
      R"({"op":"auth","platform":"linux-x86_64","protocol":7,"receive":false,"rid":"auth","version":"0.8.4"})");
}

struct GreetingCase {
  std::string text;
  bool accepted;
};

class Greeting : public testing::TestWithParam<GreetingCase> {};

TEST_P(Greeting, NeedsTypeExactlyAuthChallenge) {
  EXPECT_EQ(is_greeting(GetParam().text), GetParam().accepted);
}

// The text must be one object whose "type" is exactly the string "auth.challenge". Extra members
// and surrounding whitespace pass; trailing text, another case, a trailing space, non-object JSON
// and invalid UTF-8 are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Greeting,
    testing::Values(GreetingCase{R"({"type":"auth.challenge"})", true},
                    GreetingCase{R"({"nonce":"n","type":"auth.challenge","v":[1]})", true},
                    GreetingCase{R"( {"type":"auth.challenge"} )", true},
                    GreetingCase{R"({"nonce":"n"})", false}, GreetingCase{R"({"type":1})", false},
                    GreetingCase{R"({"type":null})", false},
                    GreetingCase{R"({"type":["auth.challenge"]})", false},
                    GreetingCase{R"({"type":"auth.challenge "})", false},
                    GreetingCase{R"({"type":"AUTH.CHALLENGE"})", false},
                    GreetingCase{R"(["auth.challenge"])", false}, GreetingCase{R"("auth.challenge")", false},
                    GreetingCase{"auth.challenge", false}, GreetingCase{"", false},
                    GreetingCase{R"({"type":"auth.challenge"} x)", false},
                    GreetingCase{"{\"type\":\"auth.challenge\",\"x\":\"\xff\"}", false}));

// --- nesting depth of server texts ------------------------------------------------

// A server text's value, or a discarded one: read in one pass, the depth
// limit applied on the way.
struct BoundedCase {
  std::string text;
  bool parsed;
};

class BoundedParse : public testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedParse, ParsesWithinTheDepthLimitOnly) {
  const Json value = parse_bounded(GetParam().text);
  // The first 80 characters identify a row without printing millions of brackets.
  ASSERT_EQ(!value.is_discarded(), GetParam().parsed) << GetParam().text.substr(0, 80);
  // Within the limit, the result equals an ordinary parse, so the bounded reading changes nothing
  // it accepts.
  if (GetParam().parsed) EXPECT_EQ(value, Json::parse(GetParam().text));
}

// nested(2, "[", "]") gives "[[1]]"; depth counts the openers around the 1.
std::string nested(std::size_t depth, const std::string &open, const std::string &close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i)
    text += open;
  text += "1";
  for (std::size_t i = 0; i < depth; ++i)
    text += close;
  return text;
}

// Depth is the deepest single path. Wrapping the limit-depth array once more is refused, while
// limit-1 plus a sibling "[[]]" under one outer array stays at the limit. Brackets inside strings
// do not count, and duplicate keys pass. A lone surrogate, a trailing comma and 1e999 are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, BoundedParse,
    testing::Values(BoundedCase{R"({"type":"presence","on":true,"n":[1,-2,3.5,null]})", true},
                    BoundedCase{R"({"a":1,"a":2})", true}, BoundedCase{"\"text\"", true},
                    BoundedCase{nested(kJsonDepthLimit, "[", "]"), true},
                    BoundedCase{nested(kJsonDepthLimit + 1, "[", "]"), false},
                    BoundedCase{nested(kJsonDepthLimit, "{\"k\":", "}"), true},
                    BoundedCase{nested(kJsonDepthLimit + 1, "{\"k\":", "}"), false},
                    BoundedCase{"[" + nested(kJsonDepthLimit, "[", "]") + "]", false},
                    BoundedCase{"[" + nested(kJsonDepthLimit - 1, "[", "]") + ",[[]]]", true},
                    BoundedCase{R"(["[[[[[[[[", "{{{{{{{{"])", true}, BoundedCase{"", false},
                    BoundedCase{"{", false}, BoundedCase{R"({"a":1} x)", false},
                    BoundedCase{R"({"a":1}{"b":2})", false}, BoundedCase{"\"\xff\"", false},
                    BoundedCase{R"("\ud800")", false}, BoundedCase{"[1,]", false},
                    BoundedCase{"1e999", false}));

// --- the outgoing queue --------------------------------------------------------

TEST(TextQueue, HoldsSixtyFourTextsAndRefusesTheNext) {
  auto [sender, receiver] = make_text_queue(kOutboxCapacity);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(sender.try_put(std::to_string(i)), TextSender::Put::Queued) << i;
  // The 65th put is refused as Full, not ReceiverGone, while the receiver still exists.
  EXPECT_EQ(sender.try_put("64"), TextSender::Put::Full);
  std::string text;
  ASSERT_EQ(receiver.take(text), TextReceiver::Take::Text);
  EXPECT_EQ(text, "0");
  // One take frees one slot, so the refused text now fits.
  EXPECT_EQ(sender.try_put("64"), TextSender::Put::Queued);
}

TEST(TextQueue, YieldsWhatWasQueuedAfterTheSenderIsGoneThenCloses) {
  auto [sender, receiver] = make_text_queue(4);
  sender.try_put("a");
  sender.try_put("b");
  { TextSender dropped = std::move(sender); }
  std::string text;
  ASSERT_EQ(receiver.take(text), TextReceiver::Take::Text);
  EXPECT_EQ(text, "a");
  ASSERT_EQ(receiver.take(text), TextReceiver::Take::Text);
  EXPECT_EQ(text, "b");
  // Closed comes only after every queued text has been taken.
  EXPECT_EQ(receiver.take(text), TextReceiver::Take::Closed);
}

TEST(TextQueue, RefusesPutsOnceTheReceiverIsGone) {
  auto [sender, receiver] = make_text_queue(4);
  { TextReceiver dropped = std::move(receiver); }
  // Puts fail as soon as the receiver is destroyed, even with free capacity.
  EXPECT_EQ(sender.try_put("a"), TextSender::Put::ReceiverGone);
}

TEST(TextQueue, WakesTheReceiverOnAPutAndOnTheSendersEnd) {
  auto [sender, receiver] = make_text_queue(4);
  int wakes = 0;
  std::string text;
  // Empty, not Closed, while the sender lives and nothing is queued.
  EXPECT_EQ(receiver.take(text), TextReceiver::Take::Empty);
  // when_ready stores a one-shot callback: it runs on the next put, or at once if a text is
  // already waiting, and is then used up.
  receiver.when_ready([&] { ++wakes; });
  EXPECT_EQ(wakes, 0);
  sender.try_put("a");
  EXPECT_EQ(wakes, 1);
  sender.try_put("b"); // the wish was used up
  EXPECT_EQ(wakes, 1);
  receiver.when_ready([&] { ++wakes; }); // ready already: at once
  EXPECT_EQ(wakes, 2);
  receiver.take(text);
  receiver.take(text);
  // After draining, the callback waits again and runs when the sender is destroyed.
  receiver.when_ready([&] { ++wakes; });
  { TextSender dropped = std::move(sender); }
  EXPECT_EQ(wakes, 3);
  EXPECT_EQ(receiver.take(text), TextReceiver::Take::Closed);
}

// --- the relay link ---------------------------------------------------------------

TEST(RelayLinkState, StoresASenderOnlyForTheCurrentGeneration) {
  // The generation starts at 0, and advance_generation returns the new value.
  RelayLink link;
  EXPECT_EQ(link.generation(), 0u);
  std::uint64_t first = link.advance_generation();
  EXPECT_EQ(first, 1u);
  std::uint64_t second = link.advance_generation();
  auto [old_sender, old_receiver] = make_text_queue(kOutboxCapacity);
  // A sender for a stale generation is refused and destroyed, which is why the old receiver
  // already sees Closed.
  EXPECT_FALSE(link.install_outbox(first, std::move(old_sender)));
  EXPECT_FALSE(link.has_outbox());
  std::string text;
  EXPECT_EQ(old_receiver.take(text), TextReceiver::Take::Closed); // dropped, not kept

  auto [sender, receiver] = make_text_queue(kOutboxCapacity);
  EXPECT_TRUE(link.install_outbox(second, std::move(sender)));
  EXPECT_EQ(link.send("x"), RelayLink::Send::Queued);
  // Releasing with a stale generation leaves the current outbox in place.
  EXPECT_FALSE(link.release_outbox_if_current(first));
  EXPECT_TRUE(link.has_outbox());
  EXPECT_TRUE(link.release_outbox_if_current(second));
  // After release there is no sender; the queued "x" still reaches the receiver, then Closed.
  EXPECT_EQ(link.send("y"), RelayLink::Send::NoConnection);
  ASSERT_EQ(receiver.take(text), TextReceiver::Take::Text);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(receiver.take(text), TextReceiver::Take::Closed);
}

// --- the built-in roots ---------------------------------------------------------

TEST(BuiltInRoots, AreParsableSelfSignedCaCertificates) {
  auto roots = built_in_root_certificates();
  EXPECT_GE(roots.size(), 100u);
  for (std::string_view pem : roots) {
    // The BIO is freed right after parsing; the certificate is freed at the end of each loop pass.
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(cert, nullptr) << pem;
    // X509_check_ca returns a positive value for a certificate usable as a CA.
    EXPECT_EQ(X509_check_ca(cert) > 0, true) << pem;
    // Subject equals issuer: the names are compared, the signature is not checked.
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)), 0) << pem;
    X509_free(cert);
  }
}

} // namespace
} // namespace lumoth
