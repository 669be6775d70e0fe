#include "core/backup/backup.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/new_disk_folder.hpp"
#include "core/lifecycle/seed.hpp"
#include "core/process/failure_text.hpp"
#include "core/process/listing_failure.hpp"
#include "core/registry/registry.hpp"
#include "core/report.hpp"
#include "core/text/ascii.hpp"
#include "core/wsl/wsl.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <fmt/format.h>
#include <optional>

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

// The first question to a new distribution boots it (and the WSL machine, when that is not
// running): a slow boot is not a distribution that cannot answer, so the question gets a boot's
// time, not the minute of a listing.
constexpr std::chrono::minutes first_boot_time_limit{5};

Result<RunOutput> ask_user_name(std::string_view name, std::uint32_t uid) {
    return run_wsl_reading(
        {"-d", std::string(name), "--user", "root", "--exec", "id", "-un", std::to_string(uid)},
        first_boot_time_limit);
}

// id's own answer for a uid that names nobody: "id: '1000': no such user" on standard error,
// status 1, nothing on standard output. wsl.exe writes its own errors on standard output, so
// text there means the question never reached id.
bool says_no_such_user(const RunOutput& run) {
    return run.exit_code == 1 && trim(run.stdout_text).empty() &&
           run.stderr_text.find("no such user") != std::string::npos;
}

// The name of uid 1000 inside the new distribution, or none when id says it has no such user.
// Every other answer (a crash, a wsl.exe error, text that does not decode) is no answer: read
// as "no such user", the machine would be reported imported and log in as root.
Result<std::optional<std::string>> default_user_inside(std::string_view name) {
    auto unreadable = [&](const std::string& why) {
        return error_message(
            fmt::format("{}: imported, but its default user could not be read — {}", name, why));
    };
    auto user = ask_user_name(name, default_user_id);
    if (!user)
        return unreadable(user.error().text());
    if (says_no_such_user(*user))
        return std::optional<std::string>{};
    if (user->exit_code != 0)
        return unreadable(error_head(*user));
    if (!decoded_cleanly(user->stdout_text))
        return unreadable("the answer could not be decoded");
    auto found = trim(user->stdout_text);
    if (found.empty())
        return unreadable(error_head(*user));
    return std::optional<std::string>(std::string(found));
}

// The registry's text begins with the distribution's name, which the message has already.
Status set_default_user(std::string_view name) {
    auto written = write_default_uid(name, default_user_id);
    if (written)
        return success();
    std::string why = written.error().text();
    std::string lead = fmt::format("{}: ", name);
    if (why.starts_with(lead))
        why.erase(0, lead.size());
    return error_message(
        fmt::format("{}: imported, but its default user could not be set — {}", name, why));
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
    KARV_TRY(check_new_disk_folder(name));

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

    // The distribution stays registered whatever follows: the user is told and can delete it.
    auto user = default_user_inside(name);
    if (!user)
        return std::move(user).error();
    if (*user == default_user_name)
        KARV_TRY(set_default_user(name));
    report_line(fmt::format("{}: imported", name));
    return success();
}

} // namespace karv
