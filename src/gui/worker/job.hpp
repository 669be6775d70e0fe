#pragma once
// The work the window hands to its worker thread: one owned value per request, moved whole
// into the job channel.

#include "gui/worker/listing.hpp"
#include "gui/worker/settings_form.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace karv::gui {

struct Job {
    struct ListMachines {
        bool operator==(const ListMachines&) const = default;
    };
    struct ReadDetails {
        std::string name;
        bool operator==(const ReadDetails&) const = default;
    };
    struct Create {
        std::string name;
        bool operator==(const Create&) const = default;
    };
    struct Start {
        std::string name;
        bool operator==(const Start&) const = default;
    };
    struct Stop {
        std::string name;
        bool operator==(const Stop&) const = default;
    };
    struct Delete {
        std::string name;
        bool operator==(const Delete&) const = default;
    };
    struct SetDefault {
        std::string name;
        bool operator==(const SetDefault&) const = default;
    };
    struct Clone {
        std::string source;
        std::string target;
        bool operator==(const Clone&) const = default;
    };
    struct Export {
        std::string name;
        std::filesystem::path path; // the file to write
        bool operator==(const Export&) const = default;
    };
    struct Restore {
        std::string name; // the new distribution
        std::filesystem::path file;
        bool operator==(const Restore&) const = default;
    };
    struct Compact {
        std::string name;
        bool operator==(const Compact&) const = default;
    };
    struct Move {
        std::string name;
        std::filesystem::path folder;
        bool operator==(const Move&) const = default;
    };
    struct MakeSparse {
        std::string name;
        bool enable = true;
        bool operator==(const MakeSparse&) const = default;
    };
    struct ReadWslConf {
        std::string name;
        bool operator==(const ReadWslConf&) const = default;
    };
    struct WriteWslConf {
        std::string name;
        std::string text; // as typed, untrimmed
        bool operator==(const WriteWslConf&) const = default;
    };
    struct Shutdown {
        bool operator==(const Shutdown&) const = default;
    };
    struct ListForwards {
        bool operator==(const ListForwards&) const = default;
    };
    struct ReadNetworkingMode {
        bool operator==(const ReadNetworkingMode&) const = default;
    };
    struct PublishPort {
        std::string distro;
        std::string port; // trimmed as typed, not yet parsed
        bool operator==(const PublishPort&) const = default;
    };
    // A rule is its listen address and port: two rules may share a port.
    struct RemoveForward {
        std::string listen_address;
        std::uint16_t port = 0;
        bool operator==(const RemoveForward&) const = default;
    };
    struct RepairForwards {
        bool operator==(const RepairForwards&) const = default;
    };
    struct ListUsb {
        bool operator==(const ListUsb&) const = default;
    };
    struct AttachUsb {
        std::string bus_id;
        std::string distro;
        bool operator==(const AttachUsb&) const = default;
    };
    struct DetachUsb {
        std::string bus_id;
        bool operator==(const DetachUsb&) const = default;
    };
    struct ListTasks {
        bool operator==(const ListTasks&) const = default;
    };
    struct ScheduleTask {
        std::string name;
        std::string distro;
        std::string command;
        std::optional<std::string> start_time; // HH:MM
        bool operator==(const ScheduleTask&) const = default;
    };
    struct RunTask {
        std::string name;
        bool operator==(const RunTask&) const = default;
    };
    struct DeleteTask {
        std::string name;
        bool operator==(const DeleteTask&) const = default;
    };
    struct ListDisks {
        bool operator==(const ListDisks&) const = default;
    };
    struct MountDisk {
        std::string device_id;
        std::optional<std::uint32_t> partition; // none: the whole disk
        bool operator==(const MountDisk&) const = default;
    };
    struct MountImage {
        std::filesystem::path path;
        bool operator==(const MountImage&) const = default;
    };
    struct UnmountAll {
        bool operator==(const UnmountAll&) const = default;
    };
    struct ReadSettings {
        bool operator==(const ReadSettings&) const = default;
    };
    struct SaveSettings {
        SettingsForm form;
        bool operator==(const SaveSettings&) const = default;
    };

    using Value = std::variant<ListMachines, ReadDetails, Create, Start, Stop, Delete, SetDefault,
                               Clone, Export, Restore, Compact, Move, MakeSparse, ReadWslConf,
                               WriteWslConf, Shutdown, ListForwards, ReadNetworkingMode,
                               PublishPort, RemoveForward, RepairForwards, ListUsb, AttachUsb,
                               DetachUsb, ListTasks, ScheduleTask, RunTask, DeleteTask, ListDisks,
                               MountDisk, MountImage, UnmountAll, ReadSettings, SaveSettings>;
    Value value;

    bool operator==(const Job&) const = default;
};

// What the status line shows while the job runs, and the name of a failed job.
std::string job_label(const Job& job);
// A quiet job's failure is only logged, never shown in a dialog: the page loads.
bool job_is_quiet(const Job& job);
// The list a page load reads; none for every other job.
std::optional<Listing> job_listing(const Job& job);
// The jobs that change the set or the state of the distributions; the machine list is read
// again behind each of them.
bool job_rereads_machines(const Job& job);

// A path for the user: parts that are not valid Unicode become U+FFFD.
std::string path_label(const std::filesystem::path& path);

} // namespace karv::gui
