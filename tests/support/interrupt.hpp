#pragma once
// Interrupting a running program as Ctrl+C would, for tests of what it leaves behind.

namespace karv::test {

// Sends the process the user's interrupt (SIGINT). False where the host cannot (Windows: a
// console's Ctrl+C reaches every program of that console, not one chosen process).
bool send_interrupt(long process_id);

} // namespace karv::test
