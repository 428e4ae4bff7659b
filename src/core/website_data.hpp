#pragma once
// The pages' website data (local storage with their drafts and switches,
// cookies, databases) lives in a folder of each profile's own. Earlier
// versions kept one folder for every profile; a profile that has no folder
// of its own yet starts from a copy of it, so that nothing it stored there
// is lost.

#include <filesystem>

#include "core/expected.hpp"

namespace lumoth {

// When `own` does not exist and `shared` is a folder, copies `shared` to
// `own` (through a temporary folder beside `own`, renamed into place, so an
// interrupted copy is made again at the next start). `shared` is left as it
// is. Nothing happens when `own` exists or there is no `shared` folder. The
// error is the system error's text; `own` then does not exist.
Status adopt_shared_website_data(const std::filesystem::path &shared, const std::filesystem::path &own);

} // namespace lumoth
