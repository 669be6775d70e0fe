#pragma once
// Worker events written as one line of text each, so that a test compares a whole sequence.

#include "gui/worker/worker_event.hpp"

#include <string>
#include <vector>

namespace karv::test {

// "progress: Starting dev ...", "log: text", "partial: text", "failed: label | message
// (quiet)", "machines: a, b", "usb: none", ...
std::string event_text(const gui::WorkerEvent& event);
std::vector<std::string> event_texts(const gui::Events& events);

} // namespace karv::test
