// How the values of WSL's records are read: which types count as text or as a 32-bit number.

#include "core/registry/registry.hpp"

#include "core/platform/utf16_text.hpp"
#include "core/text/device_prefix.hpp"
#include "core/text/path_text.hpp"

namespace karv {

using platform::RegType;

namespace {

bool has_type(const platform::RegValue& value, RegType type) {
    return value.type == static_cast<std::uint32_t>(type);
}

} // namespace

std::optional<std::string> registry_text(const std::optional<platform::RegValue>& value) {
    if (!value)
        return std::nullopt;
    bool multi = has_type(*value, RegType::MultiSz);
    if (!multi && !has_type(*value, RegType::Sz) && !has_type(*value, RegType::ExpandSz))
        return std::nullopt;
    std::string bytes(value->data.begin(), value->data.end());
    bytes.resize(bytes.size() / 2 * 2);
    // Trailing NULs go first, so that a multi-string's final terminators do not become line
    // feeds; the NULs left between its strings separate them.
    while (bytes.size() >= 2 && bytes[bytes.size() - 2] == '\0' && bytes.back() == '\0')
        bytes.resize(bytes.size() - 2);
    std::string text = platform::utf8_from_utf16le(bytes);
    if (multi) {
        for (char& c : text)
            if (c == '\0')
                c = '\n';
    }
    return text;
}

std::optional<std::uint32_t> registry_u32(const std::optional<platform::RegValue>& value) {
    if (!value || value->data.size() != 4)
        return std::nullopt;
    const auto& d = value->data;
    if (has_type(*value, RegType::Dword))
        return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 |
               std::uint32_t(d[3]) << 24;
    if (has_type(*value, RegType::DwordBigEndian))
        return std::uint32_t(d[3]) | std::uint32_t(d[2]) << 8 | std::uint32_t(d[1]) << 16 |
               std::uint32_t(d[0]) << 24;
    return std::nullopt;
}

std::optional<std::string>
vhd_file_name_from_registry(const std::optional<platform::RegValue>& value) {
    if (!value)
        return std::string(default_vhd_file_name);
    auto text = registry_text(value);
    if (!text || text->empty() || *text == "." || *text == ".." ||
        text->find_first_of(std::string_view("\\/:\0", 4)) != std::string::npos)
        return std::nullopt;
    return text;
}

std::filesystem::path base_path_from_registry(std::string_view text) {
    constexpr std::string_view verbatim = "\\\\?\\";
    // WSL writes a folder on a share as "\\?\UNC\server\share\…": the share is its root.
    if (auto plain = text::without_device_prefix(text); plain != text && text.starts_with(verbatim))
        return path_from_utf8(plain);
    if (text.size() > 3 && text.starts_with(verbatim))
        text.remove_prefix(verbatim.size());
    return path_from_utf8(text);
}

} // namespace karv
