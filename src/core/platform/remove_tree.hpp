#pragma once
// Removing a folder with everything in it, but never what a link inside it leads to: a link in a
// machine's folder may lead to another machine's folder or disk.

#include "core/error.hpp"

#include <filesystem>

namespace karv::platform {

// Removes the file or folder and, for a folder, everything below it. A link (a symbolic link, a
// junction, any reparse point) is removed as itself and never entered, the path itself included.
// On Windows an entry that the listing does not call a link but that opens as a file elsewhere
// is a link the system follows anyway (Wine's links to files): it stays. Goes on past what it
// cannot remove and returns the first failure; a path that is not there is no failure.
Status remove_tree(const std::filesystem::path& path);

} // namespace karv::platform
