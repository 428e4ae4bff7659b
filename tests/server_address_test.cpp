#include <gtest/gtest.h>

#include <ostream>

#include "core/config.hpp"
#include "core/server_address.hpp"

namespace lumoth {
namespace {

struct AddressCase {
  std::string input;
  std::string outcome; // the normal form, or the refusal's sentence
  friend std::ostream &operator<<(std::ostream &out, const AddressCase &c) {
    return out << '"' << c.input << '"';
  }
};

class ServerAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddress, GivesTheNormalFormOrTheRefusal) {
  const auto result = validate_server(GetParam().input);
  EXPECT_EQ(result ? *result : result.error(), GetParam().outcome);
}

const std::string kNotUrl = kServerNotUrl;
const std::string kExtra = kServerExtraParts;
const std::string kNoHost = kServerNoHost;
const std::string kHttps = kServerNeedsHttps;

INSTANTIATE_TEST_SUITE_P(
    Table, ServerAddress,
    testing::Values(
        // https to any host, in the normal form
        AddressCase{"HTTPS://203.0.113.7:443/", "https://203.0.113.7"},
        AddressCase{"HTTPS://203.0.113.7:8443/", "https://203.0.113.7:8443"},
        AddressCase{"https://relay.lumoth.app", "https://relay.lumoth.app"},
        AddressCase{"  https://Relay.Example.COM/\t", "https://relay.example.com"},
        AddressCase{"https://exa\nmple.com", "https://example.com"},
        AddressCase{"https://bücher.example", "https://xn--bcher-kva.example"},
        AddressCase{"https://@example.com", "https://example.com"}, // an empty user name is no user name
        // http only towards this computer or a private network
        AddressCase{"http://LOCALHOST:8787/", "http://localhost:8787"},
        AddressCase{"http://127.1", "http://127.0.0.1"},
        AddressCase{"http://0x7f.1:9000", "http://127.0.0.1:9000"},
        AddressCase{"http://[::1]:80/", "http://[::1]"},
        AddressCase{"http://[fd12::1]:9000", "http://[fd12::1]:9000"},
        AddressCase{"http://[FC00:0:0::7]", "http://[fc00::7]"},
        AddressCase{"http://10.1.2.3", "http://10.1.2.3"},
        AddressCase{"http://172.16.0.1", "http://172.16.0.1"},
        AddressCase{"http://172.31.255.255", "http://172.31.255.255"},
        AddressCase{"http://192.168.1.20:8787", "http://192.168.1.20:8787"},
        AddressCase{"http://127.255.255.255", "http://127.255.255.255"},
        AddressCase{"http://172.32.0.1", kHttps}, AddressCase{"http://172.15.255.255", kHttps},
        AddressCase{"http://169.254.10.1", kHttps}, AddressCase{"http://100.64.0.1", kHttps},
        AddressCase{"http://0.0.0.0", kHttps}, AddressCase{"http://255.255.255.255", kHttps},
        AddressCase{"http://[fe80::1]", kHttps}, AddressCase{"http://[::ffff:127.0.0.1]", kHttps},
        AddressCase{"http://[::]", kHttps}, AddressCase{"http://192.169.0.1", kHttps},
        AddressCase{"http://example.com", kHttps}, AddressCase{"http://localhost.", kHttps},
        AddressCase{"http://localhost.localdomain", kHttps},
        AddressCase{"https://172.32.0.1", "https://172.32.0.1"},
        AddressCase{"https://169.254.10.1", "https://169.254.10.1"},
        AddressCase{"https://100.64.0.1", "https://100.64.0.1"},
        AddressCase{"https://0.0.0.0", "https://0.0.0.0"},
        AddressCase{"https://[fe80::1]", "https://[fe80::1]"},
        AddressCase{"https://[::ffff:127.0.0.1]", "https://[::ffff:7f00:1]"},
        AddressCase{"https://localhost.", "https://localhost."},
        // only https and http, whatever the host
        AddressCase{"ws://localhost:8787", kHttps}, AddressCase{"wss://relay.example.com", kHttps},
        AddressCase{"ftp://127.0.0.1", kHttps}, AddressCase{"foo://localhost/", kHttps},
        // nothing besides scheme, host and port
        AddressCase{"https://localhost/relay", kExtra}, AddressCase{"https://localhost/?", kExtra},
        AddressCase{"https://localhost/#top", kExtra}, AddressCase{"https://localhost//", kExtra},
        AddressCase{"https://localhost#", kExtra}, AddressCase{"https://localhost?a=1", kExtra},
        AddressCase{"https://user@localhost", kExtra}, AddressCase{"https://user:secret@localhost", kExtra},
        AddressCase{"https://:secret@localhost", kExtra}, AddressCase{"localhost:8787", kExtra},
        AddressCase{"mailto:someone@example.com", kExtra}, AddressCase{"foo://", kExtra},
        AddressCase{"https://localhost/.", "https://localhost"}, // "." is no segment
        // no host
        AddressCase{"foo:/", kNoHost}, AddressCase{"file:///", kNoHost}, AddressCase{"foo:///", kNoHost},
        // no absolute URL
        AddressCase{"", kNotUrl}, AddressCase{"   ", kNotUrl}, AddressCase{"192.168.1.20:8787", kNotUrl},
        AddressCase{"//relay.example.com", kNotUrl}, AddressCase{"relay.example.com", kNotUrl},
        AddressCase{"https://", kNotUrl}, AddressCase{"https://exa mple.com", kNotUrl},
        AddressCase{"https://localhost:65536", kNotUrl}, AddressCase{"https://localhost:8a", kNotUrl},
        AddressCase{"http://[::1", kNotUrl}, AddressCase{"http://256.0.0.1", kNotUrl},
        AddressCase{"https://xn--a.example", kNotUrl}));

TEST(ServerAddressDefault, TheDefaultRelayServerPassesUnchanged) {
  const auto result = validate_server(kDefaultRelayServer);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, kDefaultRelayServer);
}

struct LocalCase {
  std::string address;
  bool local;
  friend std::ostream &operator<<(std::ostream &out, const LocalCase &c) { return out << c.address; }
};

class LocalAddress : public testing::TestWithParam<LocalCase> {};

TEST_P(LocalAddress, CoversOnlyLoopbackAndPrivateRanges) {
  EXPECT_EQ(is_local_address(boost::asio::ip::make_address(GetParam().address)), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(Table, LocalAddress,
                         testing::Values(LocalCase{"10.0.0.0", true}, LocalCase{"10.255.255.255", true},
                                         LocalCase{"9.255.255.255", false}, LocalCase{"11.0.0.0", false},
                                         LocalCase{"127.0.0.0", true}, LocalCase{"127.255.255.255", true},
                                         LocalCase{"128.0.0.1", false}, LocalCase{"172.15.255.255", false},
                                         LocalCase{"172.16.0.0", true}, LocalCase{"172.31.255.255", true},
                                         LocalCase{"172.32.0.0", false}, LocalCase{"192.167.255.255", false},
                                         LocalCase{"192.168.0.0", true}, LocalCase{"192.168.255.255", true},
                                         LocalCase{"192.169.0.0", false}, LocalCase{"0.0.0.0", false},
                                         LocalCase{"169.254.1.1", false}, LocalCase{"100.64.0.1", false},
                                         LocalCase{"255.255.255.255", false}, LocalCase{"::1", true},
                                         LocalCase{"::", false}, LocalCase{"::2", false},
                                         LocalCase{"fc00::", true},
                                         LocalCase{"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
                                         LocalCase{"fbff::1", false}, LocalCase{"fe00::1", false},
                                         LocalCase{"fe80::1", false}, LocalCase{"::ffff:127.0.0.1", false},
                                         LocalCase{"::ffff:10.0.0.1", false}, LocalCase{"::127.0.0.1", false},
                                         LocalCase{"2001:db8::1", false}));

} // namespace
} // namespace lumoth
