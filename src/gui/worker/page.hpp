#pragma once
// The page the window shows; its label is the text and the element id of its tab.

#include <cstdint>
#include <string_view>

namespace karv::gui {

enum class Page : std::uint8_t { Machines, Network, Usb, Tasks, Disks, Settings };

constexpr std::string_view page_label(Page page) {
    switch (page) {
    case Page::Machines:
        return "Machines";
    case Page::Network:
        return "Network";
    case Page::Usb:
        return "USB";
    case Page::Tasks:
        return "Tasks";
    case Page::Disks:
        return "Disks";
    case Page::Settings:
        return "Settings";
    }
    return "Machines";
}

} // namespace karv::gui
