#include "core/move/move.hpp"

#include "core/elevation/elevated_batch.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/move/move_target.hpp"
#include "core/platform/full_path.hpp"
#include "core/process/failure_text.hpp"
#include "core/registry/registry.hpp"
#include "core/report.hpp"
#include "core/util/folder_place.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> components(const fs::path& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path_text(path)) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// The same folder spelled another way (letter case, a short name, another drive letter for it)
// is the same folder.
bool is_location_of(const fs::path& registered, const fs::path& folder) {
    auto place = place_in_folder(registered, folder);
    return place && place->empty();
}

// A batch that failed may still have moved the disk (its command went wrong half way, or a
// line read in another code page ran something else after it): the message then says where the
// registry has the disk now.
Error with_location_after_failure(Error failure, std::string_view name, const fs::path& before) {
    auto after = find_distro_record(name);
    if (!after || components(after->base_path) == components(before))
        return failure;
    return Error::message(
        fmt::format("{}; the disk is now at {}", failure.text(), path_text(after->base_path)));
}

} // namespace

bool same_location(const fs::path& a, const fs::path& b) {
    return components(a) == components(b);
}

Status move_distribution(std::string_view name, const fs::path& target) {
    auto before = find_distro_record(name);
    if (!before)
        return std::move(before).error();
    KARV_TRY(check_move_target(*before, target));

    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    if (*running)
        KARV_TRY(terminate_distribution(name));

    // An elevated cmd.exe starts in the system folder, not in this one: a relative target would
    // send the disk there.
    std::error_code ec;
    auto folder = platform::full_path(target, ec);
    if (ec)
        return io_error_on(target, ec);
    fs::create_directories(folder, ec);
    if (ec)
        return io_error_on(folder, ec);

    report_line(fmt::format("{}: moving disk to {} (administrator permission required) ...", name,
                            path_text(folder)));
    auto batch = run_elevated(
        "karv", {{{"wsl.exe", "--manage", std::string(name), "--move", path_text(folder)}}});
    if (!batch || batch->exit_code != 0) {
        Error failure =
            batch ? Error::message(fmt::format("{}: move failed — {}", name, error_head(*batch)))
                  : std::move(batch).error();
        return with_location_after_failure(std::move(failure), name, before->base_path);
    }

    auto after = find_distro_record(name);
    if (!after)
        return std::move(after).error();
    if (same_location(before->base_path, after->base_path))
        return error_message(fmt::format("{}: move reported success but the disk is still at {}",
                                         name, path_text(before->base_path)));
    // A folder name that reached wsl.exe altered (a batch read in another code page than it was
    // written in) moves the disk into a folder nobody asked for.
    if (!is_location_of(after->base_path, folder))
        return error_message(fmt::format("{}: move reported success but the disk is now at {} "
                                         "instead of {}",
                                         name, path_text(after->base_path), path_text(folder)));
    report_line(fmt::format("{}: disk is now at {}", name, path_text(after->base_path)));
    return success();
}

} // namespace karv
