// The simulated wsl.exe's lifecycle forms: import, unregister, the root start with dbus-launch,
// the cloud-init wait and user query, and the interactive shell of `connect`.
//
// Switches: import-fails, unregister-fails, unregister-lies (success, still registered),
// start-fails, shell-exit (the interactive shell's exit code).

#include "core/platform/file_lock.hpp"
#include "core/text/path_text.hpp"
#include "fakehost/lxss_record.hpp"
#include "fakehost/state.hpp"
#include "fakehost/wsl.hpp"
#include "fakehost/wsl_boot.hpp"
#include "fakehost/wsl_inside.hpp"

#include <filesystem>
#include <fstream>

namespace fake::wsl {
namespace {

namespace fs = std::filesystem;

// Every import stores this text as /etc/os-release, whatever the tar holds, so a later `cat` of
// that path reports Ubuntu 24.04.
const char* const os_release = "PRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\n"
                               "NAME=\"Ubuntu\"\n"
                               "VERSION_ID=\"24.04\"\n"
                               "VERSION=\"24.04.1 LTS (Noble Numbat)\"\n"
                               "VERSION_CODENAME=noble\n"
                               "ID=ubuntu\n"
                               "ID_LIKE=debian\n"
                               "HOME_URL=\"https://www.ubuntu.com/\"\n"
                               "UBUNTU_CODENAME=noble\n";

// The refusals come first, and nothing is written until they have all passed, so a refused import
// leaves no folder, disk file or registration behind.
int import_distro(const std::string& name, const std::string& folder, const std::string& tar) {
    // WSL's service registers one distribution at a time: of two imports of one name, one
    // fails with "already exists".
    auto lock = karv::platform::FileLock::acquire(state_dir() / "wsl-import.lock");
    if (switch_on("import-fails")) {
        err("The operation could not be completed because the vhdx is corrupt.\r\n"
            "Error code: Wsl/Service/RegisterDistro/E_FAIL\r\n");
        return wsl_failure;
    }
    // Loaded only under the lock: a list read earlier could lack a distribution that a concurrent
    // import has just added, and both imports would pass the duplicate check.
    auto distros = load_distros();
    if (find_distro(distros, name)) {
        err("A distribution with the supplied name already exists. Use --name to choose a "
            "different name.\r\nError code: Wsl/Service/RegisterDistro/ERROR_ALREADY_EXISTS\r\n");
        return wsl_failure;
    }
    // With an error code the check doesn't throw, so a missing tar, a folder and a path that can't
    // be examined all end in the same "cannot find the file" answer.
    std::error_code ec;
    if (!fs::is_regular_file(karv::path_from_utf8(tar), ec)) {
        err("The system cannot find the file specified. \r\n"
            "Error code: Wsl/Service/RegisterDistro/ERROR_FILE_NOT_FOUND\r\n");
        return wsl_failure;
    }
    fs::create_directories(karv::path_from_utf8(folder), ec);
    // The disk file is the four letters "vhdx" followed by the tar's bytes, so a tar holding "abc"
    // gives "vhdxabc". The stream is a temporary that closes at the end of this statement, before
    // the distribution is registered.
    std::ofstream(karv::path_from_utf8(folder) / "ext4.vhdx", std::ios::binary)
        << "vhdx" << read_file(karv::path_from_utf8(tar)).value_or("");

    Distro d;
    d.name = name;
    d.guid = new_guid();
    d.base_path = folder;
    d.files["/etc/os-release"] = os_release;
    register_distro(distros, std::move(d));
    out("Import in progress, this may take a few minutes.\r\n"
        "The operation completed successfully. \r\n");
    return 0;
}

// Looks the name up with known_distro instead of enter_distro, so a stopped distribution isn't
// started just to be removed.
int unregister(const std::string& name) {
    auto distros = load_distros();
    auto* d = known_distro(distros, name);
    if (!d)
        return wsl_failure;
    // Tested before unregister-fails, so it wins when both are on. It prints the success text and
    // returns 0, but leaves the list, the registry record and the disk file as they were.
    if (switch_on("unregister-lies")) {
        out("Unregistering.\r\nThe operation completed successfully. \r\n");
        return 0;
    }
    if (switch_on("unregister-fails")) {
        err("The process cannot access the file because it is being used by another process.\r\n"
            "Error code: Wsl/Service/UnregisterDistro/ERROR_SHARING_VIOLATION\r\n");
        return wsl_failure;
    }
    // A copy, because d points into distros and the erase below destroys that entry, while the
    // record and the disk path are still needed afterwards.
    Distro gone = *d;
    std::erase_if(distros, [&](const Distro& x) { return x.name == name; });
    save_distros(distros);
    remove_lxss_record(gone);
    std::error_code ec;
    // Removes the disk file and leaves its folder. With the error code, a file that is already
    // gone neither throws nor changes the result.
    fs::remove(karv::path_from_utf8(gone.base_path) / karv::path_from_utf8(gone.vhd_file), ec);
    out("Unregistering.\r\nThe operation completed successfully. \r\n");
    return 0;
}

// The root start with dbus-launch: boots the distribution (first boot runs cloud-init).
int start(const std::string& name) {
    auto distros = load_distros();
    auto* d = known_distro(distros, name);
    if (!d)
        return wsl_failure;
    // Tested after the lookup, so an unknown name still gets its own error, and before boot, so a
    // failed start changes no state.
    if (switch_on("start-fails")) {
        err("The virtual machine could not be started because a required feature is not "
            "installed.\r\nError code: Wsl/Service/CreateInstance/CreateVm/HCS/"
            "HCS_E_HYPERV_NOT_INSTALLED\r\n");
        return wsl_failure;
    }
    // boot works on the entry inside distros, so the save has to come after it.
    boot(*d);
    save_distros(distros);
    return 0;
}

// Doesn't really wait: the answer comes from "cloud_init" in the distribution's extra. Only
// "error" gives status 1; a missing key reads as "" and counts as done.
int cloud_init_wait(const std::string& name) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    bool failed = d->extra.value("cloud_init", "") == "error";
    write_out(failed ? "\nstatus: error\n" : "\nstatus: done\n");
    return failed ? 1 : 0;
}

// The interactive login shell: it reads nothing, so a test's standard input is left alone.
int shell(const std::string& name, const std::string& user) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    // users is keyed by uid, so finding a name means looking through the values.
    bool known = false;
    for (const auto& [uid, n] : d->users)
        known = known || n == user;
    // The distribution has already been entered here, and the result is 1, not wsl_failure: the
    // user is at fault, not the distribution.
    if (!known) {
        err("<3>WSL (1) ERROR: CreateProcessEntryCommon:370: getpwnam(" + user + ") failed 0\r\n");
        return 1;
    }
    write_out(user + "@" + name + ":~$ logout\n");
    // The value must be a number, as std::stoi throws on other text: "3" makes the shell exit with
    // 3, and without the switch it exits with 0.
    auto code = switch_value("shell-exit");
    return code ? std::stoi(*code) : 0;
}

// Each "*" stands for one argument, and the indices count the fixed words too: in the `id -un`
// form the uid is a[7]. An empty result means that none of these forms matched.
std::optional<int> handle(const ToolArgs& a) {
    // A tar that is_exported_backup recognises isn't imported here, although its arguments have
    // the same form.
    if (matches(a, {"--import", "*", "*", "*", "--version", "2"}) && !is_exported_backup(a[3]))
        return import_distro(a[1], a[2], a[3]);
    if (matches(a, {"--unregister", "*"}))
        return unregister(a[1]);
    if (matches(a, {"--distribution", "*", "--user", "root", "--exec", "dbus-launch", "true"}))
        return start(a[1]);
    if (matches(a, {"--distribution", "*", "--user", "root", "--exec", "cloud-init", "status",
                    "--wait"}))
        return cloud_init_wait(a[1]);
    if (matches(a, {"--distribution", "*", "--user", "root", "--exec", "id", "-un", "*"}))
        return user_name(a[1], a[7]);
    if (matches(a, {"--distribution", "*", "--cd", "~", "--user", "*"}))
        return shell(a[1], a[5]);
    return std::nullopt;
}

// The one use of handle, which the unnamed namespace hides from other files; without it the forms
// above couldn't be reached.
FAKE_WSL_HANDLER(handle);

} // namespace
} // namespace fake::wsl
