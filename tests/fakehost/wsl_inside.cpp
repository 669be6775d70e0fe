// The simulated wsl.exe's commands inside a distribution: cat and id, which several forms run,
// and the queries that the details use: /etc/os-release, the IPv4 addresses and the root file
// system's use. Their output is the Linux programs' own
// UTF-8, whatever WSL_UTF8 says. Like WSL, running one starts a stopped distribution.
//
// A distribution's "extra" may hold "df": {"size", "used", "available"} to change the df figures.

#include "fakehost/wsl_inside.hpp"

#include "fakehost/state.hpp"
#include "fakehost/wsl_boot.hpp"

#include <cstdint>

namespace fake::wsl {

int cat_file(const std::string& name, const std::string& path) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    auto file = d->files.find(path);
    if (file == d->files.end()) {
        write_err("cat: " + path + ": No such file or directory\n");
        return 1;
    }
    write_out(file->second);
    return 0;
}

int user_name(const std::string& name, const std::string& uid) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    auto user = d->users.find(uid);
    if (user == d->users.end()) {
        // The switch id-message ("stdout" or "both") sends id's message to standard output
        // instead of, or as well as, standard error.
        std::string message = "id: \xe2\x80\x98" + uid + "\xe2\x80\x99: no such user\n";
        auto where = switch_value("id-message").value_or("stderr");
        if (where != "stdout")
            write_err(message);
        if (where != "stderr")
            write_out(message);
        return 1;
    }
    write_out(user->second + "\n");
    return 0;
}

namespace {

// Recent WSL gives lo a second address, 10.255.255.254/32, besides 127.0.0.1/8.
int ip_addresses(const std::string& name) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    std::string text =
        "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536 qdisc noqueue state UNKNOWN group default qlen "
        "1000\n"
        "    inet 127.0.0.1/8 scope host lo\n"
        "       valid_lft forever preferred_lft forever\n"
        "    inet 10.255.255.254/32 brd 10.255.255.254 scope global lo\n"
        "       valid_lft forever preferred_lft forever\n"
        "2: eth0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc mq state UP group default qlen "
        "1000\n";
    if (!d->ipv4.empty())
        text += "    inet " + d->ipv4 +
                "/20 brd 172.20.15.255 scope global eth0\n"
                "       valid_lft forever preferred_lft forever\n";
    write_out(text);
    return 0;
}

int df_root(const std::string& name) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    auto figures = d->extra.value("df", nlohmann::json::object());
    std::uint64_t size = figures.value("size", std::uint64_t{1081101176832});
    std::uint64_t used = figures.value("used", std::uint64_t{2147483648});
    std::uint64_t available = figures.value("available", std::uint64_t{1023961321472});
    write_out("Filesystem         1B-blocks       Used     Available Use% Mounted on\n"
              "/dev/sdd      " +
              std::to_string(size) + " " + std::to_string(used) + " " + std::to_string(available) +
              "   1% /\n");
    return 0;
}

std::optional<int> handle(const ToolArgs& a) {
    if (matches(a, {"-d", "*", "--exec", "cat", "/etc/os-release"}))
        return cat_file(a[1], a[4]);
    if (matches(a, {"-d", "*", "--exec", "ip", "-4", "addr", "show"}))
        return ip_addresses(a[1]);
    if (matches(a, {"-d", "*", "--exec", "df", "-B1", "/"}))
        return df_root(a[1]);
    return std::nullopt;
}

FAKE_WSL_HANDLER(handle);

} // namespace
} // namespace fake::wsl
