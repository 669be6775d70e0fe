#include "core/backup/backup.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/lifecycle.hpp"
#include "core/lifecycle/wsl_stdout.hpp"
#include "core/process/failure_text.hpp"
#include "core/report.hpp"
#include "core/text/ascii.hpp"
#include "core/wsl/wsl.hpp"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace karv {
namespace fs = std::filesystem;

namespace {

using text::trim;

// The text after the last dot of the file name is "vhdx", in any letter case.
bool is_virtual_disk(const fs::path& file) {
    std::string name = path_text(file.filename());
    auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "vhdx";
}

} // namespace

Status import_distribution(std::string_view name, const fs::path& file) {
    // The name becomes a folder of the data folder before WSL ever sees it.
    KARV_TRY(check_new_distro_name(name));
    auto registered = is_registered(name);
    if (!registered)
        return std::move(registered).error();
    if (*registered)
        return error_message(fmt::format("{}: already registered", name));

    std::error_code ec;
    if (!fs::is_regular_file(fs::status(file, ec)))
        return error_message(fmt::format("{}: no such file", path_text(file)));

    auto folder = data_dir() / path_from_utf8(name);
    fs::create_directories(folder, ec);
    if (ec)
        return io_error_on(folder, ec);
    report_line(fmt::format("{}: importing {} ...", name, path_text(file.filename())));

    Args args{"--import", std::string(name), path_text(folder), path_text(file)};
    if (is_virtual_disk(file)) {
        args.push_back("--vhd");
    } else {
        args.push_back("--version");
        args.push_back("2");
    }
    auto run = run_wsl(args);
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(fmt::format("{}: import failed — {}", name, error_head(*run)));

    auto user =
        run_wsl_stdout({"-d", std::string(name), "--user", "root", "--exec", "id", "-un", "1000"});
    if (!user)
        return std::move(user).error();
    if (trim(*user) == "box")
        KARV_TRY(registry_call_text(name, 1000));
    report_line(fmt::format("{}: imported", name));
    return success();
}

} // namespace karv
