#pragma once
// The pages' website data (local storage with their drafts and switches,
// cookies, databases) lives in a folder of each profile's own. Earlier
// versions kept one folder for every profile; a profile that has no folder
// of its own yet starts from a copy of it, so that nothing it stored there
// is lost.

#include <filesystem>
#include <string>
#include <vector>

#include "core/expected.hpp"

namespace lumoth {

// An entry of the shared folder that the copy does not hold, and why.
struct LeftOut {
  std::filesystem::path path;
  std::string why;
};

// When `own` does not exist and `shared` is a folder, copies `shared` to
// `own` (through a temporary folder beside `own`, renamed into place, so an
// interrupted copy is made again at the next start). `shared` is left as it
// is. Nothing happens when `own` exists or there is no `shared` folder.
//
// Only folders and regular files are copied. A symbolic link that ends at a
// folder or a regular file inside `shared` becomes a relative link to the
// same place in the copy; any other link, and anything that is neither a
// folder nor a regular file (a FIFO, a socket, a device), is left out and
// listed in the answer. The folders of the copy are for the user alone.
//
// The error is the system error's text, with the entry it failed on when
// there is one; `own` then does not exist.
Expected<std::vector<LeftOut>> adopt_shared_website_data(const std::filesystem::path &shared,
                                                         const std::filesystem::path &own);

// Makes `own` for the user alone when it does not exist (missing parents
// get the usual permission), and takes every other user's access away from
// it when it is a folder of the user's that allows any: WebKit makes its
// folders readable by all. A link, or someone else's folder, stays as it is.
// The error is the system error's text, or says that `own` is not a folder.
Status keep_website_data_private(const std::filesystem::path &own);

} // namespace lumoth
