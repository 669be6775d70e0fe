#pragma once
// The one dialog the window shows over the current page, with what it acts on. The typed text
// of a prompt lives in the root view's input fields, not here.

#include "core/info/details.hpp"
#include "gui/worker/job.hpp"

#include <filesystem>
#include <string>
#include <variant>

namespace karv::gui {

struct ModalState {
    struct NewMachine {};
    struct Clone {
        std::string source;
    };
    struct Restore {
        std::filesystem::path file;
    };
    struct PublishPort {
        std::string distro;
    };
    struct Mount {
        std::string device_id;
    };
    struct TaskName {};
    struct TaskCommand {
        std::string name;
        std::string distro;
    };
    struct TaskTime {
        std::string name;
        std::string distro;
        std::string command;
    };
    struct WslConf {
        std::string distro;
    };
    struct Details {
        DistroDetails details;
    };
    // "Yes" submits the job.
    struct Confirm {
        std::string message;
        Job job;
    };
    struct Notice {
        std::string title;
        std::string body;
    };

    using Value = std::variant<NewMachine, Clone, Restore, PublishPort, Mount, TaskName,
                               TaskCommand, TaskTime, WslConf, Details, Confirm, Notice>;
    Value value;
};

} // namespace karv::gui
