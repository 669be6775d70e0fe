#include "core/backup/backup.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/new_disk_folder.hpp"
#include "core/util/interrupt_cleanup.hpp"
#include "core/util/temp_dir.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

Status clone_distribution(std::string_view source, std::string_view name) {
    auto source_registered = is_registered(source);
    if (!source_registered)
        return std::move(source_registered).error();
    if (!*source_registered)
        return error_message(fmt::format("{}: not registered", source));
    KARV_TRY(check_new_distro_name(name));
    auto taken = is_registered(name);
    if (!taken)
        return std::move(taken).error();
    if (*taken)
        return error_message(fmt::format("{}: already registered", name));
    // Before the export, so that a refused folder costs no tarball.
    KARV_TRY(check_new_disk_folder(name));

    // The tarball is named after the source, a name WSL already holds: one such as "../x" or
    // "NUL" would put it outside the temporary folder, or nowhere.
    KARV_TRY(check_name_as_file_name(source));
    auto folder = TempDir::create("karv-clone-");
    if (!folder)
        return std::move(folder).error();
    // A whole distribution's tarball must not stay in the temporary folder after Ctrl+C.
    RemoveOnInterrupt remove_folder(folder->path());
    auto tarball = folder->path() / path_from_utf8(fmt::format("{}.tar", source));
    KARV_TRY(export_distribution(source, tarball, false));
    return import_distribution(name, tarball);
}

} // namespace karv
