#include "core/settings/settings.hpp"

#include "core/platform/credentials.hpp"
#include "core/settings/file_io.hpp"
#include "core/text/path_text.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>
#include <mutex>
#include <optional>

namespace karv {
namespace fs = std::filesystem;

namespace {

// The window's UI and worker threads both load and save; one process never interleaves them.
// It is taken only once the file lock is held, so whoever waits for it waits on this process
// alone, never on another program.
std::timed_mutex& settings_mutex() {
    static std::timed_mutex m;
    return m;
}

// The password in the store: empty when there is none, none when the store cannot be read.
std::optional<std::string> stored_password() {
    auto stored = platform::read_credential(platform::proxy_credential_target);
    if (!stored.ok())
        return std::nullopt;
    return stored.value() ? stored.value()->secret : std::string();
}

// An empty password removes the stored one, but only one that can be read: a credential the
// store cannot give back (damaged, or the store unavailable) may still hold the user's password,
// and a save that never saw it has no business deleting it. The save goes on without touching
// it; so does one whose load could not read it, even when the store answers now.
Result<PasswordSave> store_password(const Proxy& proxy) {
    using Kind = PasswordSave::Kind;
    if (!proxy.password.empty()) {
        KARV_TRY(platform::write_credential(platform::proxy_credential_target,
                                            {proxy.username, proxy.password}));
        return PasswordSave{Kind::Stored, {}};
    }
    if (proxy.password_unread)
        return PasswordSave{Kind::KeptUnread, {}};
    auto stored = platform::read_credential(platform::proxy_credential_target);
    if (!stored.ok())
        return PasswordSave{Kind::KeptUnreadable, stored.error().text()};
    if (stored.value())
        KARV_TRY(platform::delete_credential(platform::proxy_credential_target));
    return PasswordSave{Kind::NoneStored, {}};
}

Result<Settings> read_unlocked();
Settings load_unlocked();
Result<PasswordSave> save_unlocked(const Settings& settings);

// The data folder is created first: the lock file lies in it.
Status create_data_folder() {
    fs::path folder = settings_path().parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return filesystem_error(ec, path_text(folder));
    return success();
}

Result<platform::FileLock> lock_settings_file() {
    KARV_TRY(create_data_folder());
    return lock_for_update(settings_path());
}

Result<PasswordSave> load_change_save(const std::function<Status(Settings&)>& change) {
    Settings settings = load_unlocked();
    KARV_TRY(change(settings));
    return save_unlocked(settings);
}

Status without_outcome(const Result<PasswordSave>& saved) {
    if (!saved)
        return saved.error();
    return success();
}

} // namespace

fs::path settings_path() {
    return data_dir() / "settings.json";
}

Settings load_settings() {
    std::lock_guard lock(settings_mutex());
    return load_unlocked();
}

Result<Settings> read_settings() {
    std::lock_guard lock(settings_mutex());
    return read_unlocked();
}

Status save_settings(const Settings& settings) {
    auto file_lock = lock_settings_file();
    if (!file_lock)
        return std::move(file_lock).error();
    std::lock_guard lock(settings_mutex());
    return without_outcome(save_unlocked(settings));
}

Status update_settings(const std::function<Status(Settings&)>& change) {
    return without_outcome(update_settings_with_password_outcome(change));
}

Result<PasswordSave>
update_settings_with_password_outcome(const std::function<Status(Settings&)>& change) {
    auto file_lock = lock_settings_file();
    if (!file_lock)
        return std::move(file_lock).error();
    std::lock_guard lock(settings_mutex());
    return load_change_save(change);
}

Result<bool> try_update_settings(std::chrono::milliseconds wait,
                                 const std::function<Status(Settings&)>& change) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    KARV_TRY(create_data_folder());
    auto file_lock = lock_for_update_within(settings_path(), wait);
    if (!file_lock)
        return std::move(file_lock).error();
    if (!*file_lock)
        return false;
    std::unique_lock lock(settings_mutex(), std::defer_lock);
    if (!lock.try_lock_until(deadline))
        return false;
    KARV_TRY(load_change_save(change));
    return true;
}

namespace {

// The password from the store and a usable font scale.
Settings completed(Settings settings) {
    if (settings.proxy.password.empty()) {
        auto stored = stored_password();
        settings.proxy.password_unread = !stored;
        settings.proxy.password = stored.value_or("");
    }
    settings.font_scale = normalise_font_scale(settings.font_scale);
    return settings;
}

Result<Settings> read_unlocked() {
    fs::path path = settings_path();
    FileText file = read_whole_file(path);
    if (file.state == FileText::State::Unreadable)
        return Error::io(fmt::format("{} could not be read — {}", path_text(path), file.reason));
    if (file.state == FileText::State::Missing)
        return completed(Settings{});
    auto parsed = parse_settings_json(file.bytes);
    if (!parsed)
        return error_message(
            fmt::format("{} could not be read — not valid settings JSON", path_text(path)));
    return completed(std::move(*parsed));
}

Settings load_unlocked() {
    auto loaded = read_unlocked();
    return loaded ? std::move(*loaded) : completed(Settings{});
}

Result<PasswordSave> save_unlocked(const Settings& settings) {
    fs::path path = settings_path();

    // A file that exists but cannot be used read as the defaults; the user's text in it must
    // not vanish under this save.
    FileText current = read_whole_file(path);
    if (current.state == FileText::State::Unreadable ||
        (current.state == FileText::State::Read && !parse_settings_json(current.bytes)))
        KARV_TRY(set_aside_invalid(path));

    auto password = store_password(settings.proxy);
    if (!password)
        return std::move(password).error();
    KARV_TRY(write_file_atomically(path, settings_json_text(settings)));
    return password;
}

} // namespace

} // namespace karv
