#include "core/website_data.hpp"

namespace lumoth {

namespace fs = std::filesystem;

Status adopt_shared_website_data(const fs::path &shared, const fs::path &own) {
  std::error_code ec;
  if (fs::symlink_status(own, ec).type() != fs::file_type::not_found) return done();
  if (!fs::is_directory(shared, ec)) return done();
  // A link to the shared folder is copied as the folder it names, never as a
  // link that would share it again.
  const fs::path source = fs::canonical(shared, ec);
  if (ec) return fail(ec.message());

  // One copy runs per profile, so the temporary name needs no uniqueness;
  // what an interrupted copy left is removed first.
  fs::path partial = own;
  partial += ".partial";
  fs::remove_all(partial, ec);
  fs::create_directories(own.parent_path(), ec);
  if (ec) return fail(ec.message());
  fs::copy(source, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) fs::rename(partial, own, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return fail(ec.message());
  }
  return done();
}

} // namespace lumoth
