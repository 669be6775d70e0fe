#pragma once
// Pieces the Network, USB, Tasks and Disks pages draw alike: action buttons drawn live or
// dimmed by a page's rule, the spacer and Refresh button at the end of the toolbar, and click
// handlers that act only while the root view lives.

#include "gui/app/karv.hpp"
#include "gui/toolkit/element.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace karv::gui {

// A click that runs `act` on the root view and then asks for a redraw; once the view is gone it
// does nothing.
template <class Act> ClickHandler view_click(const std::weak_ptr<Karv>& handle, Act act) {
    return [handle, act = std::move(act)] {
        auto karv = handle.lock();
        if (!karv)
            return;
        act(*karv);
        karv->host().request_redraw();
    };
}

// A click that opens a dialog; opening one asks for the redraw itself.
template <class Open> ClickHandler dialog_click(const std::weak_ptr<Karv>& handle, Open open) {
    return [handle, open = std::move(open)] {
        if (auto karv = handle.lock())
            open(*karv);
    };
}

// Live with the handler when there is one, else dimmed with the same id and label.
Element action_button(std::string id, std::string label, std::optional<ClickHandler> click);
// The same with a red label while live (Delete, Remove); dimmed it is grey like any other.
Element danger_button(std::string id, std::string label, std::optional<ClickHandler> click);
// The grow-1 gap that pushes Refresh to the right end of a toolbar.
Element toolbar_spacer();
// The page's Refresh: reads the current page again.
Element refresh_button(std::string id, const std::weak_ptr<Karv>& handle);

} // namespace karv::gui
