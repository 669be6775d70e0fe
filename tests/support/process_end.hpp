#pragma once
// Ending, by process id, a program a test started and cannot reach otherwise (a detached
// child, a grandchild), so that no test leaves one running, also when an assertion fails.

namespace karv::test {

// Whether the process still runs (an ended child that nobody has reaped yet counts as ended).
bool process_running(long process_id);
// Ends the process at once (SIGKILL, TerminateProcess); false when it could not be signalled.
bool kill_process(long process_id);
// Waits up to `milliseconds` for the process to end by itself, then kills it; true when it
// had ended by itself.
bool end_process(long process_id, int milliseconds);

} // namespace karv::test
