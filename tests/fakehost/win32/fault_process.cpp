/*
 * Finds the process that started this one, waits for it to end, tells whether there is a console,
 * and ends this process abruptly.
 */
#include "fakehost/fault.hpp"

#include <windows.h>

#include <tlhelp32.h>

namespace fake {

long caller_process_id() {
    DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == self)
            parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return static_cast<long>(parent);
}

void wait_for_caller_to_go(int seconds) {
    HANDLE caller = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(caller_process_id()));
    // A caller that cannot be opened, perhaps already gone, costs the full time; otherwise the
    // seconds are only an upper limit.
    if (!caller) {
        Sleep(static_cast<DWORD>(seconds) * 1000);
        return;
    }
    WaitForSingleObject(caller, static_cast<DWORD>(seconds) * 1000);
    CloseHandle(caller);
}

bool has_console() {
    return GetConsoleCP() != 0;
}

void crash_now() {
    TerminateProcess(GetCurrentProcess(), 0xC0000005);
    for (;;)
        Sleep(1000);
}

} // namespace fake
