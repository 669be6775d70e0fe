#include "core/platform/file_lock.hpp"

#include "core/platform/win32/text.hpp"

#include <windows.h>

namespace karv::platform {

namespace {

HANDLE as_handle(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

} // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    // Every process opens the file shared; the lock, not the sharing mode, keeps them apart.
    // The handle is not inheritable, so no child keeps the lock after this process lets go.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return io_error(static_cast<int>(GetLastError()), win32::narrow(path.wstring()));
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        auto code = static_cast<int>(GetLastError());
        CloseHandle(file);
        return io_error(code, win32::narrow(path.wstring()));
    }
    return FileLock(reinterpret_cast<std::intptr_t>(file));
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
