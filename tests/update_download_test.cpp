// The update component against an HTTPS server on 127.0.0.1: check,
// download with progress and signature check, install, close.
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "core/update/update_service.hpp"
#include "support/https_test_server.hpp"
#include "support/scratch_folder.hpp"
#include "support/update_fixtures.hpp"

namespace lumoth::test {
namespace {

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::write_file;

// Both paths are served by the same test server; base_address supplies the scheme, host and port.
constexpr const char *kManifestPath = "/downloads/updates/stable.json";
constexpr const char *kPackagePath = "/downloads/updates/lumoth-0.9.0-linux-x86_64.tar.gz";

// Turns an outcome into text for assertion messages, with a fixed marker for success.
std::string error_of(const Expected<Json> &outcome) { return outcome.ok() ? "(success)" : outcome.error(); }

class UpdateDownload : public testing::Test {
protected:
  UpdateDownload() : pki(make_test_pki("IP:127.0.0.1")), server(pki) {
    write_file(program, fake_program("old"));
  }

  std::string manifest(const std::string &version, const std::string &signature,
                       const std::string &url = "") const {
    // The darwin-aarch64 entry is never used on this platform; it lets tests check that rawJson
    // keeps the whole manifest.
    return Json{
        {"version", version},
        {"notes", "修复与改进"},
        {"pub_date", "2024-05-01T00:00:00Z"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", url.empty() ? server.base_address() + kPackagePath : url}, {"signature", signature}}},
          {"darwin-aarch64", {{"url", "https://elsewhere.invalid/x"}, {"signature", "x"}}}}}}
        .dump();
  }

  // Serves a signed package of `program_bytes` for version 0.9.0.
  void publish(const std::string &program_bytes,
               TestSigner::Options options = {.trusted_comment = "version:0.9.0"}) {
    package = make_package(program_bytes);
    // The signature covers the exact package string stored in the fixture, which the package route
    // then serves.
    server.route(kManifestPath, {.body = manifest("0.9.0", signer.sign_base64(package, options))});
    server.route(kPackagePath, {.body = package});
  }

  std::unique_ptr<UpdateService> service(std::vector<std::string> endpoints = {}, bool trust_test_root = true,
                                         std::optional<std::string> pubkey = std::nullopt) {
    // With no endpoints given, the single manifest URL on this server is used.
    if (endpoints.empty()) endpoints = {server.base_address() + kManifestPath};
    UpdaterSettings settings{.endpoints = endpoints,
                             .pubkey = pubkey.value_or(signer.public_key_base64()),
                             .require_signed_version = true};
    UpdateOptions options{.executable = program};
    // Without the test CA among the extra roots, the server's certificate cannot be verified.
    if (trust_test_root) options.extra_roots_pem = {pki.ca_pem};
    return std::make_unique<UpdateService>(settings, "0.8.4", options);
  }

  Expected<Json> call(UpdateService &updates, const std::string &command, const Json &args) {
    std::promise<Expected<Json>> answer;
    // Progress events arrive on the service's thread, so they are appended under events_mutex.
    updates.call(
        command, args,
        [this](const Json &event) {
          std::lock_guard lock(events_mutex);
          events.push_back(event);
        },
        [&answer](Expected<Json> outcome) { answer.set_value(std::move(outcome)); });
    auto future = answer.get_future();
    // A bounded wait turns a call that never answers into a failed outcome rather than a hung
    // test.
    if (future.wait_for(20s) != std::future_status::ready) return fail("no answer");
    return future.get();
  }

  std::vector<Json> seen_events() {
    // Returns a copy so the caller can read it while events keep arriving.
    std::lock_guard lock(events_mutex);
    return events;
  }

  TestPki pki;
  HttpsTestServer server;
  TestSigner signer;
  ScratchFolder folder;
  std::filesystem::path program = folder / "lumoth";
  std::string package;
  std::mutex events_mutex;
  std::vector<Json> events;
};

TEST_F(UpdateDownload, ChecksDownloadsVerifiesAndInstalls) {
  publish(fake_program("new"));
  auto updates = service();
  auto found = call(*updates, "update_check", {{"timeout", 20000}});
  ASSERT_TRUE(found.ok()) << error_of(found);
  ASSERT_TRUE(found->is_object()) << found->dump();
  EXPECT_EQ((*found)["version"], "0.9.0");
  EXPECT_EQ((*found)["currentVersion"], "0.8.4");
  EXPECT_EQ((*found)["notes"], "修复与改进");
  EXPECT_EQ((*found)["date"], "2024-05-01T00:00:00Z");
  EXPECT_EQ((*found)["rawJson"]["platforms"]["darwin-aarch64"]["url"], "https://elsewhere.invalid/x");
  const Json id = (*found)["id"];

  auto downloaded = call(*updates, "update_download", {{"id", id}, {"timeout", 300000}});
  ASSERT_TRUE(downloaded.ok()) << error_of(downloaded);
  // The program file stays "old" until update_install, proving download and install are separate
  // steps.
  EXPECT_EQ(read_file(program), fake_program("old")) << "a download alone installs nothing";

  const std::vector<Json> progress = seen_events();
  ASSERT_GE(progress.size(), 3u);
  // The first event is "started", carrying the package's Content-Length, and the last is
  // "finished". The chunk lengths of the "progress" events between them must add up to the package
  // size, for example 100 + 200 for a 300-byte package.
  EXPECT_EQ(progress.front(), (Json{{"id", id}, {"event", "started"}, {"contentLength", package.size()}}));
  EXPECT_EQ(progress.back(), (Json{{"id", id}, {"event", "finished"}}));
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < progress.size(); ++i) {
    EXPECT_EQ(progress[i]["event"], "progress");
    received += progress[i]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, package.size());

  auto installed = call(*updates, "update_install", {{"id", id}});
  ASSERT_TRUE(installed.ok()) << error_of(installed);
  EXPECT_EQ(read_file(program), fake_program("new"));
  // Exactly one manifest request and one package request were made, in that order.
  EXPECT_EQ(server.requests(), (std::vector<std::string>{kManifestPath, kPackagePath}));

  EXPECT_TRUE(call(*updates, "resource_close", {{"id", id}}).ok());
  EXPECT_EQ(updates->open_updates(), 0u);
  // Once closed, the id is gone, so a second close and a later install both fail.
  EXPECT_FALSE(call(*updates, "resource_close", {{"id", id}}).ok()) << "closed once only";
  EXPECT_FALSE(call(*updates, "update_install", {{"id", id}}).ok()) << "a closed update is gone";
}

TEST_F(UpdateDownload, ALargeChunkedPackageReportsNoLengthAndManyPieces) {
  // A 3 MiB program served chunked has no Content-Length, so "started" reports null for it.
  const std::string big = fake_program(std::string(3 * 1024 * 1024, 'q'));
  publish(big);
  server.route(kPackagePath, {.body = package, .chunked = true});
  auto updates = service();
  auto found = call(*updates, "update_check", {});
  ASSERT_TRUE(found.ok() && found->is_object()) << error_of(found);
  auto done = call(*updates, "update_download_and_install", {{"id", (*found)["id"]}});
  ASSERT_TRUE(done.ok()) << error_of(done);
  EXPECT_EQ(read_file(program), big);
  const auto progress = seen_events();
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(progress.front()["contentLength"].is_null());
}

TEST_F(UpdateDownload, AnswersNothingForTheSameOrAnOlderVersion) {
  // "0.8.4-rc.9" is a prerelease of 0.8.4 and so ranks below the current 0.8.4; none of these
  // versions is newer.
  for (const std::string version : {"0.8.4", "0.8.3", "0.8.4-rc.9"}) {
    server.route(kManifestPath, {.body = manifest(version, "x")});
    auto updates = service();
    auto found = call(*updates, "update_check", {});
    ASSERT_TRUE(found.ok()) << version << ": " << error_of(found);
    EXPECT_TRUE(found->is_null()) << version;
    EXPECT_EQ(updates->open_updates(), 0u);
  }
  // A 204 reply with no body also counts as no update.
  server.route(kManifestPath, {.status = 204});
  auto found = call(*service(), "update_check", {});
  ASSERT_TRUE(found.ok()) << error_of(found);
  EXPECT_TRUE(found->is_null()) << "no content means no update";
}

TEST_F(UpdateDownload, RefusesPackagesWhoseSignatureFails) {
  struct Row {
    std::string name;
    TestSigner::Options options;
    bool other_signer = false;
    bool tamper_package = false;
  };
  // Each row breaks one thing: the version missing from the trusted comment, a different version,
  // a wrong key id, a different key, a comment changed after signing, or a different package
  // served. Each must fail before anything is installed.
  const Row rows[] = {
      {"no version stated", {.trusted_comment = "timestamp:1"}},
      {"another version stated", {.trusted_comment = "version:0.9.1"}},
      {"another key id", {.trusted_comment = "version:0.9.0", .other_key_id = true}},
      {"another key", {.trusted_comment = "version:0.9.0"}, true},
      {"changed trusted comment", {.trusted_comment = "version:0.9.0", .tamper_comment = true}},
      {"changed package", {.trusted_comment = "version:0.9.0"}, false, true},
  };
  for (const Row &row : rows) {
    package = make_package(fake_program("evil"));
    // A fresh signer has its own random key pair and key id, so its signatures cannot verify under
    // the fixture's public key.
    TestSigner other;
    const std::string signature = (row.other_signer ? other : signer).sign_base64(package, row.options);
    server.route(kManifestPath, {.body = manifest("0.9.0", signature)});
    server.route(kPackagePath, {.body = row.tamper_package ? make_package(fake_program("evil2")) : package});
    auto updates = service();
    auto found = call(*updates, "update_check", {});
    ASSERT_TRUE(found.ok() && found->is_object()) << row.name << ": " << error_of(found);
    const Json id = (*found)["id"];
    auto downloaded = call(*updates, "update_download_and_install", {{"id", id}});
    EXPECT_FALSE(downloaded.ok()) << row.name;
    EXPECT_FALSE(call(*updates, "update_install", {{"id", id}}).ok())
        << row.name << ": nothing verified to install";
    EXPECT_EQ(read_file(program), fake_program("old")) << row.name;
  }
}

TEST_F(UpdateDownload, FailsChecksThatCannotBeTrusted) {
  publish(fake_program("new"));
  // The server's certificate is not from a built-in root.
  auto untrusting = service({}, false);
  EXPECT_FALSE(call(*untrusting, "update_check", {}).ok());
  // Plain http is never used.
  auto plain = service({"http://127.0.0.1:1" + std::string(kManifestPath)});
  EXPECT_FALSE(call(*plain, "update_check", {}).ok());
  // A certificate for another name.
  auto renamed =
      service({"https://localhost:" + server.base_address().substr(server.base_address().rfind(':') + 1) +
               kManifestPath});
  EXPECT_FALSE(call(*renamed, "update_check", {}).ok());
}

TEST_F(UpdateDownload, FailsOnBadAnswers) {
  struct Row {
    std::string name;
    HttpsRoute manifest;
  };
  const Row rows[] = {
      {"missing", {.status = 404, .body = "no"}},
      {"server error", {.status = 500, .body = manifest("0.9.0", "x")}},
      {"not JSON", {.body = "<html>"}},
      {"too large", {.body = std::string(kManifestLimit + 1, ' ')}},
      {"no package for this platform",
       {.body =
            R"({"version":"0.9.0","platforms":{"darwin-aarch64":{"url":"https://x/","signature":"s"}}})"}},
  };
  for (const Row &row : rows) {
    server.route(kManifestPath, row.manifest);
    auto updates = service();
    EXPECT_FALSE(call(*updates, "update_check", {}).ok()) << row.name;
    EXPECT_EQ(updates->open_updates(), 0u) << row.name;
  }
}

// Without a key that could verify a package, a check would only lead to a
// download that must be refused: nothing is fetched at all.
TEST_F(UpdateDownload, FetchesNothingWithoutAUsableKey) {
  publish(fake_program("new"));
  const std::string signature = signer.sign_base64(package);
  // Each key is unusable in its own way: the built-in configuration's key, an empty string,
  // non-Base64 text, a signature file instead of a key, and a key file cut to 100 characters. Each
  // must fail with kNoUpdateChannel and make no request.
  const std::pair<std::string, std::string> rows[] = {
      {"the built-in placeholder", built_in_configuration(embedded_page_files()).updater.pubkey},
      {"no key", ""},
      {"not Base64", "not a key at all"},
      {"a signature file", signature},
      {"a key file cut short", signer.public_key_base64().substr(0, 100)},
  };
  for (const auto &[name, key] : rows) {
    auto updates = service({}, true, key);
    auto found = call(*updates, "update_check", {});
    EXPECT_FALSE(found.ok()) << name;
    EXPECT_EQ(error_of(found), kNoUpdateChannel) << name;
    EXPECT_EQ(updates->open_updates(), 0u) << name;
  }
  EXPECT_EQ(server.requests(), std::vector<std::string>{}) << "nothing was fetched";
  // The same server and package with the signer's key: checked and offered.
  auto found = call(*service(), "update_check", {});
  ASSERT_TRUE(found.ok() && found->is_object()) << error_of(found);
}

TEST_F(UpdateDownload, TriesTheNextEndpointWhenOneFails) {
  publish(fake_program("new"));
  // The first endpoint has no route on the server; the check must move on to the second.
  auto updates = service(
      {server.base_address() + "/downloads/updates/missing.json", server.base_address() + kManifestPath});
  auto found = call(*updates, "update_check", {});
  ASSERT_TRUE(found.ok()) << error_of(found);
  EXPECT_TRUE(found->is_object());
}

TEST_F(UpdateDownload, GivesUpAtTheTimeLimit) {
  publish(fake_program("new"));
  // The reply stalls for 10s against a 300 ms limit; finishing within 5s shows the limit, not the
  // stall, ended the call.
  server.route(kManifestPath, {.body = manifest("0.9.0", "x"), .stall = 10s});
  auto updates = service();
  const auto started = std::chrono::steady_clock::now();
  auto found = call(*updates, "update_check", {{"timeout", 300}});
  EXPECT_FALSE(found.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  // The same service still works after a timeout: a fresh check succeeds, then a stalled package
  // download fails and leaves the program unchanged.
  publish(fake_program("new"));
  auto checked = call(*updates, "update_check", {});
  ASSERT_TRUE(checked.ok() && checked->is_object()) << error_of(checked);
  server.route(kPackagePath, {.body = package, .stall = 10s});
  auto downloaded = call(*updates, "update_download", {{"id", (*checked)["id"]}, {"timeout", 300}});
  EXPECT_FALSE(downloaded.ok());
  EXPECT_EQ(read_file(program), fake_program("old"));
}

TEST_F(UpdateDownload, RefusesIllFormedArguments) {
  publish(fake_program("new"));
  auto updates = service();
  const Json bad_timeouts[] = {"20000", -1, 0, nullptr};
  // A string, a negative value and zero are refused, while null selects the default timeout.
  for (const Json &timeout : {bad_timeouts[0], bad_timeouts[1], bad_timeouts[2]})
    EXPECT_FALSE(call(*updates, "update_check", {{"timeout", timeout}}).ok()) << timeout.dump();
  EXPECT_TRUE(call(*updates, "update_check", {{"timeout", nullptr}}).ok()) << "null means the default";
  // Ids that are zero, fractional, a string, never issued or null are all refused.
  for (const Json &id : {Json(0), Json(1.5), Json("1"), Json(999), Json(nullptr)}) {
    EXPECT_FALSE(call(*updates, "update_download", {{"id", id}}).ok()) << id.dump();
    EXPECT_FALSE(call(*updates, "resource_close", {{"id", id}}).ok()) << id.dump();
  }
  EXPECT_FALSE(call(*updates, "update_install", {}).ok());
}

TEST_F(UpdateDownload, AnswersEveryCallAfterStopWithAFailure) {
  auto updates = service();
  // After stop, calls still get an answer, always a failure.
  updates->stop();
  EXPECT_FALSE(call(*updates, "update_check", {}).ok());
}

TEST(UpdateCommands, NamesTheBuiltInsItCarriesOut) {
  for (const char *name :
       {"update_check", "update_download", "update_install", "update_download_and_install", "resource_close"})
    EXPECT_TRUE(UpdateService::handles(name)) << name;
  // Names close to the update commands, such as "update", are not handled.
  for (const char *name : {"process_restart", "app_version", "event_emit", "update"})
    EXPECT_FALSE(UpdateService::handles(name)) << name;
}

} // namespace
} // namespace lumoth::test
