#include "fakehost/lxss_record.hpp"

#include "core/platform/registry.hpp"
#include "core/registry/registry.hpp"
#include "fakehost/state.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace fake::wsl {
namespace {

using karv::platform::RegistryKey;

// Flags WSL gives a WSL 2 distribution it imports (interop, path, drive mounting, version 2).
constexpr std::uint32_t imported_flags = 15;

void fail(const karv::Error& error) {
    write_err("fake wsl.exe: registry: " + error.text() + "\r\n");
    std::exit(96);
}

RegistryKey lxss() {
    auto key = RegistryKey::create_current_user(karv::lxss_key_path);
    if (!key.ok())
        fail(key.error());
    return std::move(*key);
}

} // namespace

std::string new_guid() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    auto a = gen(), b = gen();
    char text[64];
    std::snprintf(text, sizeof text, "{%08x-%04x-4%03x-8%03x-%012llx}",
                  static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xffff),
                  static_cast<unsigned>(a & 0xfff), static_cast<unsigned>((b >> 48) & 0xfff),
                  static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return text;
}

void write_lxss_record(const Distro& distro) {
    auto root = lxss();
    auto key = root.create_subkey(distro.guid);
    if (!key.ok())
        fail(key.error());
    for (auto status : {key->set_string("DistributionName", distro.name),
                        key->set_string("BasePath", distro.base_path),
                        key->set_string("VhdFileName", distro.vhd_file),
                        key->set_dword("Version", static_cast<std::uint32_t>(distro.version)),
                        key->set_dword("DefaultUid", distro.default_uid),
                        key->set_dword("Flags", imported_flags)})
        if (!status.ok())
            fail(status.error());
    if (!karv::registry_text(root.query_value("DefaultDistribution"))) {
        auto status = root.set_string("DefaultDistribution", distro.guid);
        if (!status.ok())
            fail(status.error());
    }
}

void register_distro(std::vector<Distro>& distros, Distro distro, bool recorded) {
    distro.is_default = true;
    for (const auto& other : distros)
        if (other.is_default)
            distro.is_default = false;
    distros.push_back(distro);
    save_distros(distros);
    if (recorded)
        write_lxss_record(distro);
}

void remove_lxss_record(const Distro& distro) {
    auto root = lxss();
    auto status = root.delete_subkey(distro.guid);
    if (!status.ok())
        fail(status.error());
    if (karv::registry_text(root.query_value("DefaultDistribution")) == distro.guid)
        (void)root.delete_value("DefaultDistribution");
}

} // namespace fake::wsl
