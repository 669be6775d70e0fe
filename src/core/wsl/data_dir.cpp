// The program's data folder and the test whether the program created a distribution.

#include "core/wsl/wsl.hpp"

namespace karv {

namespace fs = std::filesystem;

namespace {

fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::optional<std::string> usable_env(std::string_view name) {
    auto value = platform::get_env(name);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

} // namespace

fs::path data_dir() {
    auto base = usable_env("APPDATA");
    if (!base)
        base = usable_env("USERPROFILE");
    return fs::path(base ? utf8_path(*base) : fs::path(".")) / "karv";
}

Result<fs::path> data_subdir(const std::vector<std::string>& components) {
    auto dir = data_dir();
    for (const auto& component : components)
        dir /= utf8_path(component);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return io_error(ec.value());
    return dir;
}

bool is_managed(std::string_view name) {
    std::error_code ec;
    auto folder = data_dir() / utf8_path(name);
    if (fs::is_regular_file(folder / "ext4.vhdx", ec))
        return true;
    return fs::is_directory(folder, ec);
}

} // namespace karv
