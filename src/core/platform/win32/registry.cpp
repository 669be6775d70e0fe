#include "core/platform/registry.hpp"

#include "core/platform/win32/text.hpp"

#include <windows.h>

namespace karv::platform {

struct RegistryKey::Impl {
    HKEY key = nullptr;
    ~Impl() {
        if (key)
            RegCloseKey(key);
    }
};

namespace {

REGSAM sam(RegAccess access) {
    return access == RegAccess::Read ? KEY_READ : KEY_WRITE;
}

Error os_failure(LSTATUS status) {
    return io_error(static_cast<int>(status));
}

} // namespace

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

Result<RegistryKey> RegistryKey::open_current_user(std::string_view path, RegAccess access) {
    auto impl = std::make_unique<Impl>();
    LSTATUS status =
        RegOpenKeyExW(HKEY_CURRENT_USER, win32::widen(path).c_str(), 0, sam(access), &impl->key);
    if (status != ERROR_SUCCESS)
        return os_failure(status);
    return RegistryKey(std::move(impl));
}

Result<RegistryKey> RegistryKey::create_current_user(std::string_view path) {
    auto impl = std::make_unique<Impl>();
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, win32::widen(path).c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                                     &impl->key, nullptr);
    if (status != ERROR_SUCCESS)
        return os_failure(status);
    return RegistryKey(std::move(impl));
}

Result<RegistryKey> RegistryKey::open_subkey(std::string_view name, RegAccess access) const {
    auto impl = std::make_unique<Impl>();
    LSTATUS status =
        RegOpenKeyExW(impl_->key, win32::widen(name).c_str(), 0, sam(access), &impl->key);
    if (status != ERROR_SUCCESS)
        return os_failure(status);
    return RegistryKey(std::move(impl));
}

Result<RegistryKey> RegistryKey::create_subkey(std::string_view name) const {
    auto impl = std::make_unique<Impl>();
    LSTATUS status =
        RegCreateKeyExW(impl_->key, win32::widen(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &impl->key, nullptr);
    if (status != ERROR_SUCCESS)
        return os_failure(status);
    return RegistryKey(std::move(impl));
}

Status RegistryKey::delete_subkey(std::string_view name) const {
    LSTATUS status = RegDeleteTreeW(impl_->key, win32::widen(name).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return os_failure(status);
    return success();
}

RegistryKey::SubkeyNames RegistryKey::read_subkey_names() const {
    SubkeyNames listing;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256]; // key names are at most 255 characters
        DWORD length = 256;
        LSTATUS status =
            RegEnumKeyExW(impl_->key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS) {
            listing.complete = false;
            continue;
        }
        std::wstring_view wide(name, length);
        bool valid = true;
        for (std::size_t i = 0; i < wide.size() && valid; ++i) {
            wchar_t c = wide[i];
            if (c >= 0xD800 && c <= 0xDBFF) {
                valid = i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
                ++i;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                valid = false;
            }
        }
        if (valid)
            listing.names.push_back(win32::narrow(wide));
        else
            listing.complete = false;
    }
    return listing;
}

std::optional<RegValue> RegistryKey::query_value(std::string_view name) const {
    std::wstring wide = win32::widen(name);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(impl_->key, wide.c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        RegValue value{type, std::vector<std::uint8_t>(size)};
        status = RegQueryValueExW(impl_->key, wide.c_str(), nullptr, &type,
                                  value.data.empty() ? nullptr : value.data.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue; // the value grew between the two calls
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        value.type = type;
        value.data.resize(size);
        return value;
    }
    return std::nullopt;
}

Status RegistryKey::set_value(std::string_view name, const RegValue& value) const {
    LSTATUS status = RegSetValueExW(impl_->key, win32::widen(name).c_str(), 0, value.type,
                                    value.data.empty() ? nullptr : value.data.data(),
                                    static_cast<DWORD>(value.data.size()));
    if (status != ERROR_SUCCESS)
        return os_failure(status);
    return success();
}

Status RegistryKey::delete_value(std::string_view name) const {
    LSTATUS status = RegDeleteValueW(impl_->key, win32::widen(name).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return os_failure(status);
    return success();
}

} // namespace karv::platform
