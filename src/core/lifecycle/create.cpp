#include "core/lifecycle/lifecycle.hpp"

#include "core/download/download.hpp"
#include "core/lifecycle/default_password.hpp"
#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/new_disk_folder.hpp"
#include "core/lifecycle/seed.hpp"
#include "core/platform/file_lock.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>
#include <system_error>

namespace karv {
namespace {

Status import_image(std::string_view name, const std::filesystem::path& image) {
    auto folder = data_dir() / path_from_utf8(name);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return io_error_on(folder, ec);

    report_line(fmt::format("{}: importing WSL distribution ...", name));
    return run_wsl_checked(
        {"--import", std::string(name), path_text(folder), path_text(image), "--version", "2"},
        fmt::format("{}: wsl --import failed", name));
}

Status refuse_registered(std::string_view name) {
    auto registered = is_registered(name);
    if (!registered.ok())
        return std::move(registered).error();
    if (*registered)
        return error_message(fmt::format("{}: already registered", name));
    return success();
}

// One create of a name at a time, across processes. Without it, of two creates that both
// found the name free, the one whose import fails would remove the seed that the other's new
// distribution needs at its first start. The lock file lies in the download cache, a folder no
// distribution can be named after, and stays for the next create.
Result<platform::FileLock> lock_name_for_create(std::string_view name) {
    auto cache = data_subdir({"cache"});
    if (!cache)
        return std::move(cache).error();
    auto path = *cache / path_from_utf8(fmt::format("{}.create.lock", name));
    auto at_once = platform::FileLock::try_acquire(path, std::chrono::milliseconds(0));
    if (!at_once)
        return std::move(at_once).error();
    if (*at_once)
        return std::move(**at_once);
    report_line(fmt::format("{}: another karv is creating it — waiting ...", name));
    return platform::FileLock::acquire(path);
}

} // namespace

Status create_distribution(std::string_view name) {
    KARV_TRY(check_new_distro_name(name));
    KARV_TRY(refuse_registered(name));
    auto lock = lock_name_for_create(name);
    if (!lock.ok())
        return std::move(lock).error();
    // Asked again under the lock: another create may have registered it meanwhile. The folder
    // is looked at only under it too: the other create's import fills it before WSL lists
    // the name.
    KARV_TRY(refuse_registered(name));
    KARV_TRY(check_new_disk_folder(name));

    auto image = cached_download(image_file_name, image_url());
    if (!image.ok())
        return std::move(image).error();

    auto seed = seed_path(name);
    if (!seed.ok())
        return std::move(seed).error();
    auto password_hash = default_user_password_hash();
    if (!password_hash.ok())
        return std::move(password_hash).error();
    KARV_TRY(write_file_bytes(*seed, render_user_data(name, *password_hash)));
    auto imported = import_image(name, *image);
    if (!imported.ok()) {
        // A seed without its distribution would wait for a later one of the same name.
        std::error_code ignored;
        std::filesystem::remove(*seed, ignored);
    }
    return imported;
}

} // namespace karv
