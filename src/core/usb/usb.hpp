#pragma once
// USB devices handed to WSL through usbipd-win.

#include "core/error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

// The one command that installs usbipd-win. Users type it into an administrator terminal, so
// every text that names it takes it from here: a wrong package id there could install someone
// else's package with administrator rights.
inline constexpr std::string_view usbipd_install_command =
    "winget install --exact dorssel.usbipd-win";

struct UsbDevice {
    std::string bus_id;
    std::string description;
    std::string hardware_id; // VID:PID
    bool shared = false;
    bool attached = false;
    bool operator==(const UsbDevice&) const = default;
};

bool usbipd_installed();
// The devices of `usbipd state`, else of `usbipd list`; a `list` that fails, dies or answers
// what cannot be read is the error "usbipd list failed — {its first lines}".
Result<std::vector<UsbDevice>> usb_list();
Result<UsbDevice> usb_find(std::string_view bus_id);
// A device that is not shared yet is bound and attached in one elevated batch.
Status usb_attach(std::string_view bus_id, const std::optional<std::string>& distribution);
Status usb_detach(std::string_view bus_id);

// The readers of usbipd's two listings; they never fail, an unusable text gives no devices.
std::vector<UsbDevice> usb_parse_state(std::string_view json);
std::vector<UsbDevice> usb_parse_list(std::string_view text);
std::optional<UsbDevice> usb_parse_list_line(std::string_view line);

// True for a bus id of usbipd's form: two decimal numbers joined by a dash.
bool is_bus_id(std::string_view text);

} // namespace karv
