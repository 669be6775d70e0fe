#include "core/lifecycle/seed.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/platform/environment.hpp"

#include <system_error>

namespace karv {
namespace {

// Placeholders are filled in without escaping: names that reach a seed are checked first.
constexpr std::string_view head = "#cloud-config\n"
                                  "\n"
                                  "users:\n"
                                  "\n"
                                  "  - name: box\n"
                                  "    groups: sudo,users,netdev,audio\n"
                                  "    sudo: ALL=(ALL) NOPASSWD:ALL\n";

constexpr std::string_view tail = "    shell: /bin/bash\n"
                                  "\n"
                                  "write_files:\n"
                                  "\n"
                                  "  - path: /etc/wsl.conf\n"
                                  "    append: true\n"
                                  "    content: |\n"
                                  "      [user]\n"
                                  "      default=box\n"
                                  "      [network]\n"
                                  "      hostname={name}\n"
                                  "      generateHosts=false\n"
                                  "\n"
                                  "  - path: /etc/hostname\n"
                                  "    defer: true\n"
                                  "    content: |\n"
                                  "      {name}\n"
                                  "\n"
                                  "  - path: /etc/hosts\n"
                                  "    content: |\n"
                                  "      127.0.0.1       localhost\n"
                                  "      127.0.1.1       {name}.  {name}\n"
                                  "\n"
                                  "  - path: /home/box/.hushlogin\n"
                                  "    owner: box:box\n"
                                  "    defer: true\n"
                                  "\n"
                                  "  - path: /home/box/.bash_aliases\n"
                                  "    owner: box:box\n"
                                  "    defer: true\n"
                                  "    content: |\n"
                                  "      alias install-docker=\"curl -L {script} | sh\"\n"
                                  "\n"
                                  "runcmd:\n"
                                  "  - hostnamectl --transient set-hostname {name}\n";

// Docker's own server for its convenience install script.
constexpr std::string_view docker_script_address = "https://get.docker.com/docker.sh";

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

} // namespace

std::string render_user_data(std::string_view name,
                             const std::optional<std::string>& password_hash) {
    std::string text(head);
    if (password_hash) {
        text += "    hashed_passwd: " + *password_hash + "\n";
        text += "    lock_passwd: false\n";
    } else {
        text += "    lock_passwd: true\n";
    }
    text += tail;
    replace_all(text, "{script}", docker_script_address);
    replace_all(text, "{name}", name);
    return text;
}

std::filesystem::path seed_folder() {
    auto profile = platform::get_env("USERPROFILE");
    std::filesystem::path base =
        (profile && !profile->empty()) ? path_from_utf8(*profile) : std::filesystem::path(".");
    return base / ".cloud-init";
}

Result<std::filesystem::path> seed_path(std::string_view name) {
    KARV_TRY(check_name_as_file_name(name));
    auto folder = seed_folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return io_error_on(folder, ec);
    return folder / path_from_utf8(std::string(name) + ".user-data");
}

} // namespace karv
