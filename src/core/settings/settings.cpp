#include "core/settings/settings.hpp"

#include "core/platform/credentials.hpp"
#include "core/settings/file_io.hpp"
#include "core/text/path_text.hpp"
#include "core/wsl/wsl.hpp"

#include <mutex>

namespace karv {
namespace fs = std::filesystem;

namespace {

// The window's UI and worker threads both load and save; one process never interleaves them.
std::mutex& settings_mutex() {
    static std::mutex m;
    return m;
}

std::string stored_password() {
    auto stored = platform::read_credential(platform::proxy_credential_target);
    if (!stored.ok() || !stored.value())
        return {};
    return stored.value()->secret;
}

Status store_password(const Proxy& proxy) {
    if (proxy.password.empty())
        return platform::delete_credential(platform::proxy_credential_target);
    return platform::write_credential(platform::proxy_credential_target,
                                      {proxy.username, proxy.password});
}

Settings load_unlocked();
Status save_unlocked(const Settings& settings);

// The data folder is created first: the lock file lies in it.
Result<platform::FileLock> lock_settings_file() {
    fs::path path = settings_path();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return filesystem_error(ec, path_text(path.parent_path()));
    return lock_for_update(path);
}

} // namespace

fs::path settings_path() {
    return data_dir() / "settings.json";
}

Settings load_settings() {
    std::lock_guard lock(settings_mutex());
    return load_unlocked();
}

Status save_settings(const Settings& settings) {
    std::lock_guard lock(settings_mutex());
    auto file_lock = lock_settings_file();
    if (!file_lock)
        return std::move(file_lock).error();
    return save_unlocked(settings);
}

Status update_settings(const std::function<Status(Settings&)>& change) {
    std::lock_guard lock(settings_mutex());
    auto file_lock = lock_settings_file();
    if (!file_lock)
        return std::move(file_lock).error();
    Settings settings = load_unlocked();
    KARV_TRY(change(settings));
    return save_unlocked(settings);
}

namespace {

Settings load_unlocked() {
    Settings settings;
    FileText file = read_whole_file(settings_path());
    if (file.state == FileText::State::Read)
        if (auto parsed = parse_settings_json(file.bytes))
            settings = std::move(*parsed);
    if (settings.proxy.password.empty())
        settings.proxy.password = stored_password();
    settings.font_scale = normalise_font_scale(settings.font_scale);
    return settings;
}

Status save_unlocked(const Settings& settings) {
    fs::path path = settings_path();

    // A file that exists but cannot be used read as the defaults; the user's text in it must
    // not vanish under this save.
    FileText current = read_whole_file(path);
    if (current.state == FileText::State::Unreadable ||
        (current.state == FileText::State::Read && !parse_settings_json(current.bytes)))
        KARV_TRY(set_aside_invalid(path));

    KARV_TRY(store_password(settings.proxy));
    return write_file_atomically(path, settings_json_text(settings));
}

} // namespace

} // namespace karv
