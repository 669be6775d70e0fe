// The simulated wsl.exe's forms that the host services use: reading and writing /etc/wsl.conf
// as root (and whether it exists), and the shell a terminal window opens. Like WSL, each starts a
// stopped distribution.

#include "fakehost/state.hpp"
#include "fakehost/wsl_boot.hpp"
#include "fakehost/wsl_inside.hpp"

namespace fake::wsl {
namespace {

constexpr std::string_view kBackupLine = "cp /etc/wsl.conf /etc/wsl.conf.bak 2>/dev/null || true\n";
constexpr std::string_view kWriteLine = "cat > /etc/wsl.conf <<'KARV_EOF'\n";
constexpr std::string_view kMarkerLine = "KARV_EOF\n";

// Only the one script the program writes is understood: back up, then a here-document into
// /etc/wsl.conf that ends at the first line that is exactly the marker.
int run_script(const std::string& name, const std::string& script) {
    std::string_view s = script;
    if (s.substr(0, kBackupLine.size()) != kBackupLine)
        return unexpected("wsl.exe sh -c", {script});
    s.remove_prefix(kBackupLine.size());
    if (s.substr(0, kWriteLine.size()) != kWriteLine)
        return unexpected("wsl.exe sh -c", {script});
    s.remove_prefix(kWriteLine.size());
    std::string body;
    bool ended = false;
    while (!s.empty()) {
        size_t lf = s.find('\n');
        std::string_view line = s.substr(0, lf == std::string_view::npos ? s.size() : lf + 1);
        s.remove_prefix(line.size());
        if (line == kMarkerLine || line == kMarkerLine.substr(0, kMarkerLine.size() - 1)) {
            ended = true;
            break;
        }
        body += line;
    }
    if (!ended || !s.empty())
        return unexpected("wsl.exe sh -c", {script});

    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    if (switch_on("wsl-conf-readonly")) {
        write_err("sh: 2: cannot create /etc/wsl.conf: Read-only file system\n");
        return 2;
    }
    auto old = d->files.find("/etc/wsl.conf");
    if (old != d->files.end())
        d->files["/etc/wsl.conf.bak"] = old->second;
    d->files["/etc/wsl.conf"] = body;
    save_distros(distros);
    return 0;
}

// `cat` of a file as root; the switch wsl-conf-unreadable makes /etc/wsl.conf one that exists
// but cannot be read.
int root_cat(const std::string& name, const std::string& path) {
    if (path == "/etc/wsl.conf" && switch_on("wsl-conf-unreadable")) {
        auto distros = load_distros();
        if (!enter_distro(distros, name))
            return wsl_failure;
        write_err("cat: /etc/wsl.conf: Permission denied\n");
        return 1;
    }
    return cat_file(name, path);
}

// `test -e`: 0 when the file exists, 1 when not.
int file_exists(const std::string& name, const std::string& path) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    return d->files.count(path) ? 0 : 1;
}

// The terminal's shell: nothing runs here; the call log shows what the window would run.
int shell(const std::string& name) {
    auto distros = load_distros();
    return enter_distro(distros, name) ? 0 : wsl_failure;
}

std::optional<int> handle(const ToolArgs& a) {
    if (matches(a, {"-d", "*", "--user", "root", "--exec", "cat", "*"}))
        return root_cat(a[1], a[6]);
    if (matches(a, {"-d", "*", "--user", "root", "--exec", "test", "-e", "*"}))
        return file_exists(a[1], a[7]);
    if (matches(a, {"-d", "*", "--user", "root", "--exec", "sh", "-c", "*"}))
        return run_script(a[1], a[7]);
    if (matches(a, {"-d", "*", "--cd", "*"}) ||
        matches(a, {"-d", "*", "--cd", "*", "--", "bash", "-lc", "*"}))
        return shell(a[1]);
    return std::nullopt;
}

FAKE_WSL_HANDLER(handle);

} // namespace
} // namespace fake::wsl
