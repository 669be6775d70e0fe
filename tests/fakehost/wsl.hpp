#pragma once
// The simulated wsl.exe: a dispatcher over handlers that each own some argument forms, and the
// registered distributions kept in distros.json of the state folder.

#include "fakehost/tool.hpp"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake::wsl {

// A handler answers the argument forms it owns and returns nullopt for any other.
using Handler = std::optional<int> (*)(const ToolArgs& args);
struct HandlerRegistrar {
    explicit HandlerRegistrar(Handler handler);
};

// Text as wsl.exe writes it: UTF-16LE without BOM unless WSL_UTF8 is exactly "1".
bool utf8_mode();
void out(std::string_view text);
void err(std::string_view text);

struct Distro {
    std::string name;
    std::string state = "Stopped"; // "Running" or "Stopped"
    int version = 2;
    bool is_default = false;
    std::string guid;                   // the Lxss subkey
    std::string base_path;              // the folder holding the disk
    std::string vhd_file = "ext4.vhdx"; // the disk's file in it (its own name when in place)
    std::uint32_t default_uid = 0;
    // Inside the distribution: users by uid, files by absolute path, its address and so on.
    std::map<std::string, std::string> users{{"0", "root"}};
    std::map<std::string, std::string> files;
    std::string ipv4 = "172.20.0.2";
    nlohmann::json extra = nlohmann::json::object();
};

std::vector<Distro> load_distros();
void save_distros(const std::vector<Distro>& distros);
Distro* find_distro(std::vector<Distro>& distros, std::string_view name);
// The same, with wsl.exe's error text written when there is no such distribution.
Distro* known_distro(std::vector<Distro>& distros, std::string_view name);

// True for an archive this simulated host exported: importing it restores a backup.
bool is_exported_backup(const std::string& file);

// The text wsl.exe prints for an unknown distribution, with CR LF.
std::string not_found_text(std::string_view name);

} // namespace fake::wsl

#define FAKE_WSL_HANDLER(fn)                                                                       \
    static ::fake::wsl::HandlerRegistrar FAKE_CONCAT(fake_wsl_handler_, __LINE__)(fn)
