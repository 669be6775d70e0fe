/*
 * Prepares what the refresh benchmarks measure against, partly as environment variables of this
 * process and partly as files under one root folder. use_fakebin is called once at the start,
 * while make_host can be called again for each machine count because it wipes the root first. A
 * machine that cannot be registered ends the program.
 */
#pragma once
// A simulated Windows host for the machine-list benchmarks: `count` machines, each registered
// by the program and running, in a fresh folder; every simulated wsl.exe call then takes
// `delay_ms`. The process's environment is pointed at it, as the tests' FakeHost does.

#include "core/platform/environment.hpp"
#include "core/process/runner.hpp"
#include "core/text/path_text.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr char kPathSep = ';';
#else
inline constexpr char kPathSep = ':';
#endif

// std::exit does not unwind the stack, so a caller's closing remove_all is skipped and the root
// folder stays until the next make_host wipes it.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// Creates the parent folder too; make_host relies on this for "switches", which it does not create
// itself.
inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_file(const fs::path& path) {
    std::stringstream buffer;
    buffer << std::ifstream(path, std::ios::binary).rdbuf();
    return buffer.str();
}

// Puts the simulated tools first on PATH.
inline void use_fakebin(const fs::path& fakebin) {
    const std::string path = karv::platform::get_env("PATH").value_or("");
    karv::platform::set_env("PATH", karv::path_text(fakebin) + kPathSep + path);
}

inline std::string machine_name(int i) {
    return "machine-" + std::to_string(i);
}

inline void make_host(const fs::path& root, const fs::path& fakebin, int count, int delay_ms) {
    fs::remove_all(root);
    const fs::path state = root / "state";
    for (const char* dir : {"state", "profile", "appdata", "tmp", "host"})
        fs::create_directories(root / dir);
    using karv::platform::set_env;
    set_env("KARV_FAKE_STATE", karv::path_text(state));
    set_env("USERPROFILE", karv::path_text(root / "profile"));
    set_env("APPDATA", karv::path_text(root / "appdata"));
    for (const char* name : {"TMP", "TEMP", "TMPDIR"})
        set_env(name, karv::path_text(root / "tmp"));
    set_env("XDG_STATE_HOME", karv::path_text(root / "host"));
    karv::platform::unset_env("WSL_UTF8");

    const fs::path tar = root / "rootfs.tar";
    write_file(tar, "tar");
    for (int i = 1; i <= count; ++i) {
        const std::string name = machine_name(i);
        auto run = karv::run_captured({karv::path_text(fakebin / "wsl.exe"), "--import", name,
                                       karv::path_text(root / "appdata" / "karv" / name),
                                       karv::path_text(tar), "--version", "2"});
        if (!run.ok() || run->exit_code != 0)
            fail("cannot register " + name);
    }
    // An unreadable file comes back from read_file as empty text, on which parse throws.
    auto distros = nlohmann::json::parse(read_file(state / "distros.json"));
    int n = 0;
    for (auto& d : distros) {
        d["state"] = "Running";
        ++n;
        d["ipv4"] = "172.20." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250);
    }
    write_file(state / "distros.json", distros.dump());
    // Written after the imports, so that registering many machines does not pay the delay on each
    // call.
    write_file(state / "switches" / "wsl-delay-ms", std::to_string(delay_ms));
}

} // namespace bench
