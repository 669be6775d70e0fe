/*
 * Exports a distribution by letting wsl.exe write to a temporary name beside the target and moving
 * the result into place at the end. The registration and the target are checked first; then a
 * running distribution is stopped and the target's folder is created. Once the partial name is
 * chosen, every failure return removes the partial file, and the target itself changes only in the
 * final replace step.
 */
#include "core/backup/backup.hpp"

#include "core/backup/export_target.hpp"
#include "core/info/human_size.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/platform/replace_file.hpp"
#include "core/process/failure_text.hpp"
#include "core/report.hpp"
#include "core/util/interrupt_cleanup.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>
#include <random>

namespace karv {
namespace fs = std::filesystem;

namespace {

// A name beside the target that nothing uses yet. It ends in the target's own file name, so
// whatever wsl.exe reads from the name (such as the extension) stays the same.
fs::path partial_path_for(const fs::path& file) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // Draws names until one is free; with six characters out of 62, a second round is rare.
    for (;;) {
        std::string tag = "karv-partial-";
        for (int i = 0; i < 6; ++i)
            tag += alphabet[pick(generator)];
        auto candidate =
            file.parent_path() / path_from_utf8(tag + "-" + path_text(file.filename()));
        std::error_code ec;
        // symlink_status looks at a link itself, so a link that leads nowhere still counts as
        // taken. A status that cannot be read counts as free, which lets the loop end.
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate;
    }
}

// The error is dropped because the caller is already returning the failure that led here.
void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace

Status export_distribution(std::string_view name, const fs::path& file, bool vhd) {
    auto registered = is_registered(name);
    if (!registered)
        return std::move(registered).error();
    if (!*registered)
        return error_message(fmt::format("{}: not registered", name));
    // Checked before the stop below, so a refused target leaves a running distribution running.
    KARV_TRY(check_export_target(name, file));

    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    if (*running) {
        report_line(fmt::format("{}: stopping before export ...", name));
        KARV_TRY(terminate_distribution(name));
    }

    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            return io_error_on(file.parent_path(), ec);
    }
    report_line(fmt::format("{}: exporting to {} ...", name, path_text(file.filename())));

    auto partial = partial_path_for(file);
    // Must exist before wsl.exe starts, so that Ctrl+C during the export leaves no partial file.
    RemoveOnInterrupt remove_partial(partial);
    Args args{"--export", std::string(name), path_text(partial)};
    if (vhd)
        args.push_back("--vhd");
    auto run = run_wsl(args);
    if (!run) {
        remove_quietly(partial);
        return std::move(run).error();
    }
    if (run->exit_code != 0) {
        remove_quietly(partial); // only what this run wrote; an older backup stays
        return error_message(fmt::format("{}: export failed — {}", name, error_head(*run)));
    }
    // A status 0 with no file, or an empty one, is no backup: an older one is worth more.
    std::error_code size_ec;
    auto written = fs::file_size(partial, size_ec);
    if (size_ec || written == 0) {
        remove_quietly(partial);
        return error_message(fmt::format("{}: export produced no data", name));
    }
    if (auto placed = platform::replace_file(partial, file); !placed) {
        remove_quietly(partial);
        return std::move(placed).error();
    }

    std::error_code ec;
    // The backup is already in place here: a size that cannot be read is reported as 0 and does
    // not turn success into failure.
    auto size = fs::file_size(file, ec);
    report_line(fmt::format("{}: exported {}", name, human_size(ec ? 0 : size)));
    return success();
}

} // namespace karv
