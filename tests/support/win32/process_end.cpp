/*
 * Checks on and ends processes by id, opening a handle with just the rights needed for each call
 * and closing it before returning. Ids of zero or below are never opened.
 */
#include "support/process_end.hpp"

#include <windows.h>

namespace karv::test {

namespace {

HANDLE open_process(long process_id, DWORD access) {
    return process_id > 0 ? OpenProcess(access, FALSE, static_cast<DWORD>(process_id)) : nullptr;
}

} // namespace

bool process_running(long process_id) {
    HANDLE process = open_process(process_id, SYNCHRONIZE);
    if (!process)
        return false;
    // An ended process can still be opened while others hold handles to it, so the zero wait
    // decides: a timeout means it still runs.
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool kill_process(long process_id) {
    HANDLE process = open_process(process_id, PROCESS_TERMINATE);
    if (!process)
        return false;
    bool ended = TerminateProcess(process, 1);
    CloseHandle(process);
    return ended;
}

// True when the process ended within the time or could not be opened, false when it had to be
// terminated.
bool end_process(long process_id, int milliseconds) {
    HANDLE process = open_process(process_id, SYNCHRONIZE | PROCESS_TERMINATE);
    if (!process)
        return true;
    bool by_itself = WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) != WAIT_TIMEOUT;
    if (!by_itself)
        TerminateProcess(process, 1);
    CloseHandle(process);
    return by_itself;
}

} // namespace karv::test
