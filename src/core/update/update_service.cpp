/*
 * Answers the page's update commands. A check fetches a release manifest and stores any offered
 * release under a new id. A download fetches that release's package and keeps it only once its
 * signature verifies. An install writes the kept package over the program's file. The HTTPS
 * requests and the posted install run on runtime_'s context, and replies come from their
 * callbacks. Each Update is shared between the id map and the callbacks working on it, and its
 * busy flag lets only one download or install run on it at a time.
 */
#include "core/update/update_service.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cmath>
#include <limits>
#include <optional>

#include "core/relay/tls_trust.hpp"
#include "core/update/https_get.hpp"
#include "core/update/minisign.hpp"
#include "core/update/package.hpp"
#include "core/update/process_control.hpp"

namespace lumoth {

namespace {

// These are the only names handles() accepts, and call() dispatches on the same strings.
constexpr std::string_view kCommands[] = {"update_check", "update_download", "update_install",
                                          "update_download_and_install", "resource_close"};

// `timeout` in milliseconds: absent means `fallback`; longer than an hour
// counts as an hour.
Expected<std::chrono::milliseconds> time_limit(const Json &args, std::chrono::milliseconds fallback) {
  auto given = args.find("timeout");
  // A JSON null counts as absent, so {timeout: null} uses the fallback.
  if (given == args.end() || given->is_null()) return fallback;
  if (!given->is_number()) return fail("timeout must be a number of milliseconds");
  const double ms = given->get<double>();
  if (!std::isfinite(ms) || ms <= 0) return fail("timeout must be a positive number of milliseconds");
  // The value is clamped before the cast, so a huge double never overflows int64.
  if (ms >= static_cast<double>(kLongestLimit.count())) return kLongestLimit;
  // Fractions round up, so 0.5 gives 1 ms and a positive timeout never becomes zero.
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(ms)));
}

std::optional<std::uint32_t> update_id(const Json &args) {
  auto given = args.find("id");
  if (given == args.end() || !given->is_number()) return std::nullopt;
  const double id = given->get<double>();
  // Only whole numbers from 1 to 2^32-1 pass; 0, 2.5, -1 and strings give nothing. Ids are handed
  // out from 1, so 0 never names an update.
  if (!std::isfinite(id) || id < 1 || id > std::numeric_limits<std::uint32_t>::max() ||
      id != std::floor(id)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(id);
}

Json optional_json(const std::optional<std::string> &text) { return text ? Json(*text) : Json(nullptr); }

// A view into the string's own bytes, valid only while that string lives unchanged.
std::span<const std::uint8_t> bytes_of(const std::string &text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

// Held by shared_ptr both in updates_ and in the callbacks of a running download or install, so
// closing the id does not destroy an update still in use.
struct UpdateService::Update {
  std::uint32_t id = 0;
  OfferedRelease release;
  std::mutex mutex;                    // guards busy and verified
  bool busy = false;                   // a download or an install is under way
  std::optional<std::string> verified; // the package, once its signature verified
};

// An empty executable in the options falls back to the file /proc names at this moment. It is
// resolved once, here.
UpdateService::UpdateService(UpdaterSettings settings, std::string current_version, UpdateOptions options)
    : settings_(std::move(settings)), current_version_(std::move(current_version)),
      options_(std::move(options)),
      executable_(options_.executable.empty() ? running_executable() : options_.executable) {}

UpdateService::~UpdateService() { stop(); }

bool UpdateService::handles(std::string_view command) {
  for (std::string_view known : kCommands) {
    if (command == known) return true;
  }
  return false;
}

void UpdateService::stop() {
  {
    // call() reads stopped_ under the same lock, so once this is set, every later command is
    // refused.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  runtime_.stop();
}

std::size_t UpdateService::open_updates() const {
  std::lock_guard lock(mutex_);
  return updates_.size();
}

std::shared_ptr<boost::asio::ssl::context> UpdateService::tls() {
  std::lock_guard lock(mutex_);
  // Built on first use and shared afterwards by every request. The lock keeps two concurrent first
  // calls from building two contexts.
  if (!tls_) tls_ = make_client_tls_context(options_.extra_roots_pem);
  return tls_;
}

std::shared_ptr<UpdateService::Update> UpdateService::find(const Json &args) const {
  // The id is checked before the lock is taken. A malformed id and an unknown one both give null.
  auto id = update_id(args);
  if (!id) return nullptr;
  std::lock_guard lock(mutex_);
  auto found = updates_.find(*id);
  return found == updates_.end() ? nullptr : found->second;
}

void UpdateService::call(const std::string &command, const Json &args, Progress progress, Reply reply) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return reply(fail("the update component has stopped"));
  }
  runtime_.start();
  if (command == "update_check") {
    auto limit = time_limit(args, kDefaultCheckLimit);
    if (!limit) return reply(fail(limit.error()));
    return check(*limit, std::move(reply));
  }
  if (command == "resource_close") {
    auto id = update_id(args);
    bool closed = false;
    if (id) {
      std::lock_guard lock(mutex_);
      // Only the map entry is removed. A download or install already under way keeps its Update
      // through its own shared_ptr and still replies.
      closed = updates_.erase(*id) > 0;
    }
    return reply(closed ? Expected<Json>(Json(nullptr)) : Expected<Json>(fail("no such resource")));
  }
  // The id is looked up before the command name is checked, so an unknown command with a bad id
  // answers "no such update".
  std::shared_ptr<Update> update = find(args);
  if (!update) return reply(fail("no such update"));
  if (command == "update_install") return install(std::move(update), std::move(reply));
  if (command == "update_download" || command == "update_download_and_install") {
    auto limit = time_limit(args, kDefaultDownloadLimit);
    if (!limit) return reply(fail(limit.error()));
    return download(std::move(update), *limit, command == "update_download_and_install", std::move(progress),
                    std::move(reply));
  }
  reply(fail(command + " is not an update command"));
}

void UpdateService::check(std::chrono::milliseconds limit, Reply reply) {
  // Checked here so that the callback in check_endpoint can dereference
  // parse_semver(current_version_) without testing it again.
  if (!parse_semver(current_version_)) return reply(fail("the program's version is not a semantic version"));
  if (settings_.endpoints.empty()) return reply(fail("no update endpoint"));
  // Any package would be refused without a key to verify it: do not fetch one.
  if (!parse_minisign_public_key(settings_.pubkey)) return reply(fail(kNoUpdateChannel));
  // endpoints is known to be non-empty, so index 0 exists.
  check_endpoint(0, limit, std::move(reply));
}

// Endpoints are tried in order until one gives an answer.
void UpdateService::check_endpoint(std::size_t index, std::chrono::milliseconds limit, Reply reply) {
  https_get(runtime_.context(), tls(), settings_.endpoints[index], "application/json",
            HttpsLimits{limit, kManifestLimit}, {},
            [this, index, limit, reply](Expected<HttpsResponse> response) {
              // Only a failed request or an unreadable manifest moves on to the next endpoint. The
              // reply is copied into the callback so it can be passed along. When the last
              // endpoint fails, only its error is reported.
              auto next_or = [&](std::string error) {
                if (index + 1 < settings_.endpoints.size()) return check_endpoint(index + 1, limit, reply);
                reply(fail("update check failed: " + error));
              };
              if (!response) return next_or(response.error());
              if (response->status == 204) return reply(Json(nullptr)); // the server says: nothing new
              auto manifest = parse_manifest(response->body);
              if (!manifest) return next_or(manifest.error());
              auto offered = offered_release(*manifest, *parse_semver(current_version_), options_.target);
              // An error in choosing the release replies at once, without trying further
              // endpoints.
              if (!offered) return reply(fail(offered.error()));
              if (!*offered) return reply(Json(nullptr));
              auto update = std::make_shared<Update>();
              update->release = std::move(**offered);
              {
                std::lock_guard lock(mutex_);
                // The id is taken and the update stored under one lock, so two checks never share
                // an id. The same release found twice gets two ids.
                update->id = next_id_++;
                updates_[update->id] = update;
              }
              reply(Json{{"id", update->id},
                         {"version", update->release.version.to_string()},
                         {"currentVersion", current_version_},
                         {"notes", optional_json(update->release.notes)},
                         {"date", optional_json(update->release.pub_date)},
                         {"rawJson", update->release.raw}});
            });
}

void UpdateService::download(std::shared_ptr<Update> update, std::chrono::milliseconds limit,
                             bool then_install, Progress progress, Reply reply) {
  {
    std::lock_guard lock(update->mutex);
    // The busy flag is claimed under the update's lock. A second download or an install of the
    // same update meanwhile fails instead of running alongside.
    if (update->busy) return reply(fail("the update is busy"));
    update->busy = true;
  }
  const std::uint32_t id = update->id;
  // Events are dropped when the caller gave no progress callback.
  auto report = [progress](Json event) {
    if (progress) progress(event);
  };
  HttpsProgress events{.started =
                           [report, id](std::optional<std::uint64_t> length) {
                             report({{"id", id},
                                     {"event", "started"},
                                     {"contentLength", length ? Json(*length) : Json(nullptr)}});
                           },
                       .chunk =
                           [report, id](std::size_t bytes) {
                             report({{"id", id}, {"event", "progress"}, {"chunkLength", bytes}});
                           }};
  https_get(runtime_.context(), tls(), update->release.package.url, "application/octet-stream",
            HttpsLimits{limit, kPackageLimit}, std::move(events),
            [this, update, then_install, report, reply](Expected<HttpsResponse> response) {
              // busy is cleared before the reply, so the page may start another operation on the
              // update from inside its reply.
              auto finish = [&](Expected<Json> outcome) {
                {
                  std::lock_guard lock(update->mutex);
                  update->busy = false;
                }
                reply(std::move(outcome));
              };
              if (!response) return finish(fail("download failed: " + response.error()));
              // Any status other than 200 fails, a 204 included.
              if (response->status != 200) return finish(fail("download failed: no content"));
              // With require_signed_version set, the manifest's version is handed to the signature
              // check. Otherwise only the key, the signature and the package bytes are.
              const std::optional<SemVer> stated =
                  settings_.require_signed_version ? std::optional(update->release.version) : std::nullopt;
              Status verified = verify_update_signature(settings_.pubkey, update->release.package.signature,
                                                        bytes_of(response->body), stated);
              if (!verified) return finish(fail("signature check failed: " + verified.error()));
              {
                std::lock_guard lock(update->mutex);
                // The body is moved into the update, and only after verification, so an unverified
                // package is never stored.
                update->verified = std::move(response->body);
              }
              report({{"id", update->id}, {"event", "finished"}});
              // Without install, the download completes with null.
              if (!then_install) return finish(Json(nullptr));
              {
                // busy is cleared because install() refuses a busy update. install then claims it
                // again and gives the single reply.
                std::lock_guard lock(update->mutex);
                update->busy = false;
              }
              install(update, reply);
            });
}

void UpdateService::install(std::shared_ptr<Update> update, Reply reply) {
  {
    std::lock_guard lock(update->mutex);
    if (update->busy) return reply(fail("the update is busy"));
    // These refusals reply on the caller's thread, before any work is posted.
    if (!update->verified) return reply(fail("the update has not been downloaded and verified"));
    update->busy = true;
  }
  // File work stays off the caller's thread.
  boost::asio::post(runtime_.context(), [this, update, reply] {
    // The package is copied out under the lock and installed without holding it, so the lock is
    // never held during file work.
    std::string package;
    {
      std::lock_guard lock(update->mutex);
      package = *update->verified;
    }
    // An empty executable_ (the /proc lookup failed) fails the install without touching any file.
    Status installed = executable_.empty() ? Status(fail("the program's own file is unknown"))
                                           : install_package(bytes_of(package), executable_);
    {
      std::lock_guard lock(update->mutex);
      update->busy = false;
      if (installed) update->verified.reset(); // installed once; a second install needs a new download
    }
    reply(installed ? Expected<Json>(Json(nullptr))
                    : Expected<Json>(fail("install failed: " + installed.error())));
  });
}

} // namespace lumoth
