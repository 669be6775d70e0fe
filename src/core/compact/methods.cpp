/*
 * Carries out single compaction attempts, by Optimize-VHD or by diskpart. Each attempt builds its
 * script text from the disk path, runs it through run_elevated and turns the batch's exit code and
 * output into a CompactOutcome. Retries are left to the caller.
 */
#include "core/compact/compact.hpp"

#include "core/elevation/elevated_batch.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/process/failure_text.hpp"
#include "core/text/ascii.hpp"
#include "core/text/powershell_quote.hpp"
#include "core/util/temp_dir.hpp"

#include <fmt/format.h>

namespace karv {

std::string optimize_vhd_script(const std::filesystem::path& disk) {
    // The quotes come from the helper, so the format string has none: C:\it's\ext4.vhdx becomes
    // 'C:\it''s\ext4.vhdx'.
    return fmt::format("Optimize-VHD -Path {} -Mode Full",
                       text::powershell_single_quoted(path_text(disk)));
}

std::string diskpart_script(const std::filesystem::path& disk) {
    // diskpart compacts a disk that is attached read-only, hence the attach first; the detach
    // keeps it from staying attached. A Windows file name cannot contain a double quote, so the
    // path fits between quotes as it is.
    return fmt::format("select vdisk file=\"{}\"\r\n"
                       "attach vdisk readonly\r\n"
                       "compact vdisk\r\n"
                       "detach vdisk\r\n"
                       "exit\r\n",
                       path_text(disk));
}

Result<CompactOutcome> compact_with_optimize_vhd(const std::filesystem::path& disk) {
    auto batch = run_elevated("karv", {{{"powershell", "-NoProfile", "-NonInteractive", "-Command",
                                         optimize_vhd_script(disk)}}});
    if (!batch)
        return std::move(batch).error();
    return CompactOutcome{batch->exit_code == 0,
                          fmt::format("Optimize-VHD said: {}", error_head(*batch))};
}

Result<CompactOutcome> compact_with_diskpart(const std::filesystem::path& disk) {
    // The folder must stay in scope until run_elevated returns, since diskpart reads its script
    // from there.
    auto folder = TempDir::create("karv-compact-");
    if (!folder)
        return std::move(folder).error();
    auto script = folder->path() / "compact.txt";
    KARV_TRY(write_file_bytes(script, diskpart_script(disk)));

    auto batch = run_elevated("karv", {{{"diskpart", "/s", path_text(script)}}});
    if (!batch)
        return CompactOutcome{false,
                              fmt::format("diskpart could not be run: {}", batch.error().text())};
    // diskpart always writes its banner: a batch that ends with 0 and holds none of its words
    // never ran it (its line did not reach cmd as written), and nothing was compacted.
    if (batch->exit_code == 0 && text::trim(batch->stdout_text).empty())
        return CompactOutcome{false, "diskpart did not run: the batch ended without a word of it"};
    // diskpart prints its banner first, so the end of the output is the likelier place for the
    // reason; the head is used only when the tail is empty.
    auto said = error_tail(*batch);
    if (said.empty())
        said = error_head(*batch);
    return CompactOutcome{batch->exit_code == 0, fmt::format("diskpart said: {}", said)};
}

} // namespace karv
