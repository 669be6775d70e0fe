/*
 * Brings a distribution to the running state before something is run in it. enter_distro looks it
 * up, boots it if it is stopped and saves the list; boot alone changes only the object in memory.
 */
#include "fakehost/wsl_boot.hpp"

#include "core/platform/environment.hpp"
#include "core/text/path_text.hpp"
#include "fakehost/state.hpp"

#include <filesystem>

namespace fake::wsl {
namespace {

void first_boot(Distro& d) {
    // The mark is set after a failure too, so a failed first boot is not tried again.
    if (d.extra.contains("cloud_init"))
        return;
    auto profile = karv::platform::get_env("USERPROFILE").value_or(".");
    auto seed = read_file(karv::path_from_utf8(profile) / ".cloud-init" /
                          karv::path_from_utf8(d.name + ".user-data"))
                    .value_or("");
    d.extra["seed"] = seed;
    if (switch_on("cloud-init-fails")) {
        d.extra["cloud_init"] = "error";
        return;
    }
    d.extra["cloud_init"] = "done";
    // The line must match exactly, with two spaces of indentation and bare LF on both sides.
    if (seed.find("\n  - name: box\n") != std::string::npos)
        d.users["1000"] = "box";
}

} // namespace

void boot(Distro& distro) {
    distro.state = "Running";
    first_boot(distro);
}

Distro* enter_distro(std::vector<Distro>& distros, const std::string& name) {
    auto* d = known_distro(distros, name);
    if (!d)
        return nullptr;
    if (d->state != "Running") {
        boot(*d);
        save_distros(distros);
    }
    return d;
}

bool matches(const ToolArgs& args, std::initializer_list<const char*> pattern) {
    if (args.size() != pattern.size())
        return false;
    std::size_t i = 0;
    for (const char* p : pattern) {
        if (std::string_view(p) != "*" && args[i] != p)
            return false;
        ++i;
    }
    return true;
}

} // namespace fake::wsl
