/*
 * Builds wsl.exe argument lists to attach disks and detach them. A mount with --vhd and every
 * unmount go through run_wsl first, and a nonzero exit code leads to a second attempt through
 * run_elevated; a mount without --vhd goes to run_elevated at once. If run_wsl itself returns an
 * error, that error is passed on with no second attempt. The text returned for a successful mount
 * is worked out from the target and options, not read from wsl.exe's output.
 */
#include "core/disks/disks.hpp"

#include "core/elevation/elevated_batch.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/platform/full_path.hpp"
#include "core/process/failure_text.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTag = "karv-mount";

// A command for run_elevated starts with the program's name, while run_wsl takes the same list
// without it.
Args with_wsl(const Args& arguments) {
    Args command{"wsl.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// An elevated cmd.exe starts in the system folder, so a disk image named relative to this
// process's folder must reach it as a full path.
std::string image_for_elevated(std::string_view target) {
    auto path = path_from_utf8(target);
    std::error_code ec;
    // Only a relative path that names an existing regular file is rewritten. Anything else stays
    // as typed, and with the error_code overload a failed lookup counts as "not a file" instead of
    // throwing.
    if (path.is_absolute() || !fs::is_regular_file(path, ec))
        return std::string(target);
    auto full = platform::full_path(path, ec);
    return ec ? std::string(target) : path_text(full);
}

} // namespace

Args mount_arguments(std::string_view target, const MountOptions& options) {
    Args args{"--mount", std::string(target)};
    if (options.vhd)
        args.push_back("--vhd");
    // Returning here drops a partition, type, name or options set alongside bare, without an
    // error.
    if (options.bare) {
        args.push_back("--bare");
        return args;
    }
    if (options.partition) {
        args.push_back("--partition");
        args.push_back(std::to_string(*options.partition));
    }
    if (options.filesystem) {
        args.push_back("--type");
        args.push_back(*options.filesystem);
    }
    if (options.name) {
        args.push_back("--name");
        args.push_back(*options.name);
    }
    if (options.options) {
        args.push_back("--options");
        args.push_back(*options.options);
    }
    return args;
}

std::string mount_point_text(std::string_view target, const MountOptions& options) {
    if (options.bare)
        return "(bare — the device is attached, nothing is mounted)";
    if (options.name)
        return "/mnt/wsl/" + *options.name;
    // The last component becomes the name: "C:\disks\data.vhdx" gives "/mnt/wsl/data.vhdx". A
    // target without a backslash is used whole.
    auto slash = target.rfind('\\');
    return "/mnt/wsl/" +
           std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

Result<std::string> mount_disk(std::string_view target, const MountOptions& options) {
    auto args = mount_arguments(target, options);
    if (options.vhd) {
        auto plain = run_wsl(args);
        if (!plain)
            return std::move(plain).error();
        if (plain->exit_code == 0)
            return mount_point_text(target, options);
        report_line("mounting needs administrator permission ...");
        args = mount_arguments(image_for_elevated(target), options);
    } else {
        report_line(fmt::format("mounting {} (administrator permission required) ...", target));
    }
    auto batch = run_elevated(kTag, {{with_wsl(args)}});
    if (!batch)
        return std::move(batch).error();
    if (batch->exit_code != 0)
        return error_message(fmt::format("{}: mount failed — {}", target, error_head(*batch)));
    return mount_point_text(target, options);
}

Status unmount_disk(const std::optional<std::string>& target) {
    Args args{"--unmount"};
    if (target)
        args.push_back(*target);
    std::string subject = target ? *target : "every mounted disk";

    auto plain = run_wsl(args);
    if (!plain)
        return std::move(plain).error();
    if (plain->exit_code != 0) {
        // The target is the last argument only when one was given; otherwise args.back() is
        // "--unmount" itself and must stay.
        if (target)
            args.back() = image_for_elevated(*target);
        auto batch = run_elevated(kTag, {{with_wsl(args)}});
        if (!batch)
            return std::move(batch).error();
        if (batch->exit_code != 0)
            return error_message(fmt::format("unmount failed — {}", error_head(*batch)));
    }
    report_line(fmt::format("unmounted {}", subject));
    return success();
}

} // namespace karv
