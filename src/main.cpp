// Process entry and assembly.

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "core/app.hpp"
#include "core/config.hpp"
#include "core/profile.hpp"
#include "core/single_instance.hpp"
#include "core/update/process_control.hpp"
#include "core/update/update_service.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/paths.hpp"

namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;
constexpr int kStartFailure = 101;

struct ConfigJob {
  std::optional<lumoth::BuiltInConfiguration> config;
  std::string error;
};

void *build_configuration(void *arg) {
  auto *job = static_cast<ConfigJob *>(arg);
  try {
    job->config = lumoth::built_in_configuration(lumoth::embedded_page_files());
  } catch (const std::exception &e) {
    job->error = e.what();
  }
  return nullptr;
}

// Builds the configuration on a thread with an 8 MiB stack and waits for it.
std::optional<lumoth::BuiltInConfiguration> configuration() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, build_configuration, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(created) << "\n";
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  if (!job.config) {
    std::cerr << "could not build the built-in configuration" << (job.error.empty() ? "" : ": ") << job.error
              << "\n";
  }
  return std::move(job.config);
}

} // namespace

int main(int argc, char **argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv, argv + argc);
  const std::string profile = lumoth::choose_profile(args);
  lumoth::App app(profile);

  std::optional<lumoth::BuiltInConfiguration> config = configuration();
  if (!config) return kStartFailure;

  // One copy per profile: a later start brings the running copy's panel up
  // and ends, or waits for a copy that is ending and runs in its place.
  // Without a configuration folder the set-up step reports it.
  if (lumoth::Expected<std::filesystem::path> folder = lumoth::gtk::config_dir(config->identifier)) {
    auto claim =
        lumoth::claim_profile(*folder / profile, lumoth::kHandOffPatience, lumoth::gtk::runtime_dir());
    if (!claim) {
      std::cerr << "运行桌宠失败: " << claim.error() << "\n";
      return kStartFailure;
    }
    if (!*claim) return 0;
    if (!(*claim)->held())
      std::cerr << "starting without the one-copy lock: " << (*claim)->why_not_held() << "\n";
    app.hold_profile(std::move(*claim));
  }

  lumoth::UpdaterSettings updater = config->updater;
#ifdef LUMOTH_TEST_DOOR
  // End-to-end tests keep the update check on loopback.
  if (const char *endpoint = std::getenv("LUMOTH_TEST_UPDATE_ENDPOINT")) updater.endpoints = {endpoint};
#endif
  lumoth::UpdateService updates(updater, config->version);
  lumoth::ProcessControl process(args);
  lumoth::AppHandlers handlers = app.handlers(*config);
#ifdef LUMOTH_TEST_DOOR
  // Every set-up step now falls back where the desktop refuses it, so the
  // end-to-end test of a failing set-up needs a step that fails on request.
  if (const char *reason = std::getenv("LUMOTH_TEST_SETUP_FAILURE")) {
    handlers.setup = [setup = std::move(handlers.setup), why = std::string(reason)](lumoth::Shell &shell) {
      if (lumoth::Status ready = setup(shell); !ready) return ready;
      return lumoth::Status(lumoth::fail(why));
    };
  }
#endif
  lumoth::Expected<int> status = lumoth::run_gtk_shell(
      *config, profile, {.updates = &updates, .process = &process}, std::move(handlers));
  if (!status) {
    std::cerr << "运行桌宠失败: " << status.error() << "\n";
    return kStartFailure;
  }
  updates.stop();
  app.stop();
  if (process.restart_requested()) {
    lumoth::Status relaunched = process.exec_again();
    std::cerr << relaunched.error() << "\n";
  }
  return *status;
}
