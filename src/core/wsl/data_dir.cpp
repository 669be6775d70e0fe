// The program's data folder and the test whether the program created a distribution.

#include "core/text/path_text.hpp"
#include "core/wsl/wsl.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"

#include <cctype>
#include <system_error>

namespace karv {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> usable_env(std::string_view name) {
    auto value = platform::get_env(name);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

bool is_cache_folder_name(std::string_view name) {
    constexpr std::string_view cache = "cache";
    if (name.size() != cache.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != cache[i])
            return false;
    return true;
}

} // namespace

fs::path data_dir() {
    auto base = usable_env("APPDATA");
    if (!base)
        base = usable_env("USERPROFILE");
    return (base ? path_from_utf8(*base) : fs::path(".")) / "karv";
}

Result<fs::path> data_subdir(const std::vector<std::string>& components) {
    auto dir = data_dir();
    for (const auto& component : components)
        dir /= path_from_utf8(component);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return io_error_on(dir, ec);
    return dir;
}

bool is_managed(std::string_view name) {
    // The download cache shares the data folder with the distributions' folders; a distribution
    // registered elsewhere under that name (in any letter case: Windows folders ignore it) is
    // not one of ours. Nor is one whose name, joined to the data folder, would lead out of it
    // or to a device.
    if (is_cache_folder_name(name) || !check_name_as_file_name(name).ok())
        return false;
    std::error_code ec;
    auto folder = data_dir() / path_from_utf8(name);
    if (fs::is_regular_file(folder / "ext4.vhdx", ec))
        return true;
    return fs::is_directory(folder, ec);
}

} // namespace karv
