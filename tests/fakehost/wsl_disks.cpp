// The simulated wsl.exe's disk and backup forms: --export, --import of a backup this host
// exported (--vhd, or --version 2), --import-in-place of a virtual disk it exported, the uid
// query and fstrim as root (-d form), --manage with --set-sparse or --move, --set-default,
// --shutdown, --mount and --unmount.
//
// An export is a small JSON document standing for the tarball or the disk: what lives inside
// the distribution (users, files), so that an import of it brings the same users back. Backups
// of any other content are left to the lifecycle's import form.
//
// Mounts are kept in mounts.json. Switches:
//   export-fails         the export writes part of the file, then fails
//   export-lies          it answers success having written nothing (value "nothing") or an
//                        empty file ("empty")
//   export-hangs         it writes part of the file, then waits until its caller has gone
//   import-fails         the import fails (shared with the lifecycle's import form)
//   import-unrecorded    the import of a backup registers it but leaves no record under Lxss
//   sparse-fails         --set-sparse fails
//   move-fails           --move fails (with "after-moving": once the disk and the record are
//                        moved); move-ignored: it answers success and moves nothing;
//                        move-elsewhere: it moves the disk to the folder that the switch holds
//                        and registers that one, as when the folder's name reached it altered
//   set-default-fails    --set-default fails
//   shutdown-fails       --shutdown fails
//   mount-vhd-needs-admin, unmount-needs-admin: those refuse unless elevated
//   mount-fails          every --mount fails (elevated or not)
// --manage --move and --mount of a physical disk always refuse unless elevated.

#include "core/platform/registry.hpp"
#include "core/registry/registry.hpp"
#include "core/text/path_text.hpp"
#include "fakehost/fault.hpp"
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
constexpr const char* kExportMarker = "karv-fake-export";
constexpr const char* kDone = "The operation completed successfully. \r\n";

int needs_elevation(const std::string& operation) {
    err("The requested operation requires elevation. \r\nError code: Wsl/Service/" + operation +
        "/E_ACCESSDENIED\r\n");
    return wsl_failure;
}

int fail(const std::string& text) {
    err(text);
    return wsl_failure;
}

void write_text(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int export_distro(const std::string& name, const std::string& file, bool vhd) {
    auto distros = load_distros();
    auto* d = known_distro(distros, name);
    if (!d)
        return wsl_failure;
    if (auto lie = switch_value("export-lies")) {
        if (*lie == "empty")
            write_text(karv::path_from_utf8(file), "");
        out("Export in progress, this may take a few minutes.\r\n" + std::string(kDone));
        return 0;
    }
    if (switch_on("export-hangs")) {
        write_text(karv::path_from_utf8(file), "partial");
        save_json("wsl.exe.caller", caller_process_id());
        wait_for_caller_to_go(600);
        return wsl_failure;
    }
    if (switch_on("export-fails")) {
        write_text(karv::path_from_utf8(file), "partial");
        return fail("The operation could not be completed because the disk is full.\r\n"
                    "Error code: Wsl/Service/ExportDistro/ERROR_DISK_FULL\r\n");
    }
    std::error_code ec;
    if (!fs::is_directory(karv::path_from_utf8(file).parent_path(), ec))
        return fail("The system cannot find the path specified. \r\n"
                    "Error code: Wsl/Service/ExportDistro/ERROR_PATH_NOT_FOUND\r\n");
    nlohmann::json doc = {{kExportMarker, vhd ? "vhdx" : "tar"},
                          {"name", d->name},
                          {"users", d->users},
                          {"files", d->files}};
    write_text(karv::path_from_utf8(file), doc.dump(2));
    out("Export in progress, this may take a few minutes.\r\n" + std::string(kDone));
    return 0;
}

// Only backups this host exported; anything else is the lifecycle's import.
std::optional<int> import_backup(const std::string& name, const std::string& folder,
                                 const std::string& file, bool vhd) {
    auto doc =
        nlohmann::json::parse(read_file(karv::path_from_utf8(file)).value_or(""), nullptr, false);
    bool ours = is_exported_backup(file);
    if (!ours && !vhd)
        return std::nullopt;
    if (switch_on("import-fails"))
        return fail("The operation could not be completed because the vhdx is corrupt.\r\n"
                    "Error code: Wsl/Service/RegisterDistro/E_FAIL\r\n");
    auto distros = load_distros();
    if (find_distro(distros, name))
        return fail("A distribution with the supplied name already exists. Use --name to choose "
                    "a different name.\r\nError code: "
                    "Wsl/Service/RegisterDistro/ERROR_ALREADY_EXISTS\r\n");
    std::error_code ec;
    if (!fs::is_regular_file(karv::path_from_utf8(file), ec))
        return fail("The system cannot find the file specified. \r\n"
                    "Error code: Wsl/Service/RegisterDistro/ERROR_FILE_NOT_FOUND\r\n");
    if (vhd && (!ours || doc[kExportMarker] != "vhdx"))
        return fail("The specified file is not a valid virtual disk.\r\n"
                    "Error code: Wsl/Service/RegisterDistro/WSL_E_IMPORT_FAILED\r\n");
    fs::create_directories(karv::path_from_utf8(folder), ec);
    write_text(karv::path_from_utf8(folder) / "ext4.vhdx", "vhdx" + doc.dump());

    Distro d;
    d.name = name;
    d.guid = new_guid();
    d.base_path = folder;
    d.users = doc.value("users", d.users);
    d.files = doc.value("files", d.files);
    d.extra["cloud_init"] = "done"; // the backup's system has booted before
    register_distro(distros, std::move(d), !switch_on("import-unrecorded"));
    out("Import in progress, this may take a few minutes.\r\n" + std::string(kDone));
    return 0;
}

// A disk registered where it lies, under its own file name: a virtual disk this host exported.
int import_in_place(const std::string& name, const std::string& file) {
    auto distros = load_distros();
    if (find_distro(distros, name))
        return fail("A distribution with the supplied name already exists. Use --name to choose "
                    "a different name.\r\nError code: "
                    "Wsl/Service/RegisterDistro/ERROR_ALREADY_EXISTS\r\n");
    auto path = karv::path_from_utf8(file);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return fail("The system cannot find the file specified. \r\n"
                    "Error code: Wsl/Service/RegisterDistro/ERROR_FILE_NOT_FOUND\r\n");
    auto doc = nlohmann::json::parse(read_file(path).value_or(""), nullptr, false);
    if (!doc.is_object() || doc.value(kExportMarker, "") != "vhdx")
        return fail("The specified file is not a valid virtual disk.\r\n"
                    "Error code: Wsl/Service/RegisterDistro/WSL_E_IMPORT_FAILED\r\n");
    Distro d;
    d.name = name;
    d.guid = new_guid();
    d.base_path = karv::path_text(path.parent_path());
    d.vhd_file = karv::path_text(path.filename());
    d.users = doc.value("users", d.users);
    d.files = doc.value("files", d.files);
    d.extra["cloud_init"] = "done";
    register_distro(distros, std::move(d));
    out(kDone);
    return 0;
}

int fstrim(const std::string& name) {
    auto distros = load_distros();
    auto* d = enter_distro(distros, name);
    if (!d)
        return wsl_failure;
    write_out("/: 1.2 GiB (1288490188 bytes) trimmed\n");
    return 0;
}

int set_sparse(const std::string& name, const std::string& value) {
    auto distros = load_distros();
    auto* d = known_distro(distros, name);
    if (!d)
        return wsl_failure;
    if (d->state == "Running")
        return fail("The operation could not be completed because the distribution is "
                    "running.\r\nError code: Wsl/Service/WSL_E_DISTRO_NOT_STOPPED\r\n");
    if (switch_on("sparse-fails"))
        return fail("The sparse setting could not be changed.\r\n"
                    "Error code: Wsl/Service/SetSparse/E_FAIL\r\n");
    d->extra["sparse"] = value == "true";
    save_distros(distros);
    out(kDone);
    return 0;
}

// WSL writes the new location in its long form, "\\?\" before the folder, "\\?\UNC\" before a
// share's "server\share\…".
void write_base_path(const Distro& d, const std::string& folder) {
    auto lxss = karv::platform::RegistryKey::create_current_user(karv::lxss_key_path);
    if (!lxss)
        return;
    auto key = lxss->create_subkey(d.guid);
    bool share = folder.starts_with("\\\\");
    if (key)
        (void)key->set_string("BasePath",
                              share ? "\\\\?\\UNC\\" + folder.substr(2) : "\\\\?\\" + folder);
}

int move(const std::string& name, std::string folder) {
    if (!running_elevated())
        return needs_elevation("MoveDistro");
    auto distros = load_distros();
    auto* d = known_distro(distros, name);
    if (!d)
        return wsl_failure;
    if (d->state == "Running")
        return fail("The operation could not be completed because the distribution is "
                    "running.\r\nError code: Wsl/Service/MoveDistro/WSL_E_DISTRO_NOT_STOPPED\r\n");
    auto fails = switch_value("move-fails");
    auto disk_full = [] {
        return fail("There is not enough space on the disk. \r\n"
                    "Error code: Wsl/Service/MoveDistro/ERROR_DISK_FULL\r\n");
    };
    if (fails && *fails != "after-moving")
        return disk_full();
    if (switch_on("move-ignored")) {
        out(kDone);
        return 0;
    }
    if (auto elsewhere = switch_value("move-elsewhere"))
        folder = *elsewhere;
    std::error_code ec;
    fs::create_directories(karv::path_from_utf8(folder), ec);
    auto from = karv::path_from_utf8(d->base_path) / karv::path_from_utf8(d->vhd_file);
    auto to = karv::path_from_utf8(folder) / karv::path_from_utf8(d->vhd_file);
    fs::rename(from, to, ec);
    if (ec) {
        fs::copy_file(from, to, ec);
        fs::remove(from, ec);
    }
    d->base_path = folder;
    save_distros(distros);
    write_base_path(*d, folder);
    if (fails)
        return disk_full();
    out(kDone);
    return 0;
}

int set_default(const std::string& name) {
    auto distros = load_distros();
    auto* d = known_distro(distros, name);
    if (!d)
        return wsl_failure;
    if (switch_on("set-default-fails"))
        return fail("Access is denied. \r\nError code: Wsl/Service/E_ACCESSDENIED\r\n");
    for (auto& other : distros)
        other.is_default = other.name == name;
    save_distros(distros);
    auto lxss = karv::platform::RegistryKey::create_current_user(karv::lxss_key_path);
    if (lxss)
        (void)lxss->set_string("DefaultDistribution", d->guid);
    out(kDone);
    return 0;
}

int shutdown() {
    if (switch_on("shutdown-fails"))
        return fail("The virtual machine could not be stopped.\r\n"
                    "Error code: Wsl/Service/Shutdown/E_FAIL\r\n");
    auto distros = load_distros();
    for (auto& d : distros)
        d.state = "Stopped";
    save_distros(distros);
    return 0;
}

std::optional<int> mount(const ToolArgs& a) {
    if (a.size() < 2)
        return std::nullopt;
    const std::string& target = a[1];
    nlohmann::json options = nlohmann::json::object();
    bool vhd = false, bare = false;
    for (std::size_t i = 2; i < a.size(); ++i) {
        if (a[i] == "--vhd") {
            vhd = true;
        } else if (a[i] == "--bare") {
            bare = true;
        } else if ((a[i] == "--partition" || a[i] == "--type" || a[i] == "--name" ||
                    a[i] == "--options") &&
                   i + 1 < a.size()) {
            options[a[i].substr(2)] = a[i + 1];
            ++i;
        } else {
            return unexpected("wsl.exe", a);
        }
    }
    if ((!vhd || switch_on("mount-vhd-needs-admin")) && !running_elevated())
        return needs_elevation("AttachDisk");
    std::error_code ec;
    if (vhd && !fs::is_regular_file(karv::path_from_utf8(target), ec))
        return fail("The system cannot find the file specified. \r\n"
                    "Error code: Wsl/Service/AttachDisk/MountVhd/HCS/ERROR_FILE_NOT_FOUND\r\n");
    if (switch_on("mount-fails"))
        return fail("The disk is already attached.\r\n"
                    "Error code: Wsl/Service/AttachDisk/HCS/ERROR_SHARING_VIOLATION\r\n");
    auto mounts = load_json("mounts.json", nlohmann::json::array());
    mounts.push_back({{"target", target}, {"vhd", vhd}, {"bare", bare}, {"options", options}});
    save_json("mounts.json", mounts);
    if (bare) {
        out(kDone);
    } else {
        auto slash = target.find_last_of('\\');
        std::string point =
            options.value("name", slash == std::string::npos ? target : target.substr(slash + 1));
        out("The disk " + target + " was successfully mounted as '/mnt/wsl/" + point +
            "'.\r\nTo unmount and detach the disk, run 'wsl.exe --unmount " + target + "'.\r\n");
    }
    return 0;
}

int unmount(const std::optional<std::string>& target) {
    if (switch_on("unmount-needs-admin") && !running_elevated())
        return needs_elevation("DetachDisk");
    auto mounts = load_json("mounts.json", nlohmann::json::array());
    if (target) {
        auto before = mounts.size();
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& m : mounts)
            if (m.value("target", "") != *target)
                kept.push_back(m);
        if (kept.size() == before)
            return fail("The parameter is incorrect. \r\n"
                        "Error code: Wsl/Service/DetachDisk/E_INVALIDARG\r\n");
        mounts = kept;
    } else {
        mounts = nlohmann::json::array();
    }
    save_json("mounts.json", mounts);
    out(kDone);
    return 0;
}

std::optional<int> handle(const ToolArgs& a) {
    if (matches(a, {"--export", "*", "*"}))
        return export_distro(a[1], a[2], false);
    if (matches(a, {"--export", "*", "*", "--vhd"}))
        return export_distro(a[1], a[2], true);
    if (matches(a, {"--import", "*", "*", "*", "--vhd"}))
        return import_backup(a[1], a[2], a[3], true);
    if (matches(a, {"--import", "*", "*", "*", "--version", "2"}))
        return import_backup(a[1], a[2], a[3], false);
    if (matches(a, {"--import-in-place", "*", "*"}))
        return import_in_place(a[1], a[2]);
    if (matches(a, {"-d", "*", "--user", "root", "--exec", "id", "-un", "*"}))
        return user_name(a[1], a[7]);
    if (matches(a, {"-d", "*", "--user", "root", "--exec", "fstrim", "/"}))
        return fstrim(a[1]);
    if (matches(a, {"--manage", "*", "--set-sparse", "*", "--allow-unsafe"}) &&
        (a[3] == "true" || a[3] == "false"))
        return set_sparse(a[1], a[3]);
    if (matches(a, {"--manage", "*", "--move", "*"}))
        return move(a[1], a[3]);
    if (matches(a, {"--set-default", "*"}))
        return set_default(a[1]);
    if (a == ToolArgs{"--shutdown"})
        return shutdown();
    if (!a.empty() && a[0] == "--mount")
        return mount(a);
    if (a == ToolArgs{"--unmount"})
        return unmount(std::nullopt);
    if (matches(a, {"--unmount", "*"}))
        return unmount(a[1]);
    return std::nullopt;
}

FAKE_WSL_HANDLER(handle);

} // namespace
} // namespace fake::wsl

namespace fake::wsl {

bool is_exported_backup(const std::string& file) {
    auto doc =
        nlohmann::json::parse(read_file(karv::path_from_utf8(file)).value_or(""), nullptr, false);
    return doc.is_object() && doc.contains(kExportMarker);
}

} // namespace fake::wsl
