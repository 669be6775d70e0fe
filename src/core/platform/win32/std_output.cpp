#include "core/platform/std_output.hpp"

#include "core/platform/win32/text.hpp"

#include <windows.h>

#include <algorithm>

namespace karv::platform {

namespace {

// A console takes text as UTF-16 in pieces of moderate size; a piece never ends between the
// two halves of a surrogate pair.
void write_console(HANDLE console, std::string_view text) {
    std::wstring wide = win32::widen(text);
    constexpr std::size_t piece = 8192;
    std::size_t start = 0;
    while (start < wide.size()) {
        std::size_t count = std::min(piece, wide.size() - start);
        if (start + count < wide.size() && IS_HIGH_SURROGATE(wide[start + count - 1]))
            --count;
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + start, static_cast<DWORD>(count), &written,
                           nullptr) ||
            written == 0)
            return;
        start += written;
    }
}

void write_file(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

void write_standard(DWORD which, std::string_view text) {
    if (text.empty())
        return;
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode))
        write_console(handle, text);
    else
        write_file(handle, text);
}

} // namespace

void write_stdout(std::string_view text) {
    write_standard(STD_OUTPUT_HANDLE, text);
}

void write_stderr(std::string_view text) {
    write_standard(STD_ERROR_HANDLE, text);
}

} // namespace karv::platform
