#include "core/platform/elevation.hpp"

#include "core/elevation/command_line.hpp"

#include <fmt/format.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

namespace karv::platform {

namespace {

// ShellExecuteExW with "runas": the user is asked, the program starts hidden with `parameters`
// as the rest of its command line, and the call waits for it without limit.
Result<std::int32_t> run_as_administrator(const std::string& program,
                                          const std::string& parameters) {
    std::u16string verb = to_wide("runas");
    std::u16string file = to_wide(program);
    std::u16string wide_parameters = to_wide(parameters);

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.hwnd = nullptr;
    info.lpVerb = reinterpret_cast<const wchar_t*>(verb.c_str());
    info.lpFile = reinterpret_cast<const wchar_t*>(file.c_str());
    info.lpParameters = reinterpret_cast<const wchar_t*>(wide_parameters.c_str());
    info.lpDirectory = nullptr;
    info.nShow = SW_HIDE;

    if (!ShellExecuteExW(&info)) {
        DWORD code = GetLastError();
        if (code == ERROR_CANCELLED)
            return Error::process("administrator permission was declined");
        return Error::process(fmt::format("could not elevate {} (error {})", program,
                                          static_cast<unsigned long>(code)));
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
    return run_as_administrator(
        args.front(), quote_command_line(std::vector<std::string>(args.begin() + 1, args.end())));
}

Result<std::int32_t> elevate_command_line(const std::string& program,
                                          const std::string& parameters) {
    if (program.empty())
        return Error::process("nothing to elevate");
    return run_as_administrator(program, parameters);
}

} // namespace karv::platform
