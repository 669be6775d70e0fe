// The registry stand-in: every key is a folder below karv-host/registry/HKCU/, its subkeys are
// subfolders and its values sit in the folder's values.json as {"name": {"type": N, "data":
// "<hex>"}}. Key and value names compare without ASCII letter case, as Windows compares them.
// Opening a key for reading needs what reading it takes on Windows (KEY_READ lists subkeys and
// queries values): a folder this user may list and enter, and a values file that is missing or
// a readable file holding a JSON object. Anything else is refused as Windows refuses a key whose
// security denies reading it.

#include "core/platform/registry.hpp"

#include "core/platform/posix/host_store.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "core/text/unicode.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karv::platform {

namespace fs = std::filesystem;

struct RegistryKey::Impl {
    fs::path dir;
};

namespace {

using karv::text::lower;

constexpr std::string_view values_file = "values.json";

bool same_name(std::string_view a, std::string_view b) {
    return lower(a) == lower(b);
}

fs::path hive_dir() {
    return posix::host_store_dir() / "registry" / "HKCU";
}

std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool usable_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The existing subfolder matching the name without letter case.
std::optional<fs::path> find_child(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    if (fs::is_directory(dir / std::string(name), ec))
        return dir / std::string(name);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && same_name(path_text(it->path().filename()), name))
            return it->path();
    }
    return std::nullopt;
}

Result<fs::path> resolve(fs::path dir, std::string_view path, bool create) {
    for (const auto& part : split_path(path)) {
        if (!usable_name(part))
            return io_error(EINVAL);
        if (auto child = find_child(dir, part)) {
            dir = *child;
            continue;
        }
        if (!create)
            return io_error(ENOENT);
        dir /= part;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            return io_error(ec.value());
    }
    return dir;
}

// The whole of a file, or the system's error code: a path that is no regular file (a folder
// named values.json) cannot be read as one.
int read_whole_file(const fs::path& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int code = S_ISDIR(info.st_mode) ? EISDIR : (errno ? errno : EINVAL);
        ::close(fd);
        return code;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int code = errno;
            ::close(fd);
            return code;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

// The key's values, or the error code of a key that cannot be read: no values file is a key
// without values; one that cannot be read, or is not a JSON object, makes the key unreadable.
Result<nlohmann::json> read_values(const fs::path& dir) {
    std::string text;
    if (int code = read_whole_file(dir / values_file, text)) {
        if (code == ENOENT)
            return nlohmann::json::object();
        return io_error(code);
    }
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return io_error(EACCES);
    return parsed;
}

nlohmann::json load_values(const fs::path& dir) {
    auto values = read_values(dir);
    return values ? std::move(*values) : nlohmann::json::object();
}

// Reading needs the folder listed and entered and the values read: file permissions refuse
// both to a user without the right, as a key's security does on Windows. A values file that is
// not a JSON object stands in for a key whose security lets nobody open it, which file
// permissions cannot do to root.
Status check_access(const fs::path& dir, RegAccess access) {
    if (::access(dir.c_str(), R_OK | X_OK) != 0)
        return io_error(errno);
    auto values = read_values(dir);
    if (!values)
        return std::move(values).error();
    if (access == RegAccess::Write && ::access(dir.c_str(), W_OK) != 0)
        return io_error(errno);
    return success();
}

Status save_values(const fs::path& dir, const nlohmann::json& values) {
    return posix::write_file_atomically(dir / values_file, values.dump(2) + "\n", 0644);
}

std::string hex(const std::vector<std::uint8_t>& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> unhex(std::string_view text) {
    if (text.size() % 2)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = karv::text::hex_digit_value(text[i]);
        int lo = karv::text::hex_digit_value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

// The stored spelling of a value name, matched without letter case.
std::optional<std::string> stored_name(const nlohmann::json& values, std::string_view name) {
    if (values.contains(std::string(name)))
        return std::string(name);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (same_name(it.key(), name))
            return it.key();
    return std::nullopt;
}

} // namespace

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

Result<RegistryKey> RegistryKey::open_current_user(std::string_view path, RegAccess access) {
    auto dir = resolve(hive_dir(), path, false);
    if (!dir)
        return std::move(dir).error();
    KARV_TRY(check_access(*dir, access));
    return RegistryKey(std::make_unique<Impl>(Impl{*dir}));
}

Result<RegistryKey> RegistryKey::create_current_user(std::string_view path) {
    std::error_code ec;
    fs::create_directories(hive_dir(), ec);
    if (ec)
        return io_error(ec.value());
    auto dir = resolve(hive_dir(), path, true);
    if (!dir)
        return std::move(dir).error();
    return RegistryKey(std::make_unique<Impl>(Impl{*dir}));
}

Result<RegistryKey> RegistryKey::open_subkey(std::string_view name, RegAccess access) const {
    auto dir = resolve(impl_->dir, name, false);
    if (!dir)
        return std::move(dir).error();
    KARV_TRY(check_access(*dir, access));
    return RegistryKey(std::make_unique<Impl>(Impl{*dir}));
}

Result<RegistryKey> RegistryKey::create_subkey(std::string_view name) const {
    auto dir = resolve(impl_->dir, name, true);
    if (!dir)
        return std::move(dir).error();
    return RegistryKey(std::make_unique<Impl>(Impl{*dir}));
}

Status RegistryKey::delete_subkey(std::string_view name) const {
    auto dir = resolve(impl_->dir, name, false);
    if (!dir)
        return success();
    std::error_code ec;
    fs::remove_all(*dir, ec);
    if (ec)
        return io_error(ec.value());
    return success();
}

// A listing that cannot be started or finished, or an entry whose kind cannot be told, leaves
// the names incomplete: a subkey may be missing from them.
RegistryKey::SubkeyNames RegistryKey::read_subkey_names() const {
    SubkeyNames listing;
    std::error_code ec;
    fs::directory_iterator it(impl_->dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = path_text(it->path().filename());
        std::error_code kind_ec;
        bool folder = it->is_directory(kind_ec);
        if (kind_ec && kind_ec != std::errc::no_such_file_or_directory)
            listing.complete = false;
        if (!folder)
            continue;
        if (unicode::is_valid_utf8(name))
            listing.names.push_back(name);
        else
            listing.complete = false;
    }
    if (ec)
        listing.complete = false;
    std::sort(listing.names.begin(), listing.names.end(),
              [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    return listing;
}

std::optional<RegValue> RegistryKey::query_value(std::string_view name) const {
    auto values = load_values(impl_->dir);
    auto key = stored_name(values, name);
    if (!key)
        return std::nullopt;
    const auto& entry = values[*key];
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_number_unsigned() ||
        !entry.contains("data") || !entry["data"].is_string())
        return std::nullopt;
    auto data = unhex(entry["data"].get<std::string>());
    if (!data)
        return std::nullopt;
    return RegValue{entry["type"].get<std::uint32_t>(), std::move(*data)};
}

Status RegistryKey::set_value(std::string_view name, const RegValue& value) const {
    auto values = load_values(impl_->dir);
    if (auto key = stored_name(values, name))
        values.erase(*key);
    values[std::string(name)] = {{"type", value.type}, {"data", hex(value.data)}};
    return save_values(impl_->dir, values);
}

Status RegistryKey::delete_value(std::string_view name) const {
    auto values = load_values(impl_->dir);
    auto key = stored_name(values, name);
    if (!key)
        return success();
    values.erase(*key);
    return save_values(impl_->dir, values);
}

} // namespace karv::platform
