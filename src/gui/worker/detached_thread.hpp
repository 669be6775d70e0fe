#pragma once
// A thread of the system's own, started detached with a name and a stack size: nothing joins
// it, and it ends when its body returns or with the process.

#include "core/error.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace karv::gui {

// Fails with the system's error text when the thread cannot be created.
Status start_detached_thread(std::string_view name, std::size_t stack_size,
                             std::function<void()> body);

// The name of the calling thread as the system keeps it; empty when it has none.
std::string current_thread_name();

} // namespace karv::gui
