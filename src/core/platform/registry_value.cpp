#include "core/platform/registry.hpp"

#include "core/platform/utf16_text.hpp"

namespace karv::platform {

RegValue reg_sz_value(std::string_view utf8) {
    std::string bytes = utf16le_from_utf8(utf8);
    bytes.append(2, '\0');
    return {static_cast<std::uint32_t>(RegType::Sz), {bytes.begin(), bytes.end()}};
}

RegValue reg_dword_value(std::uint32_t value) {
    return {static_cast<std::uint32_t>(RegType::Dword),
            {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
}

Status RegistryKey::set_dword(std::string_view name, std::uint32_t value) const {
    return set_value(name, reg_dword_value(value));
}

Status RegistryKey::set_string(std::string_view name, std::string_view utf8) const {
    return set_value(name, reg_sz_value(utf8));
}

} // namespace karv::platform
