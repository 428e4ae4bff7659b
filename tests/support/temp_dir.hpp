/*
 * Makes a uniquely named temporary folder for one test, removes it with all its content on
 * destruction, and reads and writes whole files byte for byte.
 */
#pragma once
// A temporary folder removed at the end of a test.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumoth::testing_support {

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumoth-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // Failures are ignored so that the destructor never throws.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path &path, const std::string &text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

} // namespace lumoth::testing_support
