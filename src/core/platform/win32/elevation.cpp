#include "core/platform/elevation.hpp"

#include "core/elevation/command_line.hpp"
#include "core/platform/process.hpp"
#include "core/platform/program_lookup.hpp"
#include "core/text/path_text.hpp"

#include <fmt/format.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

namespace karv::platform {

namespace {

// ShellExecuteExW with "runas": the user is asked, the program starts hidden with `parameters`
// as the rest of its command line (in `directory` when one is given), and the call waits for it
// without limit. Errors name the program as `name`.
Result<std::int32_t> run_as_administrator(const std::string& program, const std::string& name,
                                          const std::string& parameters,
                                          const std::string& directory) {
    std::u16string verb = to_wide("runas");
    std::u16string file = to_wide(program);
    std::u16string wide_parameters = to_wide(parameters);
    std::u16string wide_directory = to_wide(directory);

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.hwnd = nullptr;
    info.lpVerb = reinterpret_cast<const wchar_t*>(verb.c_str());
    info.lpFile = reinterpret_cast<const wchar_t*>(file.c_str());
    info.lpParameters = reinterpret_cast<const wchar_t*>(wide_parameters.c_str());
    info.lpDirectory =
        directory.empty() ? nullptr : reinterpret_cast<const wchar_t*>(wide_directory.c_str());
    info.nShow = SW_HIDE;

    if (!ShellExecuteExW(&info)) {
        DWORD code = GetLastError();
        if (code == ERROR_CANCELLED)
            return Error::process("administrator permission was declined");
        return Error::process(
            fmt::format("could not elevate {} (error {})", name, static_cast<unsigned long>(code)));
    }
    DWORD exit_code = 0;
    if (info.hProcess) {
        WaitForSingleObject(info.hProcess, INFINITE);
        if (!GetExitCodeProcess(info.hProcess, &exit_code))
            exit_code = 0;
        CloseHandle(info.hProcess);
    }
    return static_cast<std::int32_t>(exit_code);
}

} // namespace

Result<std::int32_t> elevate(const std::vector<std::string>& args) {
    if (args.empty())
        return Error::process("nothing to elevate");
    // The full path: ShellExecuteExW looks for a bare name in the current folder first.
    auto program = find_program(args.front(), std::nullopt);
    if (!program)
        return Error::process(fmt::format("could not elevate {} (error {})", args.front(),
                                          static_cast<unsigned long>(ERROR_FILE_NOT_FOUND)));
    return run_as_administrator(
        path_text(*program), args.front(),
        quote_command_line(std::vector<std::string>(args.begin() + 1, args.end())), {});
}

Result<std::int32_t> elevate_command_line(const std::filesystem::path& program,
                                          const std::string& parameters) {
    if (program.empty())
        return Error::process("nothing to elevate");
    auto system = lookup::system_folder();
    // The full path: ShellExecuteExW looks for a bare name in the current folder first.
    return run_as_administrator(path_text(program), path_text(program.filename()), parameters,
                                system ? path_text(*system) : std::string());
}

} // namespace karv::platform
