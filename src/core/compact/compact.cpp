/*
 * Shrinks a distribution's virtual disk and reports how much space came back. The registry record
 * leads to the disk file, whose size is taken before and after. A running distribution is trimmed
 * from inside, then WSL is stopped, and the compaction methods are tried in order until one
 * succeeds. An Error from a method ends the work at once, while an unsuccessful outcome leads to a
 * retry or to the next method.
 */
#include "core/compact/compact.hpp"

#include "core/info/human_size.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/manage/manage.hpp"
#include "core/process/runner.hpp"
#include "core/registry/registry.hpp"
#include "core/report.hpp"
#include "core/util/clock.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>
#include <functional>

namespace karv {
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Method = std::function<Result<CompactOutcome>(const fs::path&)>;

Result<std::uintmax_t> disk_size(const fs::path& disk) {
    std::error_code ec;
    auto size = fs::file_size(disk, ec);
    if (ec)
        return io_error_on(disk, ec);
    return size;
}

// The disk file the record names, which must be there: ext4.vhdx unless the disk was
// registered where it lies.
Result<fs::path> disk_of(const DistroRecord& record) {
    if (!record.vhd_file_name)
        return error_message(fmt::format("{}: the WSL registry record {} names no disk file in "
                                         "{} — VhdFileName is not a plain file name",
                                         record.name, record.key, path_text(record.base_path)));
    auto disk = record.disk_file();
    std::error_code ec;
    // ec only keeps the call from throwing: a disk that cannot be examined is not seen as a
    // regular file and gets the same message as a missing one.
    if (!disk || !fs::is_regular_file(fs::status(*disk, ec)))
        return error_message(fmt::format("{}: no {} at {}", record.name, *record.vhd_file_name,
                                         path_text(record.base_path)));
    return std::move(*disk);
}

// Whether this Windows has Optimize-VHD (the Hyper-V module); any failure of the probe,
// the time limit included, counts as no.
bool optimize_vhd_available() {
    auto probe = run_captured({"powershell", "-NoProfile", "-NonInteractive", "-Command",
                               "Get-Command Optimize-VHD -ErrorAction SilentlyContinue"},
                              std::nullopt, time_limit(30s));
    if (!probe)
        return false;
    // With SilentlyContinue a missing cmdlet prints nothing, so the answer is read from the
    // output: text other than white space means the cmdlet was found.
    return probe->stdout_text.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

} // namespace

Status compact_distribution(std::string_view name) {
    auto record = find_distro_record(name);
    if (!record)
        return std::move(record).error();
    auto found = disk_of(*record);
    if (!found)
        return std::move(found).error();
    const auto& disk = *found;
    // Measured before anything is trimmed or stopped, so an unreadable disk ends the work with WSL
    // untouched.
    auto before = disk_size(disk);
    if (!before)
        return std::move(before).error();

    auto running = is_running(name);
    if (!running)
        return std::move(running).error();
    // A stopped distribution is not booted just to be trimmed.
    if (*running) {
        report_line(fmt::format("{}: trimming the filesystem ...", name));
        auto trim = run_wsl({"-d", std::string(name), "--user", "root", "--exec", "fstrim", "/"});
        if (!trim)
            return std::move(trim).error();
    }
    // Must follow the trim, which needs the distribution running, and precede the methods, which
    // need the disk file released.
    KARV_TRY(stop_everything(name));
    report_line(fmt::format("{}: compacting {} (administrator permission required) ...", name,
                            human_size(*before)));

    std::vector<Method> methods;
    if (optimize_vhd_available())
        methods.emplace_back(compact_with_optimize_vhd);
    // Added unconditionally, so the list is never empty and diskpart is the fallback when
    // Optimize-VHD fails.
    methods.emplace_back(compact_with_diskpart);

    // Two pauses serve three attempts: 3 s after the first failure and 8 s after the second. After
    // the third there is no wait; its detail alone is kept for the final message, so each failed
    // method contributes one entry.
    const std::chrono::milliseconds pauses[] = {3s, 8s};
    std::vector<std::string> failures;
    bool compacted = false;
    for (const auto& method : methods) {
        for (int attempt = 0; attempt < 3 && !compacted; ++attempt) {
            auto outcome = method(disk);
            if (!outcome)
                return std::move(outcome).error();
            if (outcome->succeeded)
                compacted = true;
            else if (attempt < 2)
                pause_for(pauses[attempt]);
            else
                failures.push_back(outcome->detail);
        }
        if (compacted)
            break;
    }
    if (!compacted) {
        std::string joined;
        for (const auto& f : failures)
            joined += (joined.empty() ? "" : "; ") + f;
        return error_message(fmt::format("{}: could not compact the disk — {}", name, joined));
    }

    pause_for(2s);
    auto after = disk_size(disk);
    if (!after)
        return std::move(after).error();
    // The sizes are unsigned, so the subtraction is made only when the disk shrank; a disk of
    // equal or larger size would otherwise wrap to a huge number.
    if (*before > *after)
        report_line(fmt::format("{}: recovered {}", name, human_size(*before - *after)));
    else
        report_line(fmt::format(
            "{}: nothing left to recover — the disk is already as small as it can be", name));
    return success();
}

} // namespace karv
