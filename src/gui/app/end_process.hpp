#pragma once
// The way the window's process ends: the standard streams are flushed, then the process ends at
// once, so that no static destructor runs while the worker thread may still be in a job.

namespace karv::gui {

[[noreturn]] void end_process(int status);

} // namespace karv::gui
