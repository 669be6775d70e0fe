// A child program for the process tests. Its arguments are steps, run in order:
//   out:TEXT  err:TEXT     write TEXT (UTF-8) to standard output / standard error
//   line:TEXT errline:TEXT the same followed by CR LF (for callers that cannot pass line breaks)
//   outhex:HEX             write raw bytes to standard output
//   flood:N                write N bytes to each of standard output and standard error,
//                          alternating in 4 KiB pieces
//   sleep:MS               wait
//   env:NAME               write the variable's value and a line feed, or "<unset>\n"
//   waitfile:PATH:MS       wait until PATH exists; after MS write PATH.timeout and go on
//   touch:PATH             create an empty file
//   args                   write every remaining argument and a line feed each, then end
//   exit:N                 end with exit code N (decimal or 0x hex, taken as 32 bits)
// Without an exit step the exit code is 0.

#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string utf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

void write(DWORD which, std::string_view bytes) {
    HANDLE h = GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD done = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr))
            return;
        bytes.remove_prefix(done);
    }
}

std::string from_hex(std::wstring_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<char>(std::wcstoul(std::wstring(hex.substr(i, 2)).c_str(), nullptr, 16)));
    return out;
}

bool starts(std::wstring_view s, std::wstring_view prefix, std::wstring_view& rest) {
    if (s.substr(0, prefix.size()) != prefix)
        return false;
    rest = s.substr(prefix.size());
    return true;
}

void touch(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

void wait_for_file(std::wstring_view spec) {
    auto colon = spec.rfind(L':');
    std::wstring path(spec.substr(0, colon));
    DWORD limit = std::wcstoul(std::wstring(spec.substr(colon + 1)).c_str(), nullptr, 10);
    for (DWORD waited = 0; waited < limit; waited += 20) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return;
        Sleep(20);
    }
    touch(path + L".timeout");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    UINT code = 0;
    for (int i = 1; i < argc; ++i) {
        std::wstring_view step(argv[i]), rest;
        if (starts(step, L"out:", rest)) {
            write(STD_OUTPUT_HANDLE, utf8(rest));
        } else if (starts(step, L"err:", rest)) {
            write(STD_ERROR_HANDLE, utf8(rest));
        } else if (starts(step, L"line:", rest)) {
            write(STD_OUTPUT_HANDLE, utf8(rest) + "\r\n");
        } else if (starts(step, L"errline:", rest)) {
            write(STD_ERROR_HANDLE, utf8(rest) + "\r\n");
        } else if (starts(step, L"outhex:", rest)) {
            write(STD_OUTPUT_HANDLE, from_hex(rest));
        } else if (starts(step, L"flood:", rest)) {
            size_t left = std::wcstoul(std::wstring(rest).c_str(), nullptr, 10);
            const std::string out(4096, 'o'), err(4096, 'e');
            while (left > 0) {
                size_t n = left < 4096 ? left : 4096;
                write(STD_OUTPUT_HANDLE, std::string_view(out).substr(0, n));
                write(STD_ERROR_HANDLE, std::string_view(err).substr(0, n));
                left -= n;
            }
        } else if (starts(step, L"sleep:", rest)) {
            Sleep(std::wcstoul(std::wstring(rest).c_str(), nullptr, 10));
        } else if (starts(step, L"env:", rest)) {
            std::wstring value(32768, L'\0');
            DWORD n = GetEnvironmentVariableW(std::wstring(rest).c_str(), value.data(), 32768);
            if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                write(STD_OUTPUT_HANDLE, "<unset>\n");
            } else {
                value.resize(n);
                write(STD_OUTPUT_HANDLE, utf8(value) + "\n");
            }
        } else if (starts(step, L"waitfile:", rest)) {
            wait_for_file(rest);
        } else if (starts(step, L"touch:", rest)) {
            touch(std::wstring(rest));
        } else if (step == L"args") {
            for (int k = i + 1; k < argc; ++k)
                write(STD_OUTPUT_HANDLE, utf8(argv[k]) + "\n");
            break;
        } else if (starts(step, L"exit:", rest)) {
            code = static_cast<UINT>(std::wcstoul(std::wstring(rest).c_str(), nullptr, 0));
        } else {
            write(STD_ERROR_HANDLE, "karv-win32-child: unknown step " + utf8(step) + "\n");
            return 99;
        }
    }
    ExitProcess(code);
}
