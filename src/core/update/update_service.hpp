#pragma once
// The update component of the window shell: the built-in commands that the
// update bar calls, and the updates found by checks, kept by id until the
// page closes them.
//
//   update_check {timeout?}      → null, or {id, version, currentVersion,
//                                   notes, date, rawJson}; fails with
//                                   kNoUpdateChannel without a usable key
//   update_download {id, timeout?}             → null once the package is
//                                   in and its signature verified
//   update_install {id}          → null once the program file is replaced
//   update_download_and_install {id, timeout?} → both in one step
//   resource_close {id}          → null; the update is forgotten
//
// `timeout` is in milliseconds. A download reports to the calling page, as
// the event "update_progress": {id, event: "started", contentLength: n or
// null}, {id, event: "progress", chunkLength: n}, {id, event: "finished"}.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.hpp"
#include "core/json.hpp"
#include "core/relay/async_runtime.hpp"
#include "core/update/manifest.hpp"
#include "shell/shell.hpp"

namespace boost::asio::ssl {
class context;
}

namespace lumoth {

inline constexpr const char *kUpdateProgressEvent = "update_progress";
// What update_check fails with in a build without a usable release key (the
// default placeholder is none): it has no update channel, which is no failure
// of the network for the page to report.
inline constexpr const char *kNoUpdateChannel = "NO_UPDATE_CHANNEL";
inline constexpr std::chrono::milliseconds kDefaultCheckLimit{20'000};
inline constexpr std::chrono::milliseconds kDefaultDownloadLimit{300'000};
inline constexpr std::chrono::milliseconds kLongestLimit{3'600'000};
inline constexpr std::uint64_t kManifestLimit = 1024 * 1024;
inline constexpr std::uint64_t kPackageLimit = 256ull * 1024 * 1024;

struct UpdateOptions {
  // Extra trusted roots (PEM). Test code only: the program never sets it.
  std::vector<std::string> extra_roots_pem;
  // The file an install replaces. Test code only: empty means the running
  // program's own file.
  std::filesystem::path executable;
  std::string target = kUpdateTarget;
};

class UpdateService {
public:
  using Progress = std::function<void(const Json &)>;

  UpdateService(UpdaterSettings settings, std::string current_version, UpdateOptions options = {});
  ~UpdateService();
  UpdateService(const UpdateService &) = delete;
  UpdateService &operator=(const UpdateService &) = delete;

  // Whether `command` is one of the built-ins above.
  static bool handles(std::string_view command);
  // Carries out one; `reply` is called exactly once, from any thread
  // (never after stop()).
  void call(const std::string &command, const Json &args, Progress progress, Reply reply);
  // Abandons everything under way. Idempotent.
  void stop();

  std::size_t open_updates() const;

private:
  struct Update;

  void check(std::chrono::milliseconds limit, Reply reply);
  void check_endpoint(std::size_t index, std::chrono::milliseconds limit, Reply reply);
  void download(std::shared_ptr<Update> update, std::chrono::milliseconds limit, bool then_install,
                Progress progress, Reply reply);
  void install(std::shared_ptr<Update> update, Reply reply);
  std::shared_ptr<Update> find(const Json &args) const;
  std::shared_ptr<boost::asio::ssl::context> tls();

  const UpdaterSettings settings_;
  const std::string current_version_;
  const UpdateOptions options_;
  std::filesystem::path executable_;

  mutable std::mutex mutex_; // guards updates_, next_id_, stopped_ and tls_
  std::map<std::uint32_t, std::shared_ptr<Update>> updates_;
  std::uint32_t next_id_ = 1;
  bool stopped_ = false;
  std::shared_ptr<boost::asio::ssl::context> tls_;

  AsyncRuntime runtime_{1};
};

} // namespace lumoth
