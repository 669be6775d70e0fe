#include "core/move/move_target.hpp"

#include "core/lifecycle/file_io.hpp"
#include "core/move/move.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"

#include <fmt/format.h>

namespace karv {
namespace fs = std::filesystem;

namespace {

fs::path comparable(const fs::path& folder) {
    return path_from_utf8(text::lower(path_text(folder.lexically_normal())));
}

// Windows folder names ignore letter case; the same folder reached through another spelling
// (a short name, a link) is caught by asking the file system when both exist.
bool same_folder(const fs::path& a, const fs::path& b) {
    if (same_location(comparable(a), comparable(b)))
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

Status check_move_target(const DistroRecord& moving, const fs::path& target) {
    std::error_code ec;
    auto folder = fs::absolute(target, ec);
    if (ec)
        return io_error_on(target, ec);
    for (const auto& other : list_distro_records()) {
        if (other.key == moving.key || other.base_path.empty())
            continue;
        if (same_folder(other.base_path, folder))
            return error_message(fmt::format("{}: {} is where {} keeps its disk — choose another "
                                             "folder",
                                             moving.name, path_text(folder), other.name));
    }
    auto disk = folder / "ext4.vhdx";
    bool taken = fs::exists(disk, ec);
    if (ec)
        return io_error_on(disk, ec);
    if (taken)
        return error_message(fmt::format("{}: {} already holds an ext4.vhdx — choose a folder "
                                         "without one",
                                         moving.name, path_text(folder)));
    return success();
}

} // namespace karv
