/*
 * Offers each wsl.exe call to the registered handlers and keeps the distributions as JSON. A call
 * first waits out the delay, then may fail as broken, and then goes through the handlers until one
 * answers. The lookups return pointers into the list the caller loaded, so a change lasts only
 * once save_distros has written that list.
 */
#include "fakehost/wsl.hpp"

#include "core/platform/environment.hpp"
#include "fakehost/state.hpp"

#include <chrono>
#include <thread>

namespace fake::wsl {
namespace {

// The list is created on first use, because registrars in other source files run during static
// initialisation, in no fixed order between files.
std::vector<Handler>& handlers() {
    static std::vector<Handler> list;
    return list;
}

// The switch wsl-delay-ms holds a number of milliseconds every call takes before it answers,
// as a real wsl.exe that waits on its service does.
void take_time() {
    auto value = switch_value("wsl-delay-ms");
    if (!value)
        return;
    // A value that is not a number means no delay.
    try {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(*value)));
    } catch (const std::exception&) {
    }
}

int run(const ToolArgs& args) {
    take_time();
    if (switch_on("wsl-broken")) {
        err("The Windows Subsystem for Linux is not installed.\r\n");
        return -1;
    }
    // The first handler with a value ends the search. The test is for presence, so an exit code of
    // 0 counts as an answer.
    for (Handler handler : handlers())
        if (auto code = handler(args))
            return *code;
    return unexpected("wsl.exe", args);
}

FAKE_TOOL("wsl.exe", run);

} // namespace

HandlerRegistrar::HandlerRegistrar(Handler handler) {
    handlers().push_back(handler);
}

// The switch wsl-utf16 makes it write UTF-16 whatever WSL_UTF8 says, as some versions do.
bool utf8_mode() {
    if (switch_on("wsl-utf16"))
        return false;
    auto v = karv::platform::get_env("WSL_UTF8");
    return v && *v == "1";
}

void out(std::string_view text) {
    write_out(utf8_mode() ? std::string(text) : utf16le(text));
}
void err(std::string_view text) {
    write_err(utf8_mode() ? std::string(text) : utf16le(text));
}

std::vector<Distro> load_distros() {
    std::vector<Distro> list;
    for (const auto& j : load_json("distros.json", nlohmann::json::array())) {
        Distro d;
        d.name = j.value("name", "");
        d.state = j.value("state", "Stopped");
        d.version = j.value("version", 2);
        d.is_default = j.value("is_default", false);
        d.guid = j.value("guid", "");
        d.base_path = j.value("base_path", "");
        // Passing the field itself as the default keeps the initialiser of Distro, here
        // "ext4.vhdx", when the key is absent.
        d.vhd_file = j.value("vhd_file", d.vhd_file);
        d.default_uid = j.value("default_uid", 0u);
        d.users = j.value("users", d.users);
        d.files = j.value("files", d.files);
        d.ipv4 = j.value("ipv4", d.ipv4);
        d.extra = j.value("extra", nlohmann::json::object());
        list.push_back(std::move(d));
    }
    return list;
}

// Replaces the whole file, so a distribution left out of the list is gone. The keys must match
// those in load_distros: a field added to one only is lost on the next round trip.
void save_distros(const std::vector<Distro>& distros) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& d : distros)
        list.push_back({{"name", d.name},
                        {"state", d.state},
                        {"version", d.version},
                        {"is_default", d.is_default},
                        {"guid", d.guid},
                        {"base_path", d.base_path},
                        {"vhd_file", d.vhd_file},
                        {"default_uid", d.default_uid},
                        {"users", d.users},
                        {"files", d.files},
                        {"ipv4", d.ipv4},
                        {"extra", d.extra}});
    save_json("distros.json", list);
}

// Names are compared exactly, including case. The pointer is valid until the list grows or goes
// away.
Distro* find_distro(std::vector<Distro>& distros, std::string_view name) {
    for (auto& d : distros)
        if (d.name == name)
            return &d;
    return nullptr;
}

Distro* known_distro(std::vector<Distro>& distros, std::string_view name) {
    auto* d = find_distro(distros, name);
    if (!d)
        err(not_found_text(name));
    return d;
}

std::string not_found_text(std::string_view) {
    return "There is no distribution with the supplied name.\r\nError code: "
           "Wsl/Service/WSL_E_DISTRO_NOT_FOUND\r\n";
}

} // namespace fake::wsl
