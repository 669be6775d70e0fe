#pragma once
// The user's interrupt of a console program: Ctrl+C (SIGINT on Linux, the console's control
// event on Windows).

namespace karv::platform {

// From now on an interrupt calls `handler` on a thread of its own instead of ending the program
// at once; the handler ends the program itself. A later call replaces the handler.
void on_interrupt(void (*handler)());

} // namespace karv::platform
