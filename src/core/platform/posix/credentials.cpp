// The credential-store stand-in: one JSON file per target under karv-host/credentials/, readable
// by the user alone (mode 0600), replaced atomically.

#include "core/platform/credentials.hpp"

#include "core/platform/posix/host_store.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace karv::platform {

namespace fs = std::filesystem;

namespace {

// The target as a file name: letters, digits, "-", "." and "_" kept, every other byte as %XX.
fs::path credential_file(std::string_view target) {
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (char c : target) {
        auto b = static_cast<unsigned char>(c);
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                     b == '-' || b == '_' || (b == '.' && !name.empty());
        if (plain) {
            name += c;
        } else {
            name += '%';
            name += digits[b >> 4];
            name += digits[b & 15];
        }
    }
    return posix::host_store_dir() / "credentials" / (name + ".json");
}

} // namespace

Result<std::optional<Credential>> read_credential(std::string_view target) {
    auto path = credential_file(target);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!fs::exists(path, ec) && !ec)
            return std::optional<Credential>();
        return io_error(ec ? ec.value() : EACCES);
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("user") ||
        !parsed["user"].is_string() || !parsed.contains("secret") || !parsed["secret"].is_string())
        return Error::io("the stored credential " + std::string(target) + " is damaged");
    return std::optional<Credential>(
        Credential{parsed["user"].get<std::string>(), parsed["secret"].get<std::string>()});
}

Status write_credential(std::string_view target, const Credential& credential) {
    nlohmann::json doc = {
        {"target", target}, {"user", credential.user}, {"secret", credential.secret}};
    auto text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return posix::write_file_atomically(credential_file(target), text, 0600);
}

Status delete_credential(std::string_view target) {
    std::error_code ec;
    fs::remove(credential_file(target), ec);
    if (ec)
        return io_error(ec.value());
    return success();
}

} // namespace karv::platform
