#include "core/disks/disks.hpp"

#include "core/elevation/elevated_batch.hpp"
#include "core/process/failure_text.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

constexpr const char* kTag = "karv-mount";

Args with_wsl(const Args& arguments) {
    Args command{"wsl.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

} // namespace

Args mount_arguments(std::string_view target, const MountOptions& options) {
    Args args{"--mount", std::string(target)};
    if (options.vhd)
        args.push_back("--vhd");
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
