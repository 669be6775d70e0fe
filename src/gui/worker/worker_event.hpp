#pragma once
// What the worker thread sends back to the window: report lines, status texts, failures and
// the replies of the jobs, each an owned value moved whole into the event channel.

#include "core/disks/disks.hpp"
#include "core/info/details.hpp"
#include "core/network/forward.hpp"
#include "core/scheduler/tasks.hpp"
#include "core/usb/usb.hpp"
#include "gui/worker/listing.hpp"
#include "gui/worker/settings_form.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace karv::gui {

struct WorkerEvent {
    // One report line without its line end; partial when the end was anything but "\n".
    struct Log {
        std::string text;
        bool partial = false;
    };
    // The new status line.
    struct Progress {
        std::string text;
    };
    struct Failed {
        std::string label;
        std::string message;
        bool quiet = false;
        // The list whose read failed, when the job was a page load: the page shows the failure
        // instead of claiming that the list is empty.
        std::optional<Listing> listing;
    };
    struct Machines {
        std::vector<DistroDetails> machines;
    };
    struct Details {
        DistroDetails details;
    };
    struct WslConf {
        std::string name;
        std::string text;
    };
    struct Forwards {
        std::vector<Forward> forwards;
    };
    struct NetworkingMode {
        std::string mode;
    };
    // No list: usbipd-win is not installed (an empty list is an installed one without devices).
    struct Usb {
        std::optional<std::vector<UsbDevice>> devices;
    };
    struct Tasks {
        std::vector<ScheduledTask> tasks;
    };
    struct Disks {
        std::vector<PhysicalDisk> disks;
    };
    struct Mounted {
        std::string mount_point;
    };
    struct Settings {
        SettingsForm form;
    };
    // A Save stored the password of a form whose stored password the page could not read: the
    // page knows the store again.
    struct PasswordStored {};

    using Value =
        std::variant<Log, Progress, Failed, Machines, Details, WslConf, Forwards, NetworkingMode,
                     Usb, Tasks, Disks, Mounted, Settings, PasswordStored>;
    Value value;
};

// The events of one job, in sending order.
using Events = std::vector<WorkerEvent>;

} // namespace karv::gui
