#include "core/util/folder_place.hpp"

#include "core/text/path_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace karv {
namespace {

using Place = std::optional<std::vector<std::string>>;

// How the text of a path and a folder is read, apart from anything the file system says (none
// of these exist): a device prefix on either side, as a path from the window's folder picker
// may have it. Only Windows reads a share in "\\server\share" or "//server/share" (the Windows
// build's tests show that); here "//x" is the folder "/x", which ".." leaves as any other.
TEST(FolderPlace, ReadsTheTextOfEitherSideAsWindowsDoes) {
    using Parts = std::vector<std::string>;
    const struct {
        const char* path;
        const char* folder;
        Place place;
    } cases[] = {
        {"\\\\?\\C:\\wsl\\dev\\sub", "C:\\wsl\\dev", Parts{"sub"}},
        {"C:\\wsl\\dev\\sub", "\\\\?\\C:\\wsl\\dev", Parts{"sub"}},
        {"\\\\.\\C:\\wsl\\dev", "\\??\\c:\\WSL\\dev\\", Parts{}},
        {"C:\\wsl\\dev2", "\\\\?\\C:\\wsl\\dev", std::nullopt},
        {"\\\\?\\UNC\\server\\share\\wsl\\b", "\\\\server\\share\\wsl", Parts{"b"}},
        {"\\\\server\\share\\wsl\\b", "\\\\.\\UNC\\SERVER\\share\\wsl\\", Parts{"b"}},
        {"//srv/wsl/dev/sub", "/srv/wsl/dev", Parts{"sub"}},
        {"/srv/wsl/dev/sub", "//srv/wsl/dev", Parts{"sub"}},
        {"//server/share/../other/b", "/server/other", Parts{"b"}},
        {"//server/share/../other/b", "//server/share/other", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place_in_folder(path_from_utf8(c.path), path_from_utf8(c.folder)), c.place)
            << c.path << " in " << c.folder;
}

} // namespace
} // namespace karv
