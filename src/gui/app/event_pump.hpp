#pragma once
// The one path by which the worker's events reach the root view: a pass every 60 ms (counted
// from the end of the previous one) applies every waiting event in arrival order and asks for
// one redraw when there was any.

#include "gui/app/karv.hpp"
#include "gui/app/ui_host.hpp"

#include <chrono>
#include <memory>

namespace karv::gui {

inline constexpr std::chrono::milliseconds kPumpInterval{60};

// Starts the pump; it holds only the weak handle and ends at its first pass after the view is
// gone.
void pump_worker_events(std::weak_ptr<Karv> view, UiHost& host);

// One pass: takes every waiting event without waiting, then applies them in arrival order.
// True when at least one was applied.
bool apply_waiting_events(Karv& karv);

void apply_worker_event(Karv& karv, WorkerEvent event);

} // namespace karv::gui
