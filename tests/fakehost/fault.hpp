#pragma once
// Faults any simulated tool can be made to show, for tests of how the system takes a tool that
// fails, hangs, crashes or answers nonsense.
//
// Switch "fault-<tool>" (for example fault-wsl.exe): one rule a line, "<mode>" or
// "<mode> <text>"; a rule with a text applies only to calls whose arguments, joined by blanks,
// hold that text. The first rule that applies decides. Modes:
//   fail     writes "simulated failure of <tool>" to standard error and exits with 1
//   fail-out writes "simulated failure of <tool>" to standard output and exits with 1, as
//            wsl.exe and netsh write their own errors
//   hang     writes the caller's process id to "<tool>.caller" in the state folder, then waits
//            until the caller has gone (or ten minutes)
//   crash    ends at once as a crashed program does (a signal on Linux, an access violation's
//            status on Windows), writing nothing
//   garbage  writes UTF-16 that holds an unpaired surrogate, which decodes to nothing usable,
//            and exits with 0
//   silent   writes nothing and exits with 0
//   slow     waits two seconds, then answers as usual (longer than a test's shortened read
//            limit, far shorter than any real one)
//   answer-fail answers as usual, then exits with 1: a tool that wrote its answer and failed
//            after it

#include "fakehost/tool.hpp"

#include <optional>
#include <string_view>

namespace fake {

// The exit code when a fault applies to this call (after doing what the fault does); none
// when the tool should answer as usual.
std::optional<int> apply_fault(std::string_view tool, const ToolArgs& args);
// Whether this call, answered as usual, is to end with exit code 1 all the same.
bool fails_after_answering(std::string_view tool, const ToolArgs& args);

// Waits until the process that started this one has gone, at most `seconds`.
void wait_for_caller_to_go(int seconds);
// This process's caller (its parent process id).
long caller_process_id();
// Ends this process as a crash does.
[[noreturn]] void crash_now();
// Whether this process has a console (on Windows; a posix process always reads as having one).
bool has_console();

} // namespace fake
