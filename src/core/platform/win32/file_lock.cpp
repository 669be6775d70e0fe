#include "core/platform/file_lock.hpp"

#include "core/platform/win32/text.hpp"

#include <thread>
#include <windows.h>

namespace karv::platform {

namespace {

// How long a try waits between two looks at a lock that is taken.
constexpr std::chrono::milliseconds kRetryPause{5};

HANDLE as_handle(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// Every process opens the file shared; the lock, not the sharing mode, keeps them apart. The
// handle is not inheritable, so no child keeps the lock after this process lets go.
Result<HANDLE> open_lock_file(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return io_error(static_cast<int>(GetLastError()), win32::narrow(path.wstring()));
    return file;
}

// Locks the whole file; false with the system's error code when it could not.
bool lock_whole(HANDLE file, DWORD flags) {
    OVERLAPPED whole{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &whole);
}

} // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    auto file = open_lock_file(path);
    if (!file)
        return std::move(file).error();
    if (!lock_whole(*file, 0)) {
        auto code = static_cast<int>(GetLastError());
        CloseHandle(*file);
        return io_error(code, win32::narrow(path.wstring()));
    }
    return FileLock(reinterpret_cast<std::intptr_t>(*file));
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& path,
                                                      std::chrono::milliseconds wait) {
    auto file = open_lock_file(path);
    if (!file)
        return std::move(file).error();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!lock_whole(*file, LOCKFILE_FAIL_IMMEDIATELY)) {
        auto code = GetLastError();
        // A lock held by another handle answers ERROR_LOCK_VIOLATION; anything else is an error.
        if (code != ERROR_LOCK_VIOLATION) {
            CloseHandle(*file);
            return io_error(static_cast<int>(code), win32::narrow(path.wstring()));
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            CloseHandle(*file);
            return std::optional<FileLock>{};
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kRetryPause, deadline - now));
    }
    return std::optional<FileLock>{FileLock(reinterpret_cast<std::intptr_t>(*file))};
}

void FileLock::release() {
    if (native_ == invalid)
        return;
    OVERLAPPED whole{};
    UnlockFileEx(as_handle(native_), 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(as_handle(native_));
    native_ = invalid;
}

} // namespace karv::platform
