/*
 * Creates a uniquely named folder under the system's temporary folder for a test and removes it,
 * with everything in it, on destruction. Also offers byte-exact helpers for reading and writing
 * files, reading permission bits and listing folders.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed afterwards,
// plus small file helpers for tests that work with real files.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace lumoth::testing_support {

class ScratchFolder {
public:
  ScratchFolder() {
    std::random_device random;
    // Two random numbers in the name keep tests that run in parallel from sharing a folder.
    path_ = std::filesystem::temp_directory_path() /
            ("lumoth-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

using TempDir = ScratchFolder;

inline std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path &path, const std::string &bytes) {
  // Parent folders are created first, and trunc replaces any earlier content.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline mode_t file_mode(const std::filesystem::path &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  // Keeps the permission, setuid, setgid and sticky bits, so a 0644 file gives 0644. A failed stat
  // gives 0.
  return info.st_mode & 07777;
}

// Names of the entries in a folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator order is unspecified, so sorting makes comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace lumoth::testing_support
