// The simulated wsl.exe: the list forms and --terminate, with the real tool's texts.
// Switch wsl-terminate-fails: --terminate of a known distribution fails.

#include "fakehost/state.hpp"
#include "fakehost/wsl.hpp"

#include <algorithm>

namespace fake::wsl {
namespace {

constexpr int failure = -1; // wsl.exe exits with -1 (0xFFFFFFFF) when it has nothing to list

std::string no_distributions_text() {
    return "Windows Subsystem for Linux has no installed distributions.\r\n"
           "You can resolve this by installing a distribution with the instructions below:\r\n"
           "\r\n"
           "Use 'wsl.exe --list --online' to list available distributions\r\n"
           "and 'wsl.exe --install <Distro>' to install.\r\n";
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// An empty quiet list is no output and status 0, as the real tool answers it.
int list_quiet(bool running_only) {
    auto distros = load_distros();
    std::string text;
    for (const auto& d : distros)
        if (!running_only || d.state == "Running")
            text += d.name + "\r\n";
    out(text);
    return 0;
}

// The NAME column is as wide as the longest name (at least "NAME") plus four blanks; the
// STATE column is sixteen wide.
int list_verbose() {
    auto distros = load_distros();
    if (distros.empty()) {
        out(no_distributions_text());
        return failure;
    }
    std::size_t name_width = 4;
    for (const auto& d : distros)
        name_width = std::max(name_width, d.name.size());
    name_width += 4;
    std::string text = "  " + padded("NAME", name_width) + padded("STATE", 16) + "VERSION\r\n";
    for (const auto& d : distros)
        text += (d.is_default ? "* " : "  ") + padded(d.name, name_width) + padded(d.state, 16) +
                std::to_string(d.version) + "\r\n";
    out(text);
    return 0;
}

int terminate(const std::string& name) {
    auto distros = load_distros();
    auto* distro = known_distro(distros, name);
    if (!distro)
        return failure;
    if (switch_on("wsl-terminate-fails")) {
        err("The operation could not be completed because the virtual machine is busy.\r\n");
        return failure;
    }
    distro->state = "Stopped";
    save_distros(distros);
    out("The operation completed successfully. \r\n");
    return 0;
}

std::optional<int> handle(const ToolArgs& a) {
    if (a == ToolArgs{"--list", "--quiet"})
        return list_quiet(false);
    if (a == ToolArgs{"--list", "--running", "--quiet"})
        return list_quiet(true);
    if (a == ToolArgs{"--list", "--verbose"})
        return list_verbose();
    if (a.size() == 2 && a[0] == "--terminate")
        return terminate(a[1]);
    return std::nullopt;
}

FAKE_WSL_HANDLER(handle);

} // namespace
} // namespace fake::wsl
