// Listing, attaching and detaching USB devices with usbipd.

#include "core/usb/usb.hpp"

#include "core/elevation/elevated_batch.hpp"
#include "core/process/failure_text.hpp"
#include "core/process/listing_failure.hpp"
#include "core/report.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {

namespace {

Error not_installed() {
    return error_message(
        fmt::format("usbipd-win is not installed — run `{}` from an administrator terminal",
                    usbipd_install_command));
}

// The bus id reaches usbipd's command line and, for a device not yet shared, an elevated
// batch: only usbipd's own form is let through.
Status check_bus_id(std::string_view bus_id) {
    if (!is_bus_id(bus_id))
        return error_message(fmt::format(
            "{}: not a USB bus id (two numbers joined by a dash, as `karv usb list` shows)",
            bus_id));
    return success();
}

// usbipd that cannot be found or does not know --version is not installed; one that does not
// answer is an error of its own.
Status require_usbipd() {
    auto run = run_reading({"usbipd", "--version"});
    if (!run) {
        if (run.error().text() == "usbipd not found")
            return not_installed();
        return std::move(run).error();
    }
    if (run->exit_code != 0)
        return not_installed();
    return success();
}

} // namespace

bool usbipd_installed() {
    return require_usbipd().ok();
}

Result<std::vector<UsbDevice>> usb_list() {
    KARV_TRY(require_usbipd());
    auto state = run_reading({"usbipd", "state"});
    if (!state)
        return std::move(state).error();
    if (state->exit_code == 0) {
        auto devices = usb_parse_state(state->stdout_text);
        if (!devices.empty())
            return devices;
    }
    // `state` is missing before usbipd 4, so its failure only sends the question on to `list`;
    // a failing `list` is never "no devices".
    auto list = run_reading({"usbipd", "list"});
    if (!list)
        return std::move(list).error();
    if (!listing_answered(*list))
        return listing_failed("usbipd list", *list);
    return usb_parse_list(list->stdout_text);
}

Result<UsbDevice> usb_find(std::string_view bus_id) {
    auto devices = usb_list();
    if (!devices)
        return std::move(devices).error();
    for (auto& device : *devices)
        if (device.bus_id == bus_id)
            return std::move(device);
    return error_message(fmt::format("{}: no such USB device", bus_id));
}

Status usb_attach(std::string_view bus_id, const std::optional<std::string>& distribution) {
    KARV_TRY(check_bus_id(bus_id));
    auto device = usb_find(bus_id);
    if (!device)
        return std::move(device).error();
    if (distribution) {
        auto running = is_running(*distribution);
        if (!running.ok())
            return std::move(running).error();
        if (!running.value())
            return error_message(
                fmt::format("{}: not running — start it before attaching a device", *distribution));
    }
    Args attach{"usbipd", "attach", "--wsl"};
    if (distribution)
        attach.push_back(fmt::format("--distribution={}", *distribution));
    attach.insert(attach.end(), {"--busid", std::string(bus_id)});

    Result<RunOutput> run = RunOutput{};
    if (device->shared) {
        report_line(fmt::format("{}: attaching ...", bus_id));
        run = run_captured_args(attach);
    } else {
        report_line(fmt::format("{}: sharing and attaching (administrator permission required) ...",
                                bus_id));
        run = run_elevated("karv-usb", {{{"usbipd", "bind", "--busid", std::string(bus_id)}, false},
                                        {attach, false}});
    }
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(fmt::format("{}: attach failed — {}", bus_id, error_head(*run)));
    report_line(fmt::format("{}: {} attached", bus_id, device->description));
    return success();
}

Status usb_detach(std::string_view bus_id) {
    KARV_TRY(check_bus_id(bus_id));
    KARV_TRY(require_usbipd());
    auto run = run_captured_args({"usbipd", "detach", "--busid", std::string(bus_id)});
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(fmt::format("{}: detach failed — {}", bus_id, error_head(*run)));
    report_line(fmt::format("{}: detached", bus_id));
    return success();
}

} // namespace karv
